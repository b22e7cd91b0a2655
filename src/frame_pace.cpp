// frame_pace.cpp - the frames' pace shared by both programs' clocks (see frame_pace.h).
#include "frame_pace.h"
#include <algorithm>   // std::copy, std::min, std::max, std::nth_element

static const int PACE_FRAMES = 5;        // the frames whose intervals set the pace
static const double MAX_AHEAD = 0.25;    // the most a frame is shown ahead of its reading
static double intervals[PACE_FRAMES];    // the last frames' intervals, the oldest overwritten
// Both bounded, so a demo left playing for weeks (thousands of empty frames a second past the
// timeline's end) never wraps a counter and writes outside the ring.
static int intervalCount = 0;            // intervals in the ring, at most PACE_FRAMES
static int nextSlot = 0;                 // where the next interval goes
static double lastReadAt = 0;            // when the previous frame read the clock
static bool haveRead = false;            // whether there was one
static double ahead = 0;                 // the pace of the last reading
static double lastShown = 0;             // the demo time the frame before showed
static double lastReading = 0;           // the clock reading of the frame before

void resetFramePace()
{
    intervalCount = 0;
    nextSlot = 0;
    haveRead = false;
    ahead = 0;
    lastShown = 0;
    lastReading = 0;
}

void framePaceAfter(long long frames, double interval, double now)
{
    resetFramePace();
    for (int i = 0; i < PACE_FRAMES; i++)
        intervals[i] = interval;
    if (frames <= 0)
        return;
    intervalCount = (int)std::min(frames - 1, (long long)PACE_FRAMES);
    nextSlot = (int)((frames - 1) % PACE_FRAMES);
    haveRead = true;
    lastReadAt = now;
    ahead = std::min(interval, MAX_AHEAD);
}

double recordFramePace(double now)
{
    if (haveRead) {
        intervals[nextSlot] = now - lastReadAt;
        nextSlot = (nextSlot + 1) % PACE_FRAMES;
        intervalCount = std::min(intervalCount + 1, PACE_FRAMES);
    }
    lastReadAt = now;
    haveRead = true;
    int n = intervalCount;
    if (n > 0) {
        double sorted[PACE_FRAMES];
        std::copy(intervals, intervals + n, sorted);
        std::nth_element(sorted, sorted + n / 2, sorted + n);
        ahead = std::min(sorted[n / 2], MAX_AHEAD);
    }
    return ahead;
}

double frameShows(double reading, double now)
{
    double since = haveRead ? now - lastReadAt : 0;
    double leadBefore = lastShown - lastReading;   // how far ahead the frame before was shown
    double shown = reading + recordFramePace(now);
    // A pace that shrinks (slow first frames left behind) would show the frame before's
    // instant again: the lead shrinks at half the speed of time instead, so the picture
    // slows for a few frames rather than stopping. So it does after a reading that stepped
    // back or barely moved (the clock's origin moved to where the sound is), as far as the
    // most a frame is shown ahead allows. A clock that stands still holds it.
    double leadAllowed = reading == lastReading ? leadBefore : MAX_AHEAD;
    shown = std::max(shown, std::min(lastShown + since / 2, reading + leadAllowed));
    lastShown = std::max(lastShown, shown);
    lastReading = reading;
    return lastShown;
}
