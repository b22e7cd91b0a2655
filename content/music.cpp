// music.cpp - composes and renders the soundtrack "data/mantra.ogg": 128 beats a minute in
// D minor, 330 seconds in sections that follow the picture, encoded with libvorbisenc.
//
// At 128 bpm a bar lasts 1.875 s and eight bars 15 s, so the scene changes at 60, 120, 180,
// 195, 255, 285, 315 and 330 s all fall on bar lines (bars 32, 64, 96, 104, 136, 152, 168,
// 176). The drop at 197 s sits a sixteenth after bar 105 and is placed at 197.0 exactly; the
// logo cuts of the opening (7.4, 15.1, 22.43, 30.52 s) fall in its unmetered first half,
// where the chords change and a chime sounds exactly at each cut.
//
// Sections: night (0-60, nocturnal, growing from crickets and pads to a soft groove),
// molecules (60-120, airy bells), tunnel (120-180, driving four-to-the-floor), fractal wall
// (180-195, dense and heavy), break (195-197), fractal shaft (197-255, heaviest, half time),
// atom (255-285, pumping), embryo (285-315, warm, D major), outro (315-330, the last chord).
#include "common.h"      // Rng, fail
#include "oggwrite.h"    // the Ogg Vorbis encoder
#include "synth.h"       // the voices and the renderer
#include "timeline.h"    // the tempo and the scenes' instants

#include <algorithm>     // std::min, std::max
#include <chrono>        // generation time for the build log
#include <condition_variable>   // the encoder waits for rendered blocks
#include <mutex>
#include <thread>        // rendering and encoding run side by side
#include <cmath>         // powf
#include <cstdio>        // printf
#include <cstring>       // strlen
#include <string>
#include <vector>

using namespace synth;

static const double BEAT = BEAT_SECONDS;        // the demo's tempo (timeline.h)
static const double BAR = BAR_SECONDS;
static const double S16 = BEAT / 4.0;
static const double END = EMBRYO_END_TIME;      // the last chord
static const double LENGTH = 334.0;            // with its ring-out
static const float MASTER = 0.7f;              // the limiter takes about 3 dB off the loudest beats

static std::vector<Note> score;
static Rng rng(0x6d616e74);

// Seconds of a bar and sixteenth on the grid.
static double at(double bar, double step = 0)
{
    return bar * BAR + step * S16;
}

// Adds a note with every field given; the helpers below fill in instrument defaults.
static Note &add(Kind kind, double start, float dur, float midi, float vel, float pan,
                 float rev, float dly, bool duck, std::initializer_list<float> p)
{
    Note n{};
    n.kind = kind;
    n.start = start;
    n.dur = dur;
    n.midi = midi;
    n.vel = vel;
    n.pan = pan;
    n.rev = rev;
    n.dly = dly;
    n.duck = duck;
    n.pump = false;
    int i = 0;
    for (float v : p)
        n.p[i++] = v;
    score.push_back(n);
    return score.back();
}

// Small human variation of loudness, the same on every run.
static float humanize(float vel, float amount = 0.08f)
{
    return vel * (1.0f - amount + 2.0f * amount * rng.uniform());
}

// ---- drums ------------------------------------------------------------------------------

enum DrumStyle { SOFT, LIGHT, DRIVE, HEAVY };

static void kick(double t, float vel, DrumStyle style, bool pump = true)
{
    static const float level[4] = {0.6f, 0.55f, 0.42f, 0.32f};   // by style: the mix's balance
    vel *= level[style];
    Note &n = style == HEAVY ? add(KICK, t, 0.01f, 0, vel, 0, 0.04f, 0, false, {150, 42, 0.2f, 1.6f, 0.12f})
            : style == DRIVE ? add(KICK, t, 0.01f, 0, vel, 0, 0.03f, 0, false, {170, 47, 0.13f, 0.9f, 0.15f})
            : style == LIGHT ? add(KICK, t, 0.01f, 0, vel, 0, 0.05f, 0, false, {130, 50, 0.11f, 0.3f, 0.08f})
                             : add(KICK, t, 0.01f, 0, vel, 0, 0.06f, 0, false, {110, 46, 0.12f, 0.1f, 0.04f});
    n.pump = pump;
}

static void snare(double t, float vel, DrumStyle style)
{
    if (style == HEAVY)
        add(SNARE, t, 0.01f, 0, vel * 0.6f, 0.05f, 0.5f, 0, false, {175, 0.2f, 0.35f});
    else
        add(SNARE, t, 0.01f, 0, vel * 0.6f, 0.05f, 0.25f, 0, false, {195, 0.13f, 0.3f});
}

static void clap(double t, float vel)
{
    add(CLAP, t, 0.01f, 0, vel * 0.7f, -0.05f, 0.35f, 0, false, {1250, 0.12f});
}

static void rim(double t, float vel)
{
    add(SNARE, t, 0.01f, 0, vel, 0.2f, 0.3f, 0.15f, false, {420, 0.03f, 0.6f});
}

static void hat(double t, float vel, bool open, float pan = 0.25f)
{
    if (open)
        add(HAT, t, 0.01f, 0, vel * 0.6f, pan, 0.12f, 0, false, {0.11f, 7000});
    else
        add(HAT, t, 0.01f, 0, vel * 0.6f, pan, 0.06f, 0, false, {0.028f, 7800});
}

static void shaker(double t, float vel)
{
    add(HAT, t, 0.01f, 0, vel, -0.35f, 0.1f, 0, false, {0.045f, 5200});
}

