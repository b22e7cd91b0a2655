// vorbis_text.h - readable names for libvorbisfile's error codes, for the music players' messages.
#pragma once

const char *vorbisErrorText(int code);   // "not Vorbis data", "hole in the data", ...
