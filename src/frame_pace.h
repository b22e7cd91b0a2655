// frame_pace.h - how far ahead of its clock reading a frame is shown. A frame reaches the
// screen about one frame interval after the director reads its time, so both programs show
// the instant of that moment: the reading plus the frames' pace.
#pragma once

// Forgets the frames before: the next frame is shown at its reading.
void resetFramePace();

// Records a frame's reading at `now` (seconds on any steady clock) and returns how far
// ahead of it the frame is shown: the median of the last five frame intervals, at most a
// quarter of a second. One stall does not move it; a run of slower or faster frames moves it
// within three frames.
double framePaceAhead(double now);
