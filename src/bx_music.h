// bx_music.h - the soundtrack, decoded from Ogg Vorbis and streamed to ALSA from the frame loop.
#pragma once
#include <cstdio>                  // FILE
#include <alsa/asoundlib.h>        // snd_pcm_t, snd_pcm_uframes_t
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>     // OggVorbis_File

extern snd_pcm_t *bx_audio;              // the playback handle; null when there is no device
extern snd_pcm_uframes_t bx_frames;      // frames per chunk (256 unless the device fixes a period)
extern OggVorbis_File bx_music;          // the decoder of the open stream
extern FILE *bx_music_file;              // the music file, owned by the decoder once opened
extern char *bx_audio_buffer;            // one chunk of decoded samples
extern int bx_audio_buffer_size;         // bytes per chunk: channels * bx_frames * 2

void InitMusic(const char *musicfilename);
// Tops the device up, and more than that: it reports what is heard to the demo clock, which
// may move it, so the frame loop calls it before PlayVandrel reads the clock.
void SyncPlay();
// Decodes and writes one chunk; a device that cannot recover from a failed write is gone, and
// this closes it (bx_audio becomes null), whatever `handle` it was given.
void PlayingMusic(snd_pcm_t *handle);
void FreeMusic();
