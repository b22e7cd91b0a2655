// bx_time.h - the demo clock of the Linux program.
#pragma once

extern double bx_start_time;

void startTime();
double getTimeInterval();