static void crash(double t, float vel)
{
    add(CRASH, t, 0.01f, 0, vel * 0.6f, 0, 0.35f, 0, false, {0.75f, 3800});
}

static void tom(double t, float vel, float hz, float pan)
{
    add(TOM, t, 0.01f, 0, vel, pan, 0.35f, 0, false, {hz, 0.22f});
}

static void boom(double t, float vel, float decay = 0.9f)
{
    add(BOOM, t, 0.01f, 0, vel, 0, 0.45f, 0, false, {85, 31, decay, 0.5f});
}

static void riser(double from, double to, float vel, float sawMix = 0.4f)
{
    add(RISER, from, (float)(to - from), 50, vel, 0, 0.4f, 0.2f, false, {300, 9000, sawMix});
}

static void swell(double end, float length, float vel)
{
    add(SWELL, end - length, length, 0, vel, 0, 0.3f, 0, false, {2500});
}

static void downlifter(double t, float length, float vel)
{
    add(RISER, t, length, 62, vel, 0, 0.5f, 0.3f, false, {7000, 250, 0.0f});
}

// One bar of drums from patterns of 16 steps: a digit is a hit at that loudness
// (1 soft .. 9 full), '.' is a rest.
static void drumBar(double bar, const char *kicks, const char *snares, const char *hats,
                    const char *opens, DrumStyle style, float level = 1.0f, bool clapToo = false)
{
    // A pattern may be shorter than the bar: the rest of the bar is silent.
    auto hit = [](const char *p, int s) { return p && (int)strlen(p) > s && p[s] != '.'; };
    for (int s = 0; s < 16; s++) {
        double t = at(bar, s);
        if (hit(kicks, s)) kick(t, level * (kicks[s] - '0') / 9.0f, style);
        if (hit(snares, s)) {
            float v = level * humanize((snares[s] - '0') / 9.0f, 0.05f);
            if (style == SOFT || style == LIGHT) rim(t, v * 0.55f);
            else snare(t, v * 0.75f, style);
            if (clapToo) clap(t, v * 0.5f);
        }
        if (hit(hats, s)) hat(t, level * humanize((hats[s] - '0') / 9.0f) * 0.32f, false);
        if (hit(opens, s)) hat(t, level * humanize((opens[s] - '0') / 9.0f) * 0.3f, true, -0.2f);
    }
}

// A snare roll over `bars` bars ending at `end`, growing in speed and loudness.
static void snareRoll(double end, double bars, float vel, DrumStyle style)
{
    double start = end - bars * BAR;
    for (double t = start; t < end - 1e-6;) {
        double x = (t - start) / (end - start);
        double step = x < 0.5 ? S16 * 2 : (x < 0.85 ? S16 : S16 / 2);
        snare(t, vel * (float)(0.3 + 0.7 * x), style);
        t += step;
    }
}

// A run of toms down the kit over the last beats before `end`.
static void tomFill(double end, int steps, float vel)
{
    static const float pitches[4] = {196, 147, 110, 82};
    static const float pans[4] = {0.5f, 0.15f, -0.2f, -0.5f};
    for (int i = 0; i < steps; i++) {
        int k = i * 4 / steps;
        tom(end - (steps - i) * S16, vel * (0.7f + 0.3f * i / steps), pitches[k], pans[k]);
    }
}

// ---- harmony and melody -----------------------------------------------------------------

struct Chord {
    int bass;            // midi of the bass root
    int notes[4];        // pad voicing
};

// D minor: i - VI - III - VII.
static const Chord DM9 = {38, {53, 57, 60, 64}};
static const Chord BBMAJ7 = {34, {53, 57, 58, 62}};
static const Chord FADD9 = {41, {53, 57, 60, 65}};
static const Chord CADD9 = {36, {52, 55, 60, 62}};
static const Chord MAIN[4] = {DM9, BBMAJ7, FADD9, CADD9};
// The opening, chord by logo: Dm9, Bbmaj7(#11), Gm9, A7sus4 (then A7), Dm(add9).
static const Chord OPEN_BB = {34, {52, 57, 58, 62}};
static const Chord OPEN_GM = {31, {50, 53, 57, 58}};
static const Chord OPEN_ASUS = {33, {50, 52, 55, 57}};
static const Chord OPEN_A7 = {33, {49, 52, 55, 57}};
static const Chord OPEN_DM = {38, {50, 53, 57, 64}};
// Molecules, airy: Bbmaj9 - Fmaj7/A - Gm9 - Csus2.
static const Chord MOL[4] = {{34, {57, 60, 62, 65}}, {33, {60, 64, 65, 69}},
                             {31, {57, 58, 62, 65}}, {36, {55, 60, 62, 67}}};
// The fractal, heavy and harmonic: Dm - Bb - Gm - A.
static const Chord HEAVY_CH[4] = {{38, {50, 53, 57, 62}}, {34, {50, 53, 58, 62}},
                                  {31, {50, 55, 58, 62}}, {33, {49, 52, 57, 61}}};
// The atom, over a D pedal: Dm - Bb/D - Gm/D - C/D.
static const Chord ATOM_CH[4] = {{38, {53, 57, 62, 65}}, {38, {53, 58, 62, 65}},
                                 {38, {50, 55, 58, 62}}, {38, {52, 55, 60, 64}}};
