// monoclock.h - the one monotonic clock of the production: the Linux program's demo clock,
// the GLUT program's clock between and beyond sound readings, and the tools' timings.
#pragma once
#include <time.h>   // clock_gettime, CLOCK_MONOTONIC

// Seconds on the monotonic clock (an arbitrary origin, never set back).
inline double monotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}
