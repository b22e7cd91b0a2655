// oggwrite.cpp - Ogg Vorbis encoding with libvorbisenc (see oggwrite.h).
#include "oggwrite.h"

#include <vector>    // planar staging for writeOggFile

// Writes every page the stream has ready; `flush` forces out a partial page too.
static bool drainPages(OggWriter &w, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&w.stream, &page) : ogg_stream_pageout(&w.stream, &page)) {
        if (fwrite(page.header, 1, page.header_len, w.file) != (size_t)page.header_len ||
            fwrite(page.body, 1, page.body_len, w.file) != (size_t)page.body_len)
            return false;
    }
    return true;
}

// Moves every finished block of the analysis into packets, and the packets into pages.
static bool drainBlocks(OggWriter &w)
{
    ogg_packet packet;
    while (vorbis_analysis_blockout(&w.dsp, &w.block) == 1) {
        vorbis_analysis(&w.block, nullptr);
        vorbis_bitrate_addblock(&w.block);
        while (vorbis_bitrate_flushpacket(&w.dsp, &packet)) {
            ogg_stream_packetin(&w.stream, &packet);
            if (!drainPages(w, false))
                return false;
        }
    }
    return true;
}

// Opens the file and the encoder, and writes the header packets on pages of their own.
bool openOggWriter(OggWriter &w, const char *path, int channels, long rate, float quality,
                   int serial)
{
    vorbis_info_init(&w.info);
    if (vorbis_encode_init_vbr(&w.info, channels, rate, quality) != 0) {
        vorbis_info_clear(&w.info);
        return false;
    }
    w.file = fopen(path, "wb");
    if (!w.file) {
        vorbis_info_clear(&w.info);
        return false;
    }
    w.channels = channels;
    vorbis_comment_init(&w.comment);
    vorbis_comment_add_tag(&w.comment, "TITLE", "Mantra");
    vorbis_analysis_init(&w.dsp, &w.info);
    vorbis_block_init(&w.dsp, &w.block);
    ogg_stream_init(&w.stream, serial);

    ogg_packet id, comments, codebooks;
    vorbis_analysis_headerout(&w.dsp, &w.comment, &id, &comments, &codebooks);
    ogg_stream_packetin(&w.stream, &id);
    ogg_stream_packetin(&w.stream, &comments);
    ogg_stream_packetin(&w.stream, &codebooks);
    return drainPages(w, true);
}

// Copies one slice of planar samples into the encoder's buffer and encodes what is ready.
bool writeOggFrames(OggWriter &w, const float *const *planar, long frames)
{
    const long slice = 4096;
    for (long done = 0; done < frames; done += slice) {
        long n = frames - done < slice ? frames - done : slice;
        float **buffer = vorbis_analysis_buffer(&w.dsp, (int)n);
        for (int c = 0; c < w.channels; c++)
            for (long i = 0; i < n; i++)
                buffer[c][i] = planar[c][done + i];
        vorbis_analysis_wrote(&w.dsp, (int)n);
        if (!drainBlocks(w))
            return false;
    }
    return true;
}

// Ends the stream (a zero-length write), writes what remains and releases the encoder.
bool closeOggWriter(OggWriter &w)
{
    vorbis_analysis_wrote(&w.dsp, 0);
    bool ok = drainBlocks(w) && drainPages(w, true);
    ogg_stream_clear(&w.stream);
    vorbis_block_clear(&w.block);
    vorbis_dsp_clear(&w.dsp);
    vorbis_comment_clear(&w.comment);
    vorbis_info_clear(&w.info);
    if (fclose(w.file) != 0)
        ok = false;
    w.file = nullptr;
    return ok;
}

// Splits interleaved samples into channels and writes a whole file.
bool writeOggFile(const char *path, const float *interleaved, long frames, int channels,
                  long rate, float quality)
{
    OggWriter w;
    if (!openOggWriter(w, path, channels, rate, quality))
        return false;
    std::vector<std::vector<float>> planes(channels, std::vector<float>(frames));
    std::vector<const float *> planar(channels);
    for (int c = 0; c < channels; c++) {
        for (long i = 0; i < frames; i++)
            planes[c][i] = interleaved[i * channels + c];
        planar[c] = planes[c].data();
    }
    bool ok = writeOggFrames(w, planar.data(), frames);
    return closeOggWriter(w) && ok;
}