// The embryo, D major: Gmaj7 - A6 - F#m7 - Bm7 | Gmaj7 - Asus4 - D - D.
static const Chord EMB_CH[8] = {{43, {55, 59, 62, 66}}, {45, {57, 61, 64, 66}},
                                {42, {54, 57, 61, 64}}, {47, {54, 57, 59, 62}},
                                {43, {55, 59, 62, 66}}, {45, {57, 62, 64, 69}},
                                {38, {54, 57, 62, 66}}, {38, {57, 62, 64, 66}}};

struct PadSound {
    float cutoff, attack, release, detune, lfo, vel, rev;
    bool duck;
};
static const PadSound PAD_NIGHT = {700, 2.6f, 2.5f, 9, 0.35f, 0.085f, 0.55f, false};
static const PadSound PAD_SOFT = {1100, 0.9f, 1.2f, 11, 0.3f, 0.09f, 0.4f, true};
static const PadSound PAD_AIRY = {2600, 1.4f, 1.8f, 14, 0.4f, 0.085f, 0.55f, true};
static const PadSound PAD_DRIVE = {1700, 0.04f, 0.25f, 16, 0.25f, 0.1f, 0.25f, true};
static const PadSound PAD_HEAVY = {900, 0.3f, 0.8f, 18, 0.2f, 0.1f, 0.3f, true};
static const PadSound PAD_PULSE = {1500, 0.02f, 0.2f, 13, 0.45f, 0.11f, 0.3f, true};
static const PadSound PAD_WARM = {1000, 1.2f, 2.0f, 8, 0.2f, 0.11f, 0.5f, true};

// Holds a chord on the pad from `t` for `dur` seconds.
static void pad(double t, double dur, const Chord &c, const PadSound &s, float level = 1.0f)
{
    static const float pans[4] = {-0.55f, 0.3f, -0.2f, 0.55f};
    for (int i = 0; i < 4; i++)
        add(PAD, t, (float)dur, (float)c.notes[i], s.vel * level, pans[i], s.rev, 0.0f, s.duck,
            {s.cutoff, s.attack, s.release, s.detune, s.lfo});
}

// The midi number of a note name such as "F#5" or "Bb4".
static int noteNumber(const std::string &name)
{
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};   // A B C D E F G
    int n = base[name[0] - 'A'];
    size_t i = 1;
    if (i < name.size() && name[i] == '#') { n++; i++; }
    else if (i < name.size() && name[i] == 'b') { n--; i++; }
    int octave = std::stoi(name.substr(i));
    return n + 12 * (octave + 1);
}

struct Tone {
    int midi;       // 0 for a rest
    double start;   // seconds
    double dur;
};

// Reads a melody written as "A4:2 D5:2 - :4 ..." (note:sixteenths, '-' a rest, '|' ignored)
// starting at `t`.
static std::vector<Tone> melody(const char *text, double t, int transpose = 0)
{
    std::vector<Tone> out;
    std::string word;
    std::string s(text);
    s += ' ';
    for (char ch : s) {
        if (ch != ' ') { word += ch; continue; }
        if (word.empty() || word == "|") { word.clear(); continue; }
        size_t colon = word.find(':');
        std::string name = word.substr(0, colon);
        double len = std::stod(word.substr(colon + 1)) * S16;
        out.push_back({name == "-" ? 0 : noteNumber(name) + transpose, t, len});
        t += len;
        word.clear();
    }
    return out;
}

struct LeadSound {
    float cutoff, vibrato, release, tone, vel, rev, dly, legato;
};
static const LeadSound LEAD_NIGHT = {1400, 0.18f, 0.25f, 0.05f, 0.1f, 0.35f, 0.35f, 0.92f};
static const LeadSound LEAD_DRIVE = {2400, 0.12f, 0.12f, 0.85f, 0.24f, 0.2f, 0.3f, 0.9f};
static const LeadSound LEAD_HEAVY = {1600, 0.22f, 0.2f, 1.0f, 0.2f, 0.3f, 0.25f, 0.95f};
static const LeadSound LEAD_WARM = {1800, 0.2f, 0.35f, 0.25f, 0.16f, 0.45f, 0.3f, 0.95f};

// Plays a melody on the lead; consecutive notes glide into each other.
static void lead(const std::vector<Tone> &tones, const LeadSound &s, float level = 1.0f)
{
    int previous = 0;
    for (const Tone &t : tones) {
        if (!t.midi) { previous = 0; continue; }
        add(LEAD, t.start, (float)(t.dur * s.legato), (float)t.midi, humanize(s.vel * level, 0.05f),
            0.08f, s.rev, s.dly, false, {s.cutoff, (float)previous, s.vibrato, s.release, s.tone});
        previous = t.midi;
    }
}

// Plays a melody on bells.
static void bells(const std::vector<Tone> &tones, float vel, float decay = 1.4f, float pan = 0.0f)
{
    for (const Tone &t : tones)
        if (t.midi)
            add(BELL, t.start, 0.01f, (float)t.midi, humanize(vel), pan, 0.5f, 0.35f, false,
                {3.5f, 2.2f, decay});
}

// The hook over i - VI - III - VII, eight bars.
static const char *HOOK =
    "A4:2 D5:2 E5:2 F5:4 E5:2 D5:2 C5:2 | D5:6 A4:2 -:8 "
    "A4:2 D5:2 E5:2 F5:4 G5:2 F5:2 E5:2 | F5:6 D5:2 -:8 "
    "C5:2 F5:2 G5:2 A5:4 G5:2 F5:2 E5:2 | F5:4 E5:4 C5:8 "
    "E5:2 G5:2 A5:2 G5:4 E5:2 D5:2 C5:2 | E5:6 D5:2 -:4 A4:2 C5:2";
