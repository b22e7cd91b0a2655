// bx_time.h - the demo clock of the Linux program.
#pragma once

extern double bx_start_time;

void startTime();
void placeStartTime(double instant);   // demo time 0 at this monotonic instant (the clock that follows the sound moves it)
double getTimeInterval();
