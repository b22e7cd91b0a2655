// bx_director.cpp - the Linux program's part of the director: the demo time is the clock of
// bx_time, started when loading has finished; there is no fifth logo and nothing to release.
#include "vandrel.h"   // the per-program hooks
#include "bx_time.h"   // startTime, getTimeInterval

// The system's GL library exports the 4.1 entry points; nothing to load.
void PrepareVandrel() {}

// No logo when none is scheduled: the overlay unit gets texture 0.
const char *FallbackLogoFile() { return nullptr; }

// Demo time 0 is the end of loading.
void StartDemoClock() { startTime(); }

// Seconds since StartDemoClock.
double ReadDemoClock() { return getTimeInterval(); }

// The clock holds nothing to release.
void StopDemoClock() {}