// The same idea over Dm - Bb - Gm - A, broader.
static const char *HOOK_HEAVY =
    "A4:4 D5:4 E5:2 F5:2 E5:4 | D5:8 C5:4 A4:4 "
    "Bb4:4 D5:4 F5:2 G5:2 F5:4 | D5:8 -:4 F5:4 "
    "G5:4 F5:4 D5:2 Bb4:2 D5:4 | G5:8 F5:4 E5:4 "
    "E5:4 C#5:4 A4:4 E5:4 | C#5:8 -:8";
// And in D major for the embryo, sixteen bars.
static const char *HOOK_WARM =
    "B4:2 D5:2 E5:2 F#5:4 E5:2 D5:2 B4:2 | D5:6 A4:2 -:8 "
    "A4:2 C#5:2 E5:2 F#5:4 E5:2 C#5:2 A4:2 | E5:6 C#5:2 -:8 "
    "C#5:2 E5:2 F#5:2 A5:4 F#5:2 E5:2 C#5:2 | E5:4 F#5:4 C#5:8 "
    "D5:2 F#5:2 A5:2 B5:4 A5:2 F#5:2 D5:2 | F#5:6 E5:2 -:8 "
    "B4:2 D5:2 G5:2 F#5:4 E5:2 D5:2 B4:2 | D5:6 E5:2 -:8 "
    "C#5:2 E5:2 A5:2 G5:4 F#5:2 E5:2 C#5:2 | E5:8 D5:4 E5:4 "
    "F#5:8 E5:4 D5:4 | A4:4 D5:4 F#5:8 "
    "A5:12 F#5:4 | D5:16";

// Plucked arpeggio in eighths (or sixteenths) over a chord for `bars` bars from `bar`.
static void arpeggio(double bar, int bars, const Chord &c, int octave, float vel, bool sixteenths,
                     float bright = 0.5f, float pan = -0.3f)
{
    static const int order[8] = {0, 2, 1, 3, 2, 4, 3, 1};
    int pool[5] = {c.notes[0], c.notes[1], c.notes[2], c.notes[3], c.notes[1] + 12};
    int steps = bars * (sixteenths ? 16 : 8);
    double step = sixteenths ? S16 : 2 * S16;
    for (int i = 0; i < steps; i++) {
        int note = pool[order[i % 8]] + 12 * octave;
        float accent = (i % (sixteenths ? 4 : 2)) == 0 ? 1.0f : 0.75f;
        add(PLUCK, at(bar) + i * step, (float)(step * 0.9), (float)note, humanize(vel * accent),
            pan * ((i & 1) ? -1.0f : 1.0f), 0.3f, 0.45f, true, {bright, 0.996f});
    }
}

// Glassy bell arpeggio in sixteenths, two octaves of the chord.
static void bellArp(double bar, int bars, const Chord &c, float vel)
{
    static const int order[16] = {0, 4, 2, 6, 1, 5, 3, 7, 4, 0, 6, 2, 5, 1, 7, 3};
    int pool[8];
    for (int i = 0; i < 4; i++) {
        pool[i] = c.notes[i] + 12;
        pool[i + 4] = c.notes[i] + 24;
    }
    for (int i = 0; i < bars * 16; i++) {
        float accent = (i % 4) == 0 ? 1.0f : ((i % 2) == 0 ? 0.7f : 0.5f);
        add(BELL, at(bar) + i * S16, 0.01f, (float)pool[order[i % 16]], humanize(vel * accent),
            (i % 2) ? 0.45f : -0.45f, 0.35f, 0.5f, true, {3.5f, 1.6f, 0.4f});
    }
}

struct BassSound {
    float cutoff, env, decay, drive, sub, square, vel;
};
static const BassSound BASS_SOFT = {220, 500, 0.12f, 0.2f, 0.55f, 0.0f, 0.15f};
static const BassSound BASS_AIRY = {300, 700, 0.15f, 0.3f, 0.6f, 0.3f, 0.14f};
static const BassSound BASS_DRIVE = {260, 1500, 0.09f, 0.8f, 0.45f, 0.2f, 0.16f};
static const BassSound BASS_HEAVY = {200, 1100, 0.14f, 2.2f, 0.6f, 0.5f, 0.15f};
static const BassSound BASS_WARM = {260, 400, 0.2f, 0.25f, 0.7f, 0.0f, 0.14f};

static void bassNote(double t, double dur, int midi, const BassSound &s, float level = 1.0f)
{
    add(BASS, t, (float)dur, (float)midi, humanize(s.vel * level, 0.04f), 0, 0.03f, 0, true,
        {s.cutoff, s.env, s.decay, s.drive, s.sub, s.square});
}

// One bar of bass from a 16-step pattern: 'r' root, 'o' octave, 'f' fifth, 'm' minor seventh
// below the octave, '-' holds the previous note, '.' rest.
static void bassBar(double bar, const char *pattern, int root, const BassSound &s, float level = 1.0f)
{
    int steps = std::min(16, (int)strlen(pattern));
    for (int i = 0; i < steps; i++) {
        char c = pattern[i];
        if (c == '.' || c == '-') continue;
        int len = 1;
        while (i + len < steps && pattern[i + len] == '-') len++;
        int midi = root + (c == 'o' ? 12 : c == 'f' ? 7 : c == 'm' ? 10 : 0);
        bassNote(at(bar, i), len * S16 * 0.85, midi, s, level);
    }
}

// ---- the sections -----------------------------------------------------------------------

