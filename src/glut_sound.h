// glut_sound.h - the GLUT program's sound: one music track played once through OpenAL Soft,
// decoded by libvorbisfile on a thread of the layer's own, and a clock that follows the
// position being heard, which is that program's demo clock. Without a sound device or a
// readable track the clock is a monotonic one that starts when the music would have, so the
// demo runs on silently.
#pragma once

bool openSoundDevice();                    // the default output; false (and one line said) without one
void loadSoundTrack(const char *path);     // opens the track and queues its first seconds: ready to play
void playSoundTrack();                     // starts it from its first sample, once
void updateSound();                        // once per frame: advances the clock to the position heard now
double soundTrackTime();                   // that reading in seconds; never steps back, runs on past the end
void freeSoundTrack();                     // stops the track and ends its decoder
void closeSoundDevice();                   // releases the output
