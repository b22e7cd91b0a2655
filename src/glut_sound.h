// glut_sound.h - the GLUT program's sound: one music track played once through OpenAL Soft,
// decoded by libvorbisfile on a thread of the layer's own, and the position being heard
// reported to the clock that follows the sound (sound_clock.h), which is that program's demo
// clock. Without a sound device, a readable track or a thread to stream it, that clock runs on
// its own from the instant the music would have started, so the demo runs on silently.
#pragma once

bool openSoundDevice();                    // the default output; false (and one line said) without one
void loadSoundTrack(const char *path);     // opens the track and queues its first seconds: ready to play
void startMusicAndClock();                 // demo time 0: starts the track from its first sample, once
void reportSoundHeard(double now);         // once per frame: tells the clock what is heard at `now`
void freeSoundTrack();                     // stops the track and ends its decoder
void closeSoundDevice();                   // releases the output