// A chime of the chord's tones, up and bright: the logo cuts and the scene changes.
static void chime(double t, const Chord &c, float vel)
{
    for (int i = 0; i < 4; i++)
        add(BELL, t + i * 0.045, 0.01f, (float)(c.notes[i] + 24), vel * (1.0f - 0.12f * i),
            -0.5f + i * 0.33f, 0.6f, 0.4f, false, {3.5f, 2.0f, 1.8f});
}

// Night: crickets and stars over slow chords, the logo cuts marked, then the groove grows.
static void night()
{
    // Chords that change exactly at the logo cuts.
    struct Cut { double t, end; const Chord *c; };
    const Cut cuts[] = {{0.0, 7.4, &DM9}, {7.4, 15.1, &OPEN_BB}, {15.1, 22.43, &OPEN_GM},
                        {22.43, 26.6, &OPEN_ASUS}, {26.6, 30.52, &OPEN_A7}, {30.52, at(18), &OPEN_DM}};
    for (const Cut &c : cuts) {
        PadSound s = PAD_NIGHT;
        if (c.t > 0) s.attack = 0.5f;
        if (c.t == 26.6) s.attack = 1.5f;
        pad(c.t, c.end - c.t, *c.c, s);
        add(BASS, c.t, (float)(c.end - c.t), (float)c.c->bass + 12, 0.045f, 0, 0.1f, 0, false,
            {120, 60, 1.0f, 0.0f, 0.9f, 0.0f});
    }
    // The cuts themselves: a reversed breath into each, a chime and a soft low thump on it.
    const double logo[4] = {7.4, 15.1, 22.43, 30.52};
    const Chord *next[4] = {&OPEN_BB, &OPEN_GM, &OPEN_ASUS, &OPEN_DM};
    for (int i = 0; i < 4; i++) {
        swell(logo[i], 1.6f, 0.05f + 0.015f * i);
        chime(logo[i], *next[i], 0.07f + 0.015f * i);
        boom(logo[i], 0.14f + 0.04f * i, 0.6f + 0.15f * i);
    }
    // Crickets all through the night, thinning out as the groove takes over.
    struct Cricket { float midi, pan, every, pulses; };
    const Cricket crickets[3] = {{110.3f, -0.7f, 0.83f, 3}, {111.6f, 0.6f, 1.17f, 4}, {108.9f, 0.1f, 1.61f, 2}};
    for (const Cricket &c : crickets) {
        for (double t = 0.4 + c.every * rng.uniform(); t < 58.0; t += c.every * (0.8 + 0.4 * rng.uniform())) {
            float fade = t < 3 ? (float)(t / 3) : (t > 45 ? (float)((58 - t) / 13) : 1.0f);
            add(CRICKET, t, c.pulses * 0.028f, c.midi, 0.02f * fade, c.pan, 0.25f, 0.0f, false, {c.pulses, 0.028f});
        }
    }
    // Stars: high pentatonic glints, now and then.
    const int stars[6] = {86, 89, 91, 93, 96, 98};
    for (double t = 1.5; t < 58.0; t += 0.9 + 1.6 * rng.uniform())
        add(BELL, t, 0.01f, (float)stars[rng.next() % 6], 0.02f + 0.02f * rng.uniform(),
            rng.range(-0.8f, 0.8f), 0.7f, 0.5f, false, {3.5f, 1.2f, 1.2f});

    // From bar 17 the grid: a pluck arpeggio, then shakers, then kick, bass and the hook.
    for (int bar = 16; bar < 32; bar += 2) {
        const Chord &c = MAIN[(bar / 2) % 4];
        if (bar >= 18) pad(at(bar), 2 * BAR, c, PAD_SOFT, 0.9f);
        if (bar >= 16) {
            float grow = std::min(1.0f, (bar - 15) / 8.0f);
            arpeggio(bar + (bar == 16 ? 1 : 0), bar == 16 ? 1 : 2, c, 0, 0.35f * grow, false, 0.35f + 0.2f * grow);
        }
        for (int b = bar; b < bar + 2; b++) {
            if (b >= 20) drumBar(b, nullptr, nullptr, "3.2.3.2.3.2.3.2.", nullptr, SOFT, 0.55f + 0.3f * (b >= 24));
            if (b >= 24 && b < 31) {
                drumBar(b, "7.......7.......", "........5.......", nullptr, "..3...3...3...3.", SOFT, 0.9f);
                bassBar(b, "r-----.r----r-.-", c.bass, BASS_SOFT);
            }
        }
    }
    lead(melody(HOOK, at(24)), LEAD_NIGHT);
    // Bar 31: the kick holds back, a roll and a riser lead into the molecules.
    drumBar(31, "7.......", nullptr, nullptr, nullptr, SOFT, 0.9f);
    bassBar(31, "r-----..........", CADD9.bass, BASS_SOFT);
    snareRoll(MOLECULES_START_TIME, 1, 0.35f, DRIVE);
    riser(at(29), MOLECULES_START_TIME, 0.09f);
}

