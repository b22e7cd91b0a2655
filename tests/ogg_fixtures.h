// ogg_fixtures.h - Ogg Vorbis streams for the music players' tests: a signal that never
// repeats, encoded with our own writer, and the reference decoding of any file that a player
// should reproduce sample for sample.
#pragma once
#include <gtest/gtest.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>   // ov_open, ov_read: the reference decoding
#include "oggwrite.h"            // writeOggFile
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct Pcm {
    std::vector<int16_t> samples;   // interleaved
    int channels = 0;
    long rate = 0;
    size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Decodes a whole file with libvorbisfile into 16-bit little-endian samples, stepping over
// holes: what the device should get from a player.
inline Pcm decodeAll(const std::string &path)
{
    Pcm pcm;
    FILE *file = fopen(path.c_str(), "r");
    if (!file) return pcm;
    OggVorbis_File vf;
    if (ov_open(file, &vf, nullptr, 0) < 0) {
        fclose(file);
        return pcm;
    }
    pcm.channels = ov_info(&vf, -1)->channels;
    pcm.rate = ov_info(&vf, -1)->rate;
    char buffer[8192];
    for (;;) {
        int link = 0;
        long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &link);
        if (n == OV_HOLE) continue;
        if (n <= 0) break;
        size_t at = pcm.samples.size();
        pcm.samples.resize(at + n / 2);
        memcpy(&pcm.samples[at], buffer, n);
    }
    ov_clear(&vf);
    return pcm;
}

// Writes a stream at `path` whose signal never repeats: a rising chirp on the first channel,
// a falling one on the next, a different pitch on each further channel.
inline void writeChirp(const std::string &path, int channels, long rate, double seconds, float level = 0.5f)
{
    long frames = (long)(seconds * rate);
    std::vector<float> samples(frames * channels);
    for (int c = 0; c < channels; c++) {
        double phase = 0;
        for (long i = 0; i < frames; i++) {
            double x = (double)i / frames;
            double hz = c == 0 ? 200 + 1800 * x : c == 1 ? 1500 - 1100 * x : 300 + 150 * c;
            hz = std::min(hz, rate * 0.4);
            phase += hz / rate;
            samples[i * channels + c] = level * (float)std::sin(6.283185307 * phase);
        }
    }
    EXPECT_TRUE(writeOggFile(path.c_str(), samples.data(), frames, channels, rate));
}
