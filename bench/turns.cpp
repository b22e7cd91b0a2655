// turns.cpp - benchmark of the soundtrack's turns: how clearly the music changes where the
// picture does. For every logo cut and scene change it prints the change of the band spectrum
// between the two seconds before and the two seconds after, and that change against the median
// change at the bar lines inside the sections (a figure of 1 is a turn no one hears as one).
//   bench_turns [track.ogg]      default: the run folder's data/mantra.ogg
//
// The band spectrum is the power in half-octave bands from 40 Hz to 16 kHz of 2048-sample
// Hann frames (hop 1024) of the mono mix, averaged over the two seconds, in dB; the change is
// the mean over the bands of the absolute difference in dB.
#include "timeline.h"             // the instants of the cuts and the scene changes
#include "bench_args.h"           // benchUsage: --help

#include <vorbis/vorbisfile.h>    // decoding the track

#include <algorithm>              // std::sort
#include <cmath>                  // log10, cos, pow
#include <complex>                // the FFT
#include <cstdio>                 // printf
#include <vector>

static const int FRAME = 2048;
static const int HOP = 1024;
static const int BANDS = 17;      // half octaves: 40 Hz * 2^(k/2), k = 0 .. 17
static const double WINDOW = 2.0; // seconds either side of a turn

// The track as mono samples at its own rate; empty with a line on stdout if it cannot be read.
static std::vector<float> decodeMono(const char *path, long *rate)
{
    std::vector<float> mono;
    FILE *file = fopen(path, "rb");
    OggVorbis_File vf;
    if (!file || ov_open(file, &vf, nullptr, 0) < 0) {
        printf("bench_turns: [%s] cannot be opened as Ogg Vorbis\n", path);
        if (file)
            fclose(file);
        return mono;
    }
    *rate = ov_info(&vf, -1)->rate;
    for (;;) {
        float **pcm;
        int link;
        long n = ov_read_float(&vf, &pcm, 4096, &link);
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            break;
        int channels = ov_info(&vf, link)->channels;
        for (long i = 0; i < n; i++) {
            float sum = 0;
            for (int c = 0; c < channels; c++)
                sum += pcm[c][i];
            mono.push_back(sum / channels);
        }
    }
    ov_clear(&vf);
    return mono;
}

// In-place radix-2 FFT of a power-of-two length.
static void fft(std::vector<std::complex<double>> &a)
{
    size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> step = std::polar(1.0, -2 * M_PI / (double)len);
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; k++, w *= step) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Band powers of every frame: frames[f * BANDS + b].
static std::vector<double> bandPowers(const std::vector<float> &x, long rate, size_t *count)
{
    std::vector<double> out;
    std::vector<std::complex<double>> a(FRAME);
    std::vector<int> band(FRAME / 2, -1);
    for (int k = 1; k < FRAME / 2; k++) {
        double hz = (double)k * rate / FRAME;
        int b = (int)std::floor(2 * std::log2(hz / 40.0));
        band[k] = hz >= 40.0 && b < BANDS ? b : -1;
    }
    *count = 0;
    for (size_t start = 0; start + FRAME <= x.size(); start += HOP, ++*count) {
        for (int i = 0; i < FRAME; i++)
            a[i] = x[start + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / FRAME));
        fft(a);
        double p[BANDS] = {};
        for (int k = 1; k < FRAME / 2; k++)
            if (band[k] >= 0)
                p[band[k]] += std::norm(a[k]);
        out.insert(out.end(), p, p + BANDS);
    }
    return out;
}

// Mean absolute change in dB of the band spectrum from [t - 2, t) to [t, t + 2).
static double change(const std::vector<double> &powers, size_t frames, long rate, double t)
{
    double before[BANDS] = {}, after[BANDS] = {};
    int nb = 0, na = 0;
    for (size_t f = 0; f < frames; f++) {
        double centre = ((double)f * HOP + FRAME / 2) / rate;
        double *sum = centre >= t - WINDOW && centre < t ? before : centre >= t && centre < t + WINDOW ? after : nullptr;
        if (!sum)
            continue;
        (sum == before ? nb : na)++;
        for (int b = 0; b < BANDS; b++)
            sum[b] += powers[f * BANDS + b];
    }
    if (!nb || !na)
        return 0;
    double total = 0;
    for (int b = 0; b < BANDS; b++) {
        // A floor keeps empty bands (before the music starts) from counting as huge changes.
        double lb = 10 * std::log10(before[b] / nb + 1e-3), la = 10 * std::log10(after[b] / na + 1e-3);
        total += std::fabs(la - lb);
    }
    return total / BANDS;
}

int main(int argc, char **argv)
{
    const char *usage = "usage: bench_turns [TRACK.ogg]   (default: the build's soundtrack; from anywhere)";
    if (int status = benchUsage(argc, argv, usage); status >= 0)
        return status;
    if (argc > 2) {
        puts(usage);
        return 2;
    }
    const char *path = argc > 1 ? argv[1] : VANDREL_RUN_DIR "/data/mantra.ogg";
    long rate = 0;
    std::vector<float> mono = decodeMono(path, &rate);
    if (mono.empty())
        return 1;
    size_t frames = 0;
    std::vector<double> powers = bandPowers(mono, rate, &frames);

    struct Turn { double t; const char *what; };
    const Turn turns[] = {
        {TITLE_LOGO_TIME, "logo cut: title"},       {CREDITS_LOGO_TIME, "logo cut: credits"},
        {EVENT_LOGO_TIME, "logo cut: event"},       {LOGOS_END_TIME, "logo cut: logos end"},
        {MOLECULES_START_TIME, "ant -> molecules"}, {GREETINGS_START_TIME, "molecules -> tunnel"},
        {FRACTAL_START_TIME, "the fractal wall joins"}, {GREETINGS_END_TIME, "tunnel gone, the break"},
        {DROP_TIME, "the drop"},                    {ATOM_START_TIME, "fractal -> atom"},
        {EMBRYO_START_TIME, "atom -> embryo"},      {EMBRYO_STOP_TIME, "the outro"},
        {EMBRYO_END_TIME, "the last chord"}};

    // The reference: every bar line whose two windows hold no turn.
    std::vector<double> inside;
    for (double t = BAR_SECONDS; t + WINDOW <= EMBRYO_END_TIME; t += BAR_SECONDS) {
        bool clear = t >= WINDOW;
        for (const Turn &turn : turns)
            clear = clear && std::fabs(t - turn.t) >= WINDOW;
        if (clear)
            inside.push_back(change(powers, frames, rate, t));
    }
    std::sort(inside.begin(), inside.end());
    double median = inside.empty() ? 0 : inside[inside.size() / 2];

    printf("soundtrack turns: %s, %.1f s at %ld Hz\n", path, (double)mono.size() / rate, rate);
    printf("median change at %zu bar lines inside the sections: %.2f dB\n", inside.size(), median);
    printf("%9s  %-24s %9s %8s\n", "time (s)", "turn", "change", "x median");
    for (const Turn &turn : turns) {
        double c = change(powers, frames, rate, turn.t);
        printf("%9.2f  %-24s %6.2f dB %8.2f\n", turn.t, turn.what, c, median > 0 ? c / median : 0);
    }
    return 0;
}
