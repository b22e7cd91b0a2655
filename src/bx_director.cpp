// bx_director.cpp - the Linux program's part of the director: the demo time is the clock of
// bx_time, started when loading has finished (and moved by the music to its first sample
// heard), read for the moment the frame reaches the screen; there is no fifth logo and
// nothing to release.
#include "vandrel.h"      // the per-program hooks
#include "bx_time.h"      // startTime, getTimeInterval
#include "frame_pace.h"   // frameShows: a frame is shown when it reaches the screen

// The system's GL library exports the 4.1 entry points; nothing to load.
void PrepareVandrel() {}

// No logo when none is scheduled: the overlay unit gets texture 0.
const char *FallbackLogoFile() { return nullptr; }

// Demo time 0 is the end of loading; the music opens after (main).
void StartShow()
{
    startTime();
    resetFramePace();
}

// The clock's time when this frame reaches the screen, never before the last frame's. The
// pace is taken on a steady clock in the demo clock's own seconds (a clock run faster for
// testing paces in its own seconds): the reading with the moves of its origin taken out, the
// steps the sound makes it take (back ones among them) being what the pace must outlast.
double ReadDemoClock()
{
    double reading = getTimeInterval();
    return frameShows(reading, reading + bx_start_time);
}

// The clock holds nothing to release.
void EndShow() {}
