// bx_music.h - the soundtrack, decoded from Ogg Vorbis and streamed to ALSA from the frame loop.
#pragma once

void InitMusic(const char *musicfilename);
void SyncPlay();
void FreeMusic();
