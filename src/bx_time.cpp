// bx_time.cpp - the demo clock of the Linux program: the names the director and the music use,
// over the clock that follows the sound (sound_clock).
//
// Demo time is the time since startTime(), which the director calls as the last step of
// its initialisation, so time 0 is the moment all content has loaded; once the sound device
// plays, the music's reports move time 0 to the moment its first sample is heard, and keep it
// with the sound from then on. The clock is the system's monotonic clock: a time server
// correcting the wall clock during a show must not make the picture skip or replay.
#include "bx_time.h"
#include "monoclock.h"     // monotonicSeconds
#include "sound_clock.h"   // the clock that follows the sound, which bx_start_time mirrors
#include <math.h>          // floor

double bx_start_time = 0.0;

// One reading of the monotonic clock in seconds, at microsecond resolution.
static double readClock()
{
    return floor(monotonicSeconds() * 1e6) / 1e6;
}

// Marks demo time 0; from here the clock follows what the music reports.
void startTime()
{
    bx_start_time = readClock();
    soundClockStart(bx_start_time);
}

// Places demo time 0 at `instant` on the monotonic clock (in the past or the future): where
// the clock that follows the sound puts it, or where a test puts it by hand.
void placeStartTime(double instant)
{
    bx_start_time = floor(instant * 1e6 + 0.5) / 1e6;   // to the nearest: the sound's small steps add up
    soundClockPlace(bx_start_time);
}

// Seconds since startTime(): the demo time of the frame being drawn.
double getTimeInterval()
{
    return readClock() - bx_start_time;
}
