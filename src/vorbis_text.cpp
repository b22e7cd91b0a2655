// vorbis_text.cpp - readable names for libvorbisfile's error codes, shared by both programs'
// music players so that their messages say the same thing for the same fault.
#include "vorbis_text.h"
#include <vorbis/codec.h>   // OV_EREAD, OV_ENOTVORBIS and the other codes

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