// Molecules: bright pads, bells in sixteenths, a broken light beat.
static void molecules()
{
    crash(MOLECULES_START_TIME, 0.45f);
    boom(MOLECULES_START_TIME, 0.5f, 1.0f);
    chime(MOLECULES_START_TIME, MOL[0], 0.12f);
    for (int bar = 32; bar < 64; bar += 2) {
        const Chord &c = MOL[(bar / 2) % 4];
        // The last bar lifts: no pad and no bell run under the riser, so the tunnel lands.
        pad(at(bar), bar == 62 ? BAR : 2 * BAR, c, PAD_AIRY);
        bellArp(bar, bar == 62 ? 1 : 2, c, bar < 48 ? 0.04f : 0.048f);
        for (int b = bar; b < bar + 2; b++) {
            if (b == 63) continue;
            const char *kicks = b < 40 ? "8......6..7....." : "8......6..7...5.";
            const char *hats = b < 40 ? "..4...4...4...4." : "3.5.3.5.3.5.3.5.";
            drumBar(b, kicks, "....7.......7...", hats, b >= 48 ? "..............4." : nullptr, LIGHT, 0.85f, b >= 48);
            if (b >= 40) for (int s = 0; s < 16; s++) shaker(at(b, s), humanize(0.05f + 0.03f * (s % 2)));
            bassBar(b, "r-----.r--f-..o.", c.bass + 12, BASS_AIRY);
        }
    }
    // The hook high on bells from the second half on.
    bells(melody(HOOK, at(48), 12), 0.07f, 1.6f, 0.15f);
    bells(melody(HOOK, at(56), 12), 0.08f, 1.6f, 0.15f);
    // Bar 63 lifts: the bass lets go after the downbeat, and only a riser and a reversed
    // crash lead into the tunnel.
    bassBar(63, "r---............", MOL[3].bass + 12, BASS_AIRY);
    drumBar(63, "8.......", nullptr, nullptr, nullptr, LIGHT, 0.85f);
    riser(at(61), GREETINGS_START_TIME, 0.1f, 0.6f);
    swell(GREETINGS_START_TIME, 2.0f, 0.12f);
}

// Tunnel: driving four-to-the-floor, rolling bass, pumping pads, the hook on a saw lead.
static void tunnel()
{
    crash(GREETINGS_START_TIME, 0.55f);
    boom(GREETINGS_START_TIME, 0.55f, 0.8f);
    for (int bar = 64; bar < 96; bar += 2) {
        const Chord &c = MAIN[(bar / 2) % 4];
        // The last bar lifts: kick and bass only on its downbeat, no pad; the roll and the
        // riser carry it into the wall.
        pad(at(bar), bar == 94 ? BAR : 2 * BAR, c, PAD_DRIVE, bar < 72 ? 0.8f : 1.0f);
        for (int b = bar; b < bar + 2; b++) {
            bool last = b == 95;
            const char *kicks = last ? "9..............." : "9...9...9...9...";
            const char *hats = b < 72 ? "5.3.5.3.5.3.5.3." : "5353535353535353";
            drumBar(b, kicks, last ? nullptr : "....8.......8...", hats, "..6...6...6...6.", DRIVE, 1.0f, true);
            bassBar(b, last ? "r-.............." : ".rro.rro.rro.rro", c.bass, BASS_DRIVE);
            if (b >= 80) arpeggio(b, 1, c, 1, 0.22f, true, 0.6f, 0.5f);
        }
        if (bar % 8 == 0 && bar > 64) crash(at(bar), 0.3f);
    }
    lead(melody(HOOK, at(72)), LEAD_DRIVE);
    lead(melody(HOOK, at(88), 12), LEAD_DRIVE, 0.8f);
    lead(melody(HOOK, at(88)), LEAD_DRIVE, 0.7f);
    snareRoll(FRACTAL_START_TIME, 1, 0.45f, DRIVE);
    riser(at(93), FRACTAL_START_TIME, 0.11f, 0.6f);
}

