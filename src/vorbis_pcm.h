// vorbis_pcm.h - the one Ogg Vorbis decoding loop of the production, shared by both programs'
// music players and the video export, and readable names for libvorbisfile's error codes, so
// that every player says the same thing for the same fault.
#pragma once
#include <vorbis/vorbisfile.h>   // OggVorbis_File

const char *vorbisErrorText(int code);   // "not Vorbis data", "hole in the data", ...

// Decodes up to `bytes` bytes of 16-bit little-endian interleaved samples from `vf` into
// `out`, stepping over holes (data lost in the stream) as a player would. Returns the bytes
// written: fewer than asked only at the end of the stream or where decoding broke off. Then
// `*error` is 0 at the end of the stream and libvorbisfile's code where it broke off; while
// the whole request is met it is left alone.
long readVorbisPCM(OggVorbis_File *vf, char *out, long bytes, int *error);
