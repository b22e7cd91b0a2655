// malloc_probe.h - see malloc_probe.cpp. Only calls from statically linked objects (the demo
// core, the test) pass through the probe; shared libraries call malloc directly. A test that
// links the probe links with -Wl,--wrap=malloc,--wrap=aligned_alloc,--wrap=mmap.
#pragma once
#include <cstddef>

extern size_t g_mallocLargest;    // largest request seen since it was last reset
extern size_t g_mallocFailSize;   // the next request of exactly this size fails (0: none)
extern int g_mallocFailSkip;      // ... after this many requests of that size have passed
extern size_t g_mallocCalls;      // requests that passed the probe (malloc, new, anonymous mmap)
extern size_t g_mapLargest;       // largest anonymous mapping since it was last reset