// The fractal: the wall (heavy, dense), the break at 195, the drop at 197 and the shaft.
static void fractal()
{
    // 180: the wall joins.
    crash(FRACTAL_START_TIME, 0.6f);
    boom(FRACTAL_START_TIME, 0.75f, 1.4f);
    for (int bar = 96; bar < 104; bar += 2) {
        const Chord &c = HEAVY_CH[(bar / 2) % 4];
        pad(at(bar), 2 * BAR, c, PAD_HEAVY);
        pad(at(bar), 2 * BAR, {0, {c.notes[0] - 12, c.notes[1] - 12, c.notes[2], c.notes[3] + 12}}, PAD_HEAVY, 0.6f);
        for (int b = bar; b < bar + 2; b++) {
            drumBar(b, "9..6..9.9..6..9.", "....9.......9...", "5.5.5.5.5.5.5.5.", nullptr, HEAVY, 0.95f);
            bassBar(b, "r-.rr-.rr-.rr-.o", c.bass, BASS_HEAVY);
        }
    }
    tomFill(GREETINGS_END_TIME, 8, 0.5f);
    // 195: the greetings are gone: a fall, then two seconds of rising tension.
    downlifter(GREETINGS_END_TIME, 1.4f, 0.12f);
    boom(GREETINGS_END_TIME, 0.45f, 0.6f);
    crash(GREETINGS_END_TIME, 0.35f);
    pad(GREETINGS_END_TIME, 2.0, HEAVY_CH[3], PAD_HEAVY, 0.8f);
    add(BASS, GREETINGS_END_TIME, 2.0f, 33, 0.12f, 0, 0.1f, 0, false, {140, 200, 0.6f, 1.0f, 0.9f, 0.0f});
    riser(GREETINGS_END_TIME, DROP_TIME, 0.14f, 0.8f);
    swell(DROP_TIME, 1.9f, 0.16f);
    for (double t = 196.0; t < DROP_TIME - 1e-6; t += S16 / 2)
        snare(t, 0.2f + 0.4f * (float)(t - 196.0), HEAVY);

    // 197: the drop, and the shaft in half time.
    crash(DROP_TIME, 0.7f);
    boom(DROP_TIME, 0.9f, 1.8f);
    kick(DROP_TIME, 1.0f, HEAVY);
    chime(DROP_TIME, HEAVY_CH[0], 0.1f);
    const double drop = DROP_TIME;
    for (int bar = 104; bar < 136; bar += 2) {
        const Chord &c = HEAVY_CH[(bar / 2) % 4];
        double from = std::max(drop, at(bar));
        // The last bar lifts (pads and hats out, kick and bass on its downbeat only) before
        // the atom.
        double to = at(bar == 134 ? bar + 1 : bar + 2);
        if (from < to) {
            pad(from, to - from, c, PAD_HEAVY, 1.1f);
            pad(from, to - from, {0, {c.notes[0] - 12, c.notes[1], c.notes[2] + 12, c.notes[3] + 12}}, PAD_HEAVY, 0.7f);
        }
        for (int b = bar; b < bar + 2; b++) {
            if (b < 105) continue;
            bool fill = b == 119 || b == 127 || b == 135;
            const char *kicks = b == 105 ? "..........9..6.." : b == 135 ? "9..............." : "9.........9..6..";
            bool lift = b == 135;
            drumBar(b, kicks, fill ? nullptr : "........9.......", lift ? nullptr : "7.4.6.4.7.4.6.4.",
                    lift ? nullptr : "..............5.", HEAVY, 1.0f, true);
            bassBar(b, b == 105 ? "...r.rr.r-.rr-.o" : b == 135 ? "r-.............." : "r-.rr.rrr-.rr-.o", c.bass, BASS_HEAVY);
            if (fill && !lift) tomFill(at(b + 1), 8, 0.5f);
        }
        if (bar % 8 == 0 && bar > 104) crash(at(bar), 0.45f);
    }
    lead(melody(HOOK_HEAVY, at(112)), LEAD_HEAVY);
    lead(melody(HOOK_HEAVY, at(128)), LEAD_HEAVY);
    lead(melody(HOOK_HEAVY, at(128), -12), LEAD_HEAVY, 0.6f);
    riser(at(134), ATOM_START_TIME, 0.1f, 0.5f);
}

// Atom: everything pulses with the nucleus, eighths pumping over a D pedal.
static void atom()
{
    crash(ATOM_START_TIME, 0.5f);
    boom(ATOM_START_TIME, 0.6f, 1.0f);
    chime(ATOM_START_TIME, ATOM_CH[0], 0.1f);
    for (int bar = 136; bar < 152; bar += 2) {
        const Chord &c = ATOM_CH[(bar / 2) % 4];
        pad(at(bar), 2 * BAR, c, PAD_PULSE);
        for (int b = bar; b < bar + 2; b++) {
            bool last = b == 151;
            drumBar(b, last ? "9...9...9.9.9999" : "9...9...9...9...", b >= 144 && !last ? "....8.......8..." : nullptr,
                    "..5...5...5...5.", nullptr, DRIVE, 0.9f, b >= 144);
            // The pump in eighths: a silent trigger between the kicks.
            for (int s = 2; s < 16; s += 4) {
                Note &n = add(PUMP, at(b, s), 0.01f, 0, 0, 0, 0, 0, false, {});
                n.pump = true;
            }
            bassBar(b, "r.o.r.o.r.o.r.o.", c.bass, BASS_DRIVE, 0.9f);
            arpeggio(b, 1, c, 1, 0.25f, true, 0.4f + 0.03f * (b - 136), 0.4f);
        }
    }
    bells(melody("D6:8 A5:8 | F6:8 E6:8 | D6:8 A5:8 | G5:8 C6:8", at(144)), 0.05f, 1.8f, -0.2f);
    bells(melody("D6:8 A5:8 | F6:8 E6:8 | D6:8 A5:8 | G5:8 E5:8", at(148)), 0.05f, 1.8f, -0.2f);
    riser(at(150), EMBRYO_START_TIME, 0.08f, 0.3f);
    swell(EMBRYO_START_TIME, 1.5f, 0.08f);
}

