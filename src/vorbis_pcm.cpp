// vorbis_pcm.cpp - the one Ogg Vorbis decoding loop, shared by both programs' music players
// and the video export, and readable names for libvorbisfile's error codes.
#include "vorbis_pcm.h"
#include <vorbis/codec.h>   // OV_EREAD, OV_ENOTVORBIS and the other codes

// Holes in a row that one read steps over; a stream that is nothing but holes ends there.
static const int MAX_HOLES = 64;

// A readable name for one of libvorbisfile's error codes.
const char *vorbisErrorText(int code)
{
    switch (code) {
    case OV_EREAD: return "read error";
    case OV_ENOTVORBIS: return "not Vorbis data";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EBADHEADER: return "invalid Vorbis header";
    case OV_EFAULT: return "decoder fault";
    case OV_HOLE: return "hole in the data";
    case OV_EBADLINK: return "invalid stream section";
    case OV_EINVAL: return "invalid stream";
    default: return "decoding error";
    }
}

// Fills `out` with up to `bytes` decoded bytes; short only at the end or where decoding stops.
long readVorbisPCM(OggVorbis_File *vf, char *out, long bytes, int *error)
{
    long got = 0;
    int holes = 0;
    while (got < bytes) {
        int link = 0;
        long n = ov_read(vf, out + got, (int)(bytes - got), 0, 2, 1, &link);
        if (n > 0) {
            got += n;
            holes = 0;
        } else if (n == OV_HOLE && ++holes <= MAX_HOLES) {
            continue;   // data lost in a hole: skip it and read on
        } else {
            *error = (int)n;   // 0 at the end of the stream
            break;
        }
    }
    return got;
}
