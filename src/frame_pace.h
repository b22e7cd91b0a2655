// frame_pace.h - the moment a frame shows. A frame reaches the screen about one frame interval
// after the director reads its time, so both programs show the instant of that moment: the
// clock's reading plus the frames' pace, never before the frame before.
#pragma once

// Forgets the frames before: the next frame shows its reading.
void resetFramePace();

// Records a frame's reading at `now` (seconds on any steady clock) and returns how far
// ahead of it the frame is shown: the median of the last five frame intervals, at most a
// quarter of a second. One stall does not move it; a run of slower or faster frames moves it
// within three frames.
double recordFramePace(double now);

// Test seam: the pace as it stands after `frames` frames read `interval` seconds apart, the
// last of them at `now`: a run of weeks without running for weeks.
void framePaceAfter(long long frames, double interval, double now);

// The demo time a frame shows whose clock reads `reading` at `now`: the reading plus
// recordFramePace(now), never before the time the frame before showed, and later than it
// whenever the clock moved: when the pace shrinks or the reading steps back (its origin moved
// to the sound), the lead shrinks at half the speed of time, so the picture slows for a few
// frames instead of showing an instant twice; it holds only for a clock that stands still
// or a step back of more than a quarter of a second.
double frameShows(double reading, double now);