// Embryo: warm, D major, the hook resolving; then the outro from 315 to the last chord at 330.
static void embryo()
{
    boom(EMBRYO_START_TIME, 0.35f, 1.2f);
    chime(EMBRYO_START_TIME, EMB_CH[0], 0.1f);
    for (int bar = 152; bar < 168; bar += 2) {
        const Chord &c = EMB_CH[(bar - 152) / 2];
        pad(at(bar), 2 * BAR, c, PAD_WARM);
        for (int b = bar; b < bar + 2; b++) {
            drumBar(b, "7.......6.....4.", "....5.......5...", nullptr, nullptr, SOFT, 0.85f);
            for (int s = 0; s < 16; s += 2) shaker(at(b, s), humanize(s % 4 ? 0.05f : 0.035f));
            bassBar(b, "r-------f---r-o-", c.bass, BASS_WARM);
            if (b >= 156) arpeggio(b, 1, c, 1, 0.15f, false, 0.3f, 0.35f);
        }
    }
    lead(melody(HOOK_WARM, at(152)), LEAD_WARM, 0.9f);

    // 315: the camera stops and the earth tumbles: no more drums, the last cadence.
    const Chord GMAJ9 = {43, {57, 59, 62, 66}};
    const Chord ASUS = {45, {57, 62, 64, 69}};
    const Chord A6 = {45, {57, 61, 64, 66}};
    const Chord DMAJ9 = {38, {57, 62, 64, 66}};
    swell(EMBRYO_STOP_TIME, 1.8f, 0.08f);
    boom(EMBRYO_STOP_TIME, 0.4f, 1.5f);
    chime(EMBRYO_STOP_TIME, GMAJ9, 0.12f);
    PadSound outro = PAD_WARM;
    outro.duck = false;
    pad(EMBRYO_STOP_TIME, at(170) - EMBRYO_STOP_TIME, GMAJ9, outro);
    pad(at(170), BAR, ASUS, outro);
    pad(at(171), BAR, A6, outro);
    outro.release = 3.0f;
    pad(at(172), END - at(172), DMAJ9, outro);
    bassNote(EMBRYO_STOP_TIME, at(170) - EMBRYO_STOP_TIME - 0.05, 43, BASS_WARM, 0.8f);
    bassNote(at(170), 2 * BAR - 0.05, 45, BASS_WARM, 0.8f);
    bassNote(at(172), END - at(172), 38, BASS_WARM, 0.8f);
    bells(melody("A5:4 D6:4 E6:4 F#6:12 | E6:8 D6:8 A5:8 -:8 | C#6:8 E6:8 A6:16 | F#6:16", at(168)), 0.07f, 2.2f, 0.1f);
    // 330: the last chord, and it rings out.
    const Chord DFINAL = {38, {50, 57, 62, 66}};
    chime(END, DFINAL, 0.14f);
    boom(END, 0.35f, 1.4f);
    for (int i = 0; i < 4; i++)
        add(BELL, END, 0.01f, (float)(DFINAL.notes[i] + 12), 0.1f, -0.4f + 0.27f * i, 0.6f, 0.2f, false, {1.0f, 1.2f, 0.9f});
}

// The mix over time: sidechain depth, reverb level and delay feedback by section.
static std::vector<MixPoint> mixPlan()
{
    return {
        {0.0, 0.0f, 0.2f, 1.0f, 0.45f},
        {45.0, 0.25f, 0.2f, 0.9f, 0.4f},
        {MOLECULES_START_TIME, 0.3f, 0.18f, 1.0f, 0.5f},
        {GREETINGS_START_TIME, 0.6f, 0.16f, 0.7f, 0.35f},
        {FRACTAL_START_TIME, 0.45f, 0.2f, 0.8f, 0.3f},
        {GREETINGS_END_TIME, 0.0f, 0.2f, 1.0f, 0.4f},
        {DROP_TIME, 0.5f, 0.25f, 0.8f, 0.3f},
        {ATOM_START_TIME, 0.75f, 0.14f, 0.7f, 0.35f},
        {EMBRYO_START_TIME, 0.2f, 0.25f, 1.0f, 0.45f},
        {EMBRYO_STOP_TIME, 0.0f, 0.2f, 1.1f, 0.5f},
    };
}

// The rendered track, filled block by block by the synthesizer's thread while the main
// thread encodes what is ready: the two halves of the work overlap on two cores.
struct Track {
    std::vector<float> left, right;
    long ready = 0;                  // frames rendered so far
    bool done = false;
    std::mutex lock;
    std::condition_variable more;
    double sumSquares = 0;
    float peak = 0;
};

// Receives rendered blocks from the synthesizer.
static void keepBlock(const float *left, const float *right, int frames, void *user)
{
    Track &t = *(Track *)user;
    long at = t.ready;
    for (int i = 0; i < frames; i++) {
        t.left[at + i] = left[i];
        t.right[at + i] = right[i];
        t.sumSquares += left[i] * left[i] + right[i] * right[i];
        t.peak = std::max(t.peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
    }
    std::lock_guard<std::mutex> guard(t.lock);
    t.ready = at + frames;
    if ((t.ready & 16383) < frames)
        t.more.notify_one();
}

int main()
{
    auto begin = std::chrono::steady_clock::now();
    night();
    molecules();
    tunnel();
    fractal();
    atom();
    embryo();

    const char *path = "data/mantra.ogg";
    OggWriter writer;
    if (!openOggWriter(writer, path, 2, RATE, 0.4f))
        fail(std::string("cannot write ") + path);
    long frames = (long)(LENGTH * RATE);
    Track track;
    track.left.resize(frames);
    track.right.resize(frames);
    RenderStats stats = {0, 0};
    std::thread synthesizer([&] {
        stats = render(score, mixPlan(), frames, MASTER, keepBlock, &track);
        std::lock_guard<std::mutex> guard(track.lock);
        track.done = true;
        track.more.notify_one();
    });
    bool ok = true;
    for (long encoded = 0; encoded < frames;) {
        long ready;
        {
            std::unique_lock<std::mutex> guard(track.lock);
            track.more.wait(guard, [&] { return track.done || track.ready - encoded >= 16384; });
            ready = track.ready;
        }
        const float *planar[2] = {track.left.data() + encoded, track.right.data() + encoded};
        if (ok && !writeOggFrames(writer, planar, ready - encoded))
            ok = false;
        encoded = ready;
    }
    synthesizer.join();
    if (!closeOggWriter(writer) || !ok)
        fail(std::string("cannot write ") + path);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    printf("%s: %zu notes, %.1f s of music, peak %.3f (%.3f before the limiter, %ld samples limited), "
           "RMS %.1f dBFS, made in %.2f s\n",
           path, score.size(), LENGTH, track.peak, stats.peakBeforeLimiter, stats.limitedSamples,
           10.0 * std::log10(track.sumSquares / (2.0 * frames) + 1e-12), seconds);
    return 0;
}
