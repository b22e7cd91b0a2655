// malloc_probe.cpp - a wrapper around malloc for tests linked with -Wl,--wrap=malloc: it
// records the largest request from the demo's own objects and can refuse one request of a
// chosen size, so out-of-memory paths and allocation sizes can be checked.
#include "malloc_probe.h"

extern "C" void *__real_malloc(size_t size);

size_t g_mallocLargest = 0;
size_t g_mallocFailSize = 0;

extern "C" void *__wrap_malloc(size_t size)
{
    if (g_mallocFailSize != 0 && size == g_mallocFailSize) {
        g_mallocFailSize = 0;
        return nullptr;
    }
    if (size > g_mallocLargest)
        g_mallocLargest = size;
    return __real_malloc(size);
}
