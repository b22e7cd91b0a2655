// oggwrite.h - an Ogg Vorbis file writer on libvorbisenc, for the music generator and for
// the test fixtures of the music player. Fixed settings and a fixed stream serial number,
// so the same samples always give the same bytes.
#pragma once
#include <cstdio>
#include <vorbis/vorbisenc.h>   // vorbis_info, vorbis_dsp_state, vorbis_block
#include <ogg/ogg.h>            // ogg_stream_state, pages and packets

struct OggWriter {
    FILE *file = nullptr;
    int channels = 0;
    ogg_stream_state stream;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
};

// Opens `path` and writes the three Vorbis headers. `quality` is libvorbisenc's VBR quality
// (-0.1 .. 1.0). Returns false (nothing left open) if the file or the encoder set-up fails.
bool openOggWriter(OggWriter &w, const char *path, int channels, long rate, float quality,
                   int serial = 0x56414e44);
// Encodes `frames` frames given as one array per channel (planar float, -1 .. 1).
bool writeOggFrames(OggWriter &w, const float *const *planar, long frames);
// Marks the end of the stream, flushes the last pages and closes the file.
bool closeOggWriter(OggWriter &w);

// Convenience for short files: writes interleaved float samples in one go.
bool writeOggFile(const char *path, const float *interleaved, long frames, int channels,
                  long rate, float quality = 0.4f);
