// synth.cpp - the voices, the effects and the block renderer of the soundtrack synthesizer.
// Per-sample work stays cheap: table sines, polyBLEP saws, recursive envelopes, filter
// coefficients refreshed every few samples. Everything is float arithmetic in a fixed order,
// so a build renders the same samples on every run.
#include "synth.h"
#include "timeline.h"    // BEAT_SECONDS: the delay repeats on the dotted eighth

#include <algorithm>   // std::sort, std::min, std::max
#include <cmath>       // expf, tanf, powf, sinf, fabsf

namespace synth {

// ---- primitives -------------------------------------------------------------------------

static const int SINE_SIZE = 4096;
// The extra last entry repeats the start of the cycle, so sin01 can read entry i + 1 even when i
// is 4095. Phases must stay below 1, because a phase of exactly 1 would index past the table.
static float sineTable[SINE_SIZE + 1];
static const float TWO_PI = 6.28318530718f;

// Fills the sine table once.
static void initSine()
{
    for (int i = 0; i <= SINE_SIZE; i++)
        sineTable[i] = sinf(TWO_PI * i / SINE_SIZE);
}

// Sine of a phase given in cycles, [0, 1).
static inline float sin01(float phase)
{
    // Linear interpolation between neighbouring entries: phase 0.1 gives x = 409.6, so the result
    // lies 60% of the way from entry 409 to entry 410.
    float x = phase * SINE_SIZE;
    int i = (int)x;
    float f = x - i;
    return sineTable[i] + (sineTable[i + 1] - sineTable[i]) * f;
}

// Keeps a phase in [0, 1).
static inline float wrap(float phase)
{
    // The cast truncates toward zero, so this works for phases of zero and above; -0.25 would come
    // back unchanged. Callers whose sum can go negative have to add whole cycles first.
    return phase - (float)(int)phase;
}

// Steps a phase by less than one cycle and keeps it in [0, 1).
static inline void advance(float &phase, float step)
{
    phase += step;
    if (phase >= 1.0f) phase -= 1.0f;
}

// The polyBLEP correction that takes the alias-producing corner off a saw's reset.
static inline float blep(float t, float dt)
{
    // Only the samples within one step of the reset are corrected. At t = 0 the result is -1 and
    // just below t = 1 it approaches +1, so the saw passes through 0 from both sides instead of
    // jumping from 1 to -1.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// A band-limited saw, -1 .. 1, at phase `t` with phase step `dt`.
static inline float saw(float t, float dt)
{
    return 2.0f * t - 1.0f - blep(t, dt);
}

// Soft saturation, about linear below 0.5, never beyond +-1.
static inline float soft(float x)
{
    // The rational curve reaches exactly 1 at x = 3 (3 * 36 / 108), so the clamps join it without
    // a step. Past that point the formula would grow again, which is why they are needed.
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

float midiHz(float midi)
{
    // Equal temperament around note 69 at 440 Hz; fractional notes are valid, which the lead's
    // glide and vibrato rely on. Note 81 gives 880 Hz.
    return 440.0f * powf(2.0f, (midi - 69.0f) / 12.0f);
}

// Per-sample multiplier of an exponential decay with time constant `tau` seconds.
static float decayCoef(float tau)
{
    // After tau * RATE multiplications an envelope that began at 1 stands at 1/e, about 0.37.
    return expf(-1.0f / (tau * RATE));
}

// White noise from a 32-bit xorshift, -1 .. 1.
static inline float noise(uint32_t &s)
{
    // A state of zero would stay zero for good and give silence, so the seed must be non-zero;
    // startVoice sees to that.
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return (int32_t)s * (1.0f / 2147483648.0f);
}

// State-variable filter (trapezoidal), low, band and high outputs from one state.
struct Svf {
    // The two integrator memories are the filter's whole signal state. set() changes only the
    // coefficients, so the cutoff can move in the middle of a note without resetting the sound.
    float ic1 = 0, ic2 = 0;
    float a1 = 0, a2 = 0, a3 = 0, k = 1;
    void set(float hz, float q)
    {
        // tanf runs to infinity at half the sample rate. The upper clamp holds g to about 6.3,
        // however far an envelope or sweep pushes the cutoff.
        hz = std::min(std::max(hz, 20.0f), RATE * 0.45f);
        float g = tanf(3.14159265f * hz / RATE);
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Runs one sample; returns the low-pass output and leaves band/high in the arguments.
    inline float run(float x, float &band, float &high)
    {
        float v3 = x - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        // The trapezoidal rule stores twice the new output minus the old state. Both outputs must
        // be computed from the old states before either is updated.
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        band = v1;
        high = x - k * v1 - v2;
        return v2;
    }
};

// ---- voices -----------------------------------------------------------------------------

struct Voice {
    // Points into the score that render() sorted, so that vector must not be reordered or resized
    // while voices are alive.
    const Note *n = nullptr;
    long pos = 0;          // samples rendered so far
    long hold = 0;         // samples of the held part
    long length = 0;       // samples in all, tail included
    float gl = 0, gr = 0;  // pan gains
    float ph[6] = {0, 0, 0, 0, 0, 0};
    float e1 = 0, e2 = 0, e3 = 0;          // envelopes
    float c1 = 0, c2 = 0, c3 = 0, c4 = 0;  // their coefficients
    // Several fields change meaning with the note kind. z1 holds the previous noise sample in a
    // kick but the current pitch in a lead, where z2 is an envelope coefficient and c2 the phase
    // step.
    float z1 = 0, z2 = 0;                  // one-pole memories
    Svf f1, f2;
    uint32_t seed = 1;
    std::vector<float> line;               // pluck string
    int li = 0;
    float ap = 0, apIn = 0, apCoef = 0, fb = 0;
};

// Seconds for an exponential decay with time constant `tau`, starting at `level`, to fall
// below -54 dBFS: the voice stops there, under everything else in the mix.
static float ringOut(float tau, float level)
{
    // Solves level * exp(-t / tau) = 0.002 for t. With level 1 and tau 0.1 that is 0.1 * ln 500,
    // about 0.62 s, plus 5 ms. The max keeps the logarithm from going negative for very quiet
    // notes.
    return tau * logf(std::max(level, 0.002f) / 0.002f) + 0.005f;
}

// Sets a voice up for its note: pan gains, length of the tail, initial state.
static void startVoice(Voice &v, const Note &n, uint32_t seed)
{
    v.n = &n;
    v.pos = 0;
    // At least one sample, because the riser and the swell divide by hold.
    v.hold = std::max(1L, (long)(n.dur * RATE));
    // Constant-power pan: -1, 0 and 1 map to 0, 45 and 90 degrees. The factor of root two makes
    // both gains 1 at the centre, and a hard-panned side gets 1.41. Velocity is folded in here, so
    // renderVoice works at full level.
    float angle = (n.pan + 1.0f) * 0.25f * 3.14159265f;
    v.gl = cosf(angle) * 1.41421356f * n.vel;
    v.gr = sinf(angle) * 1.41421356f * n.vel;
    // The seed is the note's index in the sorted score. Multiplying by a large odd constant
    // spreads neighbouring indices apart, so consecutive hits do not start from similar noise.
    v.seed = seed * 2654435761u + 12345u;
    if (v.seed == 0) v.seed = 1;
    float tail = 0.05f;
    // Struck sounds set hold to 1 and let their envelopes run freely from the first sample, so the
    // tail decides their length and n.dur has no effect. Sustained kinds keep hold and use the
    // tail for the release.
    switch (n.kind) {
    case KICK:
        v.e1 = 1; v.c1 = decayCoef(n.p[2]);
        v.e2 = 1; v.c2 = decayCoef(0.032f);
        v.e3 = 1; v.c3 = decayCoef(0.0035f);
        tail = ringOut(n.p[2], n.vel);
        v.hold = 1;
        break;
    case SNARE:
        v.e1 = 1; v.c1 = decayCoef(0.055f);
        v.e2 = 1; v.c2 = decayCoef(n.p[1]);
        v.f1.set(1400.0f, 0.7f);
        v.f2.set(9000.0f, 0.7f);
        tail = ringOut(n.p[1], n.vel);
        v.hold = 1;
        break;
    case CLAP:
        v.e2 = 1; v.c1 = decayCoef(0.0045f); v.c2 = decayCoef(n.p[1]);
        v.f1.set(n.p[0], 1.6f);
        // The room decay begins 30 ms into the clap, so that time is added to the ring-out.
        tail = 0.03f + ringOut(n.p[1], n.vel);
        v.hold = 1;
        break;
    case HAT:
        v.e1 = 1; v.c1 = decayCoef(n.p[0]);
        v.f1.set(n.p[1], 0.8f);
        tail = ringOut(n.p[0], n.vel);
        v.hold = 1;
        break;
    case CRASH:
        v.e1 = 1; v.c1 = decayCoef(n.p[0]);
        v.e2 = 1; v.c2 = decayCoef(0.05f);
        v.f1.set(n.p[1], 0.7f);
        v.f2.set(n.p[1], 0.7f);
        tail = ringOut(n.p[0], n.vel);
        v.hold = 1;
        break;
    case TOM:
        v.e1 = 1; v.c1 = decayCoef(n.p[1]);
        v.e2 = 1; v.c2 = decayCoef(0.06f);
        v.e3 = 1; v.c3 = decayCoef(0.01f);
        tail = ringOut(n.p[1], n.vel);
        v.hold = 1;
        break;
    case BOOM:
        v.e1 = 1; v.c1 = decayCoef(n.p[2]);
        v.e2 = 1; v.c2 = decayCoef(0.22f);
        v.e3 = 1; v.c3 = decayCoef(0.12f);
        v.f1.set(300.0f, 0.7f);
        tail = ringOut(n.p[2], n.vel);
        v.hold = 1;
        break;
    case RISER:
        tail = 0.004f;
        break;
    case SWELL:
        v.f1.set(n.p[0], 0.7f);
        v.f2.set(n.p[0], 0.7f);
        tail = 0.004f;
        break;
    case BASS:
        v.e2 = 1; v.c2 = decayCoef(n.p[2]);
        // Added once per sample, giving a linear 3 ms rise, whereas c3 multiplies. The 0.3 s tail
        // below spans more than eight release time constants, so the voice has faded out before it
        // is removed.
        v.c1 = 1.0f / (0.003f * RATE);          // attack step
        v.c3 = decayCoef(0.035f);               // release
        tail = 0.3f;
        break;
    case PAD:
        v.c1 = 1.0f / (std::max(n.p[1], 0.005f) * RATE);
        // A quarter of the release time serves as the time constant, so the pad is down to e^-4,
        // about 2%, after n.p[2] seconds.
        v.c3 = decayCoef(std::max(n.p[2], 0.01f) * 0.25f);
        // Chord notes get different starting points, so their filters do not sweep together: note
        // 60 starts at 0.22 of a cycle and note 64 at about 0.77.
        v.ph[4] = n.midi * 0.137f - (float)(int)(n.midi * 0.137f);   // LFO phase per note
        tail = ringOut(std::max(n.p[2], 0.01f) * 0.25f, n.vel);
        break;
    case LEAD:
        v.c1 = 1.0f / (0.008f * RATE);
        v.c3 = decayCoef(std::max(n.p[3], 0.01f));
        v.e2 = 1; v.z2 = decayCoef(0.18f);      // filter envelope
        // A glide starts from the pitch in n.p[1]; zero or less there means no glide, and the note
        // starts on its own pitch.
        v.z1 = n.p[1] > 0 ? n.p[1] : n.midi;    // current pitch for the glide
        v.c4 = decayCoef(0.045f);               // glide speed
        tail = ringOut(std::max(n.p[3], 0.01f), n.vel);
        break;
    case PLUCK: {
        float hz = midiHz(n.midi);
        float period = RATE / hz;
        // A period of 100.3 samples gives a line of 100 and a fraction of 0.3, hence a coefficient
        // of 0.7 / 1.3. For 100.05 the line shrinks to 99 and the fraction becomes 1.05, which
        // keeps the coefficient near zero instead of near 1, where the all-pass would itself ring.
        int len = std::max(2, (int)period);
        float frac = period - len;
        // The all-pass takes the fractional part of the string's length, so it stays in tune.
        if (frac < 0.1f && len > 2) { len -= 1; frac += 1.0f; }
        v.apCoef = (1.0f - frac) / (1.0f + frac);
        v.line.assign(len, 0.0f);
        float lp = 0, bright = n.p[0];
        for (int i = 0; i < len; i++) {
            // One-pole low-pass over the noise burst: a brightness of 1 leaves it raw, smaller
            // values give a duller pluck.
            lp += (noise(v.seed) - lp) * bright;
            v.line[i] = lp;
        }
        v.fb = n.p[1];
        v.c3 = decayCoef(0.08f);
        // The string rings for its natural decay, but never long past the note's end.
        float ring = -len * 6.9f / (RATE * logf(std::max(v.fb, 0.5f)));
        tail = std::min(ring, 0.6f);
        // A long note on a string that has already died away would keep an inaudible voice
        // running, so the held part is cut to the ring time.
        if (v.hold > (long)(ring * RATE)) v.hold = (long)(ring * RATE) + 1;
        break;
    }
    case BELL:
        v.e1 = 1; v.c1 = decayCoef(n.p[2]);
        v.e2 = 1; v.c2 = decayCoef(n.p[2] * 0.25f);
        v.e3 = 1; v.c3 = decayCoef(n.p[2] * 0.35f);
        tail = ringOut(n.p[2], n.vel);
        v.hold = 1;
        break;
    case CRICKET:
        tail = 0.0f;
        break;
    case PUMP:
        v.hold = 1;
        tail = 0.0f;
        break;
    }
    // The extra sample keeps length above hold even with a zero tail, so the fades that divide by
    // length - hold never divide by zero.
    v.length = v.hold + (long)(tail * RATE) + 1;
}

// Renders `count` samples of a voice into `l`/`r` (added), mono voices into both.
static void renderVoice(Voice &v, float *l, float *r, int count)
{
    // All running state lives in the voice, and control-rate updates are keyed to the voice's own
    // sample count, so the sound does not depend on where block borders fall. The caller must not
    // ask for more than the samples left.
    const Note &n = *v.n;
    switch (n.kind) {
    case KICK: {
        float top = n.p[0], bottom = n.p[1], drive = 1.0f + n.p[3], click = n.p[4];
        // Undoes the level change of the saturation: a full-scale peak comes out at 1 whatever the
        // drive.
        float norm = 1.0f / soft(drive);
        for (int i = 0; i < count; i++) {
            float hz = bottom + (top - bottom) * v.e2;
            advance(v.ph[0], hz / RATE);
            float s = sin01(v.ph[0]) * v.e1;
            float nz = noise(v.seed);
            // The difference of successive noise samples is a cheap high-pass, which leaves a
            // bright click on the attack.
            float hp = nz - v.z1;
            v.z1 = nz;
            s = soft(s * drive) * norm + hp * v.e3 * click;
            v.e1 *= v.c1; v.e2 *= v.c2; v.e3 *= v.c3;
            l[i] += s; r[i] += s;
        }
        break;
    }
    case SNARE: {
        float body = n.p[0], mix = n.p[2];
        for (int i = 0; i < count; i++) {
            advance(v.ph[0], body / RATE);
            advance(v.ph[1], body * 1.63f / RATE);
            float tone = (sin01(v.ph[0]) + 0.6f * sin01(v.ph[1])) * v.e1;
            float band, high, b2, h2;
            float nz = noise(v.seed);
            v.f1.run(nz, band, high);
            // The low-pass runs on the first filter's high output, so together they leave a noise
            // band from about 1.4 to 9 kHz.
            float lowpassed = v.f2.run(high, b2, h2);
            float s = mix * tone + (1.0f - mix) * lowpassed * 1.6f * v.e2;
            v.e1 *= v.c1; v.e2 *= v.c2;
            l[i] += s; r[i] += s;
        }
        break;
    }
    case CLAP: {
        for (int i = 0; i < count; i++) {
            long t = v.pos + i;
            // Three quick hand claps, 11 ms apart, then the room.
            if (t == 0 || t == (long)(0.011f * RATE) || t == (long)(0.022f * RATE)) v.e1 = 1;
            if (t == (long)(0.03f * RATE)) v.e2 = 0.8f;
            float env = t < (long)(0.03f * RATE) ? v.e1 : v.e2;
            float band, high;
            v.f1.run(noise(v.seed), band, high);
            float s = band * 2.2f * env;
            v.e1 *= v.c1;
            if (t >= (long)(0.03f * RATE)) v.e2 *= v.c2;
            l[i] += s; r[i] += s;
        }
        break;
    }
    case HAT: {
        for (int i = 0; i < count; i++) {
            float band, high;
            v.f1.run(noise(v.seed), band, high);
            float s = high * v.e1;
            v.e1 *= v.c1;
            l[i] += s; r[i] += s;
        }
        break;
    }
    case CRASH: {
        for (int i = 0; i < count; i++) {
            float b, h1, h2;
            // Each side filters its own noise draws, so left and right are uncorrelated and the
            // crash sounds wide.
            v.f1.run(noise(v.seed), b, h1);
            v.f2.run(noise(v.seed), b, h2);
            float env = v.e1 * 0.7f + v.e2 * 0.6f;
            l[i] += h1 * env; r[i] += h2 * env;
            v.e1 *= v.c1; v.e2 *= v.c2;
        }
        break;
    }
    case TOM: {
        float hz = n.p[0];
        for (int i = 0; i < count; i++) {
            advance(v.ph[0], hz * (1.0f + 0.5f * v.e2) / RATE);
            float s = sin01(v.ph[0]) * v.e1 + noise(v.seed) * 0.25f * v.e3;
            v.e1 *= v.c1; v.e2 *= v.c2; v.e3 *= v.c3;
            l[i] += s; r[i] += s;
        }
        break;
    }
    case BOOM: {
        float top = n.p[0], bottom = n.p[1], nmix = n.p[3];
        for (int i = 0; i < count; i++) {
            float hz = bottom + (top - bottom) * v.e2;
            advance(v.ph[0], hz / RATE);
            float b, h;
            float thump = v.f1.run(noise(v.seed), b, h);
            float s = soft(1.4f * sin01(v.ph[0]) * v.e1) + thump * 3.0f * nmix * v.e3;
            v.e1 *= v.c1; v.e2 *= v.c2; v.e3 *= v.c3;
            l[i] += s; r[i] += s;
        }
        break;
    }
    case RISER: {
        float from = n.p[0], to = n.p[1], sawMix = n.p[2];
        float base = midiHz(n.midi);
        for (int i = 0; i < count; i++) {
            long t = v.pos + i;
            float x = std::min(1.0f, (float)t / v.hold);
            // The sweep is exponential, covering equal musical intervals in equal times: from 200
            // to 3200 Hz it passes 800 Hz halfway. Both ends must be above zero. The test is true
            // at t = 0, so the filter has coefficients before its first run.
            if ((t & 31) == 0)
                v.f1.set(from * powf(to / from, x), 2.5f);
            float band, high;
            v.f1.run(noise(v.seed), band, high);
            float hz = base * powf(4.0f, x);
            advance(v.ph[0], hz / RATE);
            float s = band * 1.5f + sawMix * saw(v.ph[0], hz / RATE) * 0.3f;
            float env = x * x;
            // After the held part a straight line takes the level to zero over the short tail,
            // which avoids a click at the cut.
            if (t >= v.hold) env *= 1.0f - (float)(t - v.hold) / (v.length - v.hold);
            l[i] += s * env; r[i] += s * env;
        }
        break;
    }
    case SWELL: {
        for (int i = 0; i < count; i++) {
            long t = v.pos + i;
            float x = std::min(1.0f, (float)t / v.hold);
            float env = x * x * x;
            if (t >= v.hold) env = 1.0f - (float)(t - v.hold) / (v.length - v.hold);
            float b, h1, h2;
            v.f1.run(noise(v.seed), b, h1);
            v.f2.run(noise(v.seed), b, h2);
            l[i] += h1 * env; r[i] += h2 * env;
        }
        break;
    }
    case BASS: {
        float hz = midiHz(n.midi), dt = hz / RATE;
        float cutoff = n.p[0], envHz = n.p[1], drive = 1.0f + n.p[3], sub = n.p[4], sq = n.p[5];
        float norm = 1.0f / soft(drive);
        for (int i = 0; i < count; i++) {
            long t = v.pos + i;
            // The first sample always passes this test. It has to, because startVoice leaves this
            // filter unset and its zero coefficients would pass nothing.
            if ((t & 15) == 0)
                v.f1.set(cutoff + envHz * v.e2, 1.3f);
            advance(v.ph[0], dt);
            advance(v.ph[1], dt * 0.5f);
            float s1 = saw(v.ph[0], dt);
            float s2 = saw(wrap(v.ph[0] + 0.5f), dt);
            // Two saws half a cycle apart differ by a constant -1 or +1, which makes a square of
            // height 0.5. sq = 0 gives the plain saw, sq = 1 the square.
            float osc = s1 * (1.0f - sq) + (s1 - s2) * 0.5f * sq;
            float b, h;
            float f = v.f1.run(osc, b, h);
            float s = soft(f * drive) * norm + sub * sin01(v.ph[1]);
            if (t < v.hold) v.e1 = std::min(1.0f, v.e1 + v.c1);
            else v.e1 *= v.c3;
            v.e2 *= v.c2;
            s *= v.e1;
            l[i] += s; r[i] += s;
        }
        break;
    }
    case PAD: {
        float hz = midiHz(n.midi);
        // The detune is in cents: 12 gives a ratio of about 1.007. The left side gets the lowest
        // saw and one slightly sharp, the right side the highest and one slightly flat. The
        // unequal exponents make the two sides beat at different rates.
        float spread = powf(2.0f, n.p[3] / 1200.0f);
        float d0 = hz / spread / RATE, d1 = hz * powf(spread, 0.37f) / RATE;
        float d2 = hz * spread / RATE, d3 = hz / powf(spread, 0.41f) / RATE;
        float cutoff = n.p[0], depth = n.p[4];
        for (int i = 0; i < count; i++) {
            long t = v.pos + i;
            if ((t & 63) == 0) {
                // One step covers the 64 samples until the next update, so the sweep keeps its
                // 0.11 Hz.
                advance(v.ph[4], 64.0f * 0.11f / RATE);
                float c = cutoff * (1.0f + depth * sin01(v.ph[4]));
                v.f1.set(c, 0.9f);
                v.f2.set(c * 1.03f, 0.9f);
            }
            advance(v.ph[0], d0); advance(v.ph[1], d1);
            advance(v.ph[2], d2); advance(v.ph[3], d3);
            float a = saw(v.ph[0], d0) + saw(v.ph[1], d1);
            float c = saw(v.ph[2], d2) + saw(v.ph[3], d3);
            float b, h;
            float sl = v.f1.run(a, b, h);
            float sr = v.f2.run(c, b, h);
            if (t < v.hold) v.e1 = std::min(1.0f, v.e1 + v.c1);
            else v.e1 *= v.c3;
            l[i] += sl * v.e1 * 0.5f; r[i] += sr * v.e1 * 0.5f;
        }
        break;
    }
    case LEAD: {
        float cutoff = n.p[0], vib = n.p[2], tone = n.p[4];
        for (int i = 0; i < count; i++) {
            long t = v.pos + i;
            if ((t & 15) == 0) {
                // Raising the coefficient to the 16th power applies sixteen samples of decay at
                // once. The distance shrinks in semitones, so the glide sounds even in pitch.
                v.z1 = n.midi + (v.z1 - n.midi) * powf(v.c4, 16.0f);
                advance(v.ph[3], 16.0f * 5.3f / RATE);
                // Vibrato is absent for the first 0.22 s, then grows to full depth over a third of
                // a second.
                float vibAmount = vib * std::min(1.0f, std::max(0.0f, (t / (float)RATE - 0.22f) * 3.0f));
                float hz = midiHz(v.z1 + vibAmount * sin01(v.ph[3]));
                // Kept in the voice because a block can begin between two updates and still needs
                // the last step.
                v.c2 = hz / RATE;
                v.f1.set(cutoff * (1.0f + 2.0f * v.e2), 1.1f);
            }
            float dt = v.c2;
            advance(v.ph[0], dt);
            advance(v.ph[1], dt * 1.004f);
            float bright = 0.5f * (saw(v.ph[0], dt) + saw(v.ph[1], dt * 1.004f));
            float smooth = sin01(v.ph[0]) + 0.25f * sin01(wrap(v.ph[0] * 2.0f));
            float osc = tone * bright + (1.0f - tone) * smooth;
            float b, h;
            float s = v.f1.run(osc, b, h);
            if (t < v.hold) v.e1 = std::min(1.0f, v.e1 + v.c1);
            else v.e1 *= v.c3;
            v.e2 *= v.z2;
            s *= v.e1;
            l[i] += s; r[i] += s;
        }
        break;
    }
    case PLUCK: {
        int len = (int)v.line.size();
        for (int i = 0; i < count; i++) {
            long t = v.pos + i;
            // The slot read here is the oldest sample. Its replacement is heard len samples later,
            // averaged with its neighbour, so high partials lose more on every trip and the tone
            // mellows as it rings.
            float y = v.line[v.li];
            int next = v.li + 1 == len ? 0 : v.li + 1;
            float avg = 0.5f * (y + v.line[next]) * v.fb;
            // First-order all-pass for the fractional delay.
            float out = v.apCoef * avg + v.apIn - v.apCoef * v.ap;
            v.apIn = avg;
            v.ap = out;
            v.line[v.li] = out;
            v.li = next;
            float env = 1.0f;
            if (t >= v.hold) { v.e1 = (t == v.hold) ? 1.0f : v.e1 * v.c3; env = v.e1; }
            l[i] += y * env; r[i] += y * env;
        }
        break;
    }
    case BELL: {
        float hz = midiHz(n.midi), ratio = n.p[0], index = n.p[1];
        for (int i = 0; i < count; i++) {
            advance(v.ph[1], hz * ratio / RATE);
            // The index is in radians and phases are in cycles, hence the division. Its envelope
            // decays four times faster than the carrier's, so the strike is bright and the ring
            // purer.
            float mod = sin01(v.ph[1]) * index * v.e2 * (1.0f / TWO_PI);
            advance(v.ph[0], hz / RATE);
            advance(v.ph[2], hz * 2.756f / RATE);
            // The two added cycles keep the argument positive for wrap, which holds as long as the
            // modulation index stays below about 12.5.
            float s = sin01(wrap(v.ph[0] + mod + 2.0f)) * v.e1 + 0.3f * sin01(v.ph[2]) * v.e3;
            v.e1 *= v.c1; v.e2 *= v.c2; v.e3 *= v.c3;
            l[i] += s; r[i] += s;
        }
        break;
    }
    case CRICKET: {
        float hz = midiHz(n.midi), period = n.p[1];
        for (int i = 0; i < count; i++) {
            long t = v.pos + i;
            float x = t / (period * RATE);
            float within = x - (float)(int)x;
            // The chirp fills the first 60% of each period: within / 1.2 runs from 0 to 0.5, half
            // a sine cycle, which rises and falls back to zero before the pause.
            float env = within < 0.6f ? sin01(within / 1.2f) : 0.0f;
            advance(v.ph[0], hz / RATE);
            float s = sin01(v.ph[0]) * env * env;
            l[i] += s; r[i] += s;
        }
        break;
    }
    case PUMP:
        // Makes no sound, but its pump flag can still trigger the sidechain in render(), and the
        // position below must advance so that the voice ends.
        break;
    }
    v.pos += count;
}

// ---- effects ----------------------------------------------------------------------------

// A Schroeder-Moorer reverb (six damped combs and three all-passes a channel), run a block
// at a time: every line is longer than a block, so each one runs through the block alone.
struct Reverb {
    std::vector<float> comb[2][6], allpass[2][3];
    int ci[2][6] = {}, ai[2][3] = {};
    float store[2][6] = {};
    float feedback = 0.86f, damp = 0.28f;
    void init()
    {
        static const int combLen[6] = {1116, 1277, 1356, 1422, 1557, 1617};
        static const int apLen[3] = {556, 441, 341};
        for (int c = 0; c < 2; c++) {
            // The right channel's lines are 23 samples longer, so its echoes fall at other times
            // and the reverb spreads across the stereo field.
            for (int i = 0; i < 6; i++) comb[c][i].assign(combLen[i] + c * 23, 0.0f);
            for (int i = 0; i < 3; i++) allpass[c][i].assign(apLen[i] + c * 23, 0.0f);
        }
    }
    // Adds the reverb of `in` (already scaled) to `outL` / `outR`, `n` samples.
    void run(const float *in, float *outL, float *outR, int n, float gain)
    {
        // Sized for the renderer's block, so n must not exceed 256.
        float acc[256];
        for (int c = 0; c < 2; c++) {
            for (int s = 0; s < n; s++) acc[s] = 0;
            for (int i = 0; i < 6; i++) {
                float *buf = comb[c][i].data();
                int len = (int)comb[c][i].size(), idx = ci[c][i];
                float st = store[c][i];
                for (int s = 0; s < n; s++) {
                    float y = buf[idx];
                    // A low-pass inside the loop: each repeat loses treble, as in a real room. The
                    // scaling by the feedback, below 1, is what makes the tail die out.
                    st = y * (1.0f - damp) + st * damp;
                    buf[idx] = in[s] + st * feedback;
                    if (++idx == len) idx = 0;
                    acc[s] += y;
                }
                ci[c][i] = idx;
                store[c][i] = st;
            }
            for (int i = 0; i < 3; i++) {
                float *buf = allpass[c][i].data();
                int len = (int)allpass[c][i].size(), idx = ai[c][i];
                for (int s = 0; s < n; s++) {
                    float b = buf[idx];
                    buf[idx] = acc[s] + b * 0.5f;
                    acc[s] = b - acc[s];
                    if (++idx == len) idx = 0;
                }
                ai[c][i] = idx;
            }
            float *out = c ? outR : outL;
            for (int s = 0; s < n; s++) out[s] += acc[s] * gain;
        }
    }
};

// A ping-pong delay of a dotted eighth with a darkening feedback path.
struct Delay {
    std::vector<float> left, right;
    int index = 0;
    float lowL = 0, lowR = 0;
    void init(int samples)
    {
        left.assign(samples, 0.0f);
        right.assign(samples, 0.0f);
    }
    inline void run(float in, float feedback, float &outL, float &outR)
    {
        float dl = left[index], dr = right[index];
        lowL += (dl - lowL) * 0.35f;
        lowR += (dr - lowR) * 0.35f;
        // The input enters on the left alone and each side feeds the other, so echoes alternate:
        // left after one delay length, right after two, left again after three.
        left[index] = in + lowR * feedback;
        right[index] = lowL * feedback;
        if (++index == (int)left.size()) index = 0;
        outL = dl;
        outR = dr;
    }
};

// ---- the renderer -----------------------------------------------------------------------

RenderStats render(std::vector<Note> score, const std::vector<MixPoint> &mix, long frames,
                   float masterGain, BlockSink sink, void *user)
{
    // Must come before any voice runs, since the oscillators read the table.
    initSine();
    // Stability matters beyond tidiness: a note's place in this order seeds its noise, so notes
    // with equal starts must keep their order for the output to repeat.
    std::stable_sort(score.begin(), score.end(),
                     [](const Note &a, const Note &b) { return a.start < b.start; });

    const int BLOCK = 256;
    float dryL[BLOCK], dryR[BLOCK], duckL[BLOCK], duckR[BLOCK], revIn[BLOCK], dlyIn[BLOCK];
    float tmpL[BLOCK], tmpR[BLOCK], outL[BLOCK], outR[BLOCK];
    bool trigger[BLOCK];
    Reverb reverb;
    reverb.init();
    Delay delay;
    delay.init((int)(RATE * BEAT_SECONDS * 0.75 + 0.5));

    std::vector<Voice> active;
    active.reserve(256);
    size_t nextNote = 0;
    size_t mixIndex = 0;
    float scEnv = 0, scGain = 1, limitGain = 1;
    const float ceiling = 0.84f;                      // -1.5 dBFS: room for the encoder
    const float limitRelease = 1.0f - decayCoef(0.12f);
    const int LOOKAHEAD = 96;                         // 2.2 ms
    // After the 96 samples of look-ahead the gain has closed all but e^-5, about 0.7%, of the
    // distance to its target.
    const float limitAttack = 1.0f - expf(-5.0f / LOOKAHEAD);
    float aheadL[LOOKAHEAD] = {}, aheadR[LOOKAHEAD] = {};
    int aheadAt = 0, holdLeft = 0;
    float held = 1.0f;
    RenderStats stats = {0, 0};

    for (long block = 0; block < frames; block += BLOCK) {
        int count = (int)std::min<long>(BLOCK, frames - block);
        // Mix settings change at block borders, not mid-block. The points must be in time order
        // and there must be at least one; the first applies even before its own start.
        while (mixIndex + 1 < mix.size() && mix[mixIndex + 1].start * RATE <= block)
            mixIndex++;
        const MixPoint &m = mix[mixIndex];
        for (int i = 0; i < count; i++) {
            dryL[i] = dryR[i] = duckL[i] = duckR[i] = revIn[i] = dlyIn[i] = 0;
            trigger[i] = false;
        }
        // Notes that start in this block join the active voices.
        while (nextNote < score.size() && (long)llround(score[nextNote].start * RATE) < block + count) {
            Voice v;
            startVoice(v, score[nextNote], (uint32_t)nextNote);
            // A note at sample 1000 in the block starting at 768 gets an offset of 232. The loop
            // below turns that into a start at index 232 and renders just the last 24 samples of
            // the block.
            long offset = (long)llround(score[nextNote].start * RATE) - block;
            v.pos = -std::max(0L, offset);             // negative: waits inside this block
            active.push_back(std::move(v));
            nextNote++;
        }
        for (size_t a = 0; a < active.size();) {
            Voice &v = active[a];
            int from = 0;
            if (v.pos < 0) { from = (int)-v.pos; v.pos = 0; }
            // Tested before renderVoice moves the position, so it fires once per note, on the
            // exact sample where the note begins.
            if (v.n->pump && v.pos == 0 && from < count) trigger[from] = true;
            int n = (int)std::min<long>(count - from, v.length - v.pos);
            if (n > 0) {
                for (int i = 0; i < n; i++) tmpL[i] = tmpR[i] = 0;
                renderVoice(v, tmpL, tmpR, n);
                const Note &note = *v.n;
                // Just the direct sound is routed to the ducked bus. The reverb and delay sends
                // below bypass it, so echoes keep their level while the sidechain pulls the notes
                // down.
                float *bl = note.duck ? duckL : dryL, *br = note.duck ? duckR : dryR;
                for (int i = 0; i < n; i++) {
                    float sl = tmpL[i] * v.gl, sr = tmpR[i] * v.gr;
                    bl[from + i] += sl;
                    br[from + i] += sr;
                    float mono = (sl + sr) * 0.5f;
                    revIn[from + i] += mono * note.rev;
                    dlyIn[from + i] += mono * note.dly;
                }
            }
            if (v.pos >= v.length) {
                // Fills the gap with the last voice. The index stays put because the voice moved
                // in has not been rendered for this block yet.
                active[a] = std::move(active.back());
                active.pop_back();
            } else {
                a++;
            }
        }
        // Sidechain, effects and the limiter.
        float wetL[BLOCK], wetR[BLOCK];
        for (int i = 0; i < count; i++) {
            wetL[i] = wetR[i] = 0;
            revIn[i] *= 0.03f;
        }
        reverb.run(revIn, wetL, wetR, count, m.reverbGain);
        float scRelease = decayCoef(std::max(m.duckRelease, 0.01f));
        for (int i = 0; i < count; i++) {
            if (trigger[i]) scEnv = 1.0f;
            else scEnv *= scRelease;
            float target = 1.0f - m.duckDepth * scEnv;
            // Closing 3% of the gap per sample spreads the drop over some dozens of samples, since
            // an instant change of gain would click.
            scGain += (target - scGain) * 0.03f;
            float dl, dr;
            delay.run(dlyIn[i], m.delayFeedback, dl, dr);
            float l = (dryL[i] + duckL[i] * scGain + dl * 0.55f + wetL[i]) * masterGain;
            float r = (dryR[i] + duckR[i] * scGain + dr * 0.55f + wetR[i]) * masterGain;
            // Look-ahead limiter: the gain a peak needs is held for the look-ahead and
            // reached smoothly before the delayed peak comes out.
            float peak = std::max(fabsf(l), fabsf(r));
            stats.peakBeforeLimiter = std::max(stats.peakBeforeLimiter, peak);
            // A peak of 1.68 needs a gain of 0.5. The louder channel decides for both, so the
            // stereo image does not shift.
            float need = peak > ceiling ? ceiling / peak : 1.0f;
            if (need <= held) {
                held = need;
                holdLeft = LOOKAHEAD;
            } else if (holdLeft > 0) {
                holdLeft--;
            } else {
                held += (1.0f - held) * limitRelease;
            }
            // Downward moves are smoothed; upward ones follow held directly, because its own
            // release is already slow.
            limitGain += (held - limitGain) * (held < limitGain ? limitAttack : 1.0f);
            if (limitGain < 0.999f) stats.limitedSamples++;
            // Reading the slot before overwriting it gives the full delay, so the output runs 96
            // samples behind the mix and begins with that much silence.
            float dl2 = aheadL[aheadAt], dr2 = aheadR[aheadAt];
            aheadL[aheadAt] = l;
            aheadR[aheadAt] = r;
            if (++aheadAt == LOOKAHEAD) aheadAt = 0;
            // Catches the small remainder the smoothed gain leaves on a peak, so the ceiling holds
            // exactly.
            outL[i] = std::min(ceiling, std::max(-ceiling, dl2 * limitGain));
            outR[i] = std::min(ceiling, std::max(-ceiling, dr2 * limitGain));
        }
        // The next block reuses these buffers, so the sink must consume or copy the samples before
        // it returns. The last block can be shorter than 256.
        sink(outL, outR, count, user);
    }
    return stats;
}

}  // namespace synth
