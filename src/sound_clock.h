// sound_clock.h - the demo clock that follows the sound, for both programs. It knows no device:
// a program's sound layer turns its device's answers into reports, and the clock answers the
// demo time of a frame. The rules are written at the top of sound_clock.cpp.
#pragma once

// Demo time 0 at `now` (seconds on the monotonic clock); the clock runs, and the first two
// reports that agree place it where the sound is.
void soundClockStart(double now);

// A report: at `now` the listener hears the track at `position` seconds.
void soundClockHeard(double now, double position);

// The sound stands (its device ran dry and goes on where it stopped): the clock stands with it
// until the next report.
void soundClockStalled(double now);

// The sound goes on from where the clock is (the device was emptied and the stream skipped
// to the clock): the next two agreeing reports place the clock again.
void soundClockRejoined(double now);

// No report will come (the track has ended, or its device is gone): from here the clock runs on
// the monotonic clock, from where it is.
void soundClockRunOn(double now);

// Demo time 0 at `origin`, set from outside (a clock moved by hand or by a test).
void soundClockPlace(double origin);

// The demo time at `now`, and the instant of demo time 0 that it implies.
double soundClockTime(double now);
double soundClockOrigin(double now);
