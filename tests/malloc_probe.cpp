// malloc_probe.cpp - wrappers around malloc and aligned_alloc for tests linked with
// -Wl,--wrap=malloc,--wrap=aligned_alloc: they record the largest request from the demo's own
// objects and count every request, and malloc can refuse one request of a chosen size (the
// first, or one after a few of that size have passed), so out-of-memory paths and allocation
// sizes can be checked.
#include "malloc_probe.h"

extern "C" void *__real_malloc(size_t size);
extern "C" void *__real_aligned_alloc(size_t alignment, size_t size);

size_t g_mallocLargest = 0;
size_t g_mallocFailSize = 0;
int g_mallocFailSkip = 0;
size_t g_mallocCalls = 0;

extern "C" void *__wrap_malloc(size_t size)
{
    if (g_mallocFailSize != 0 && size == g_mallocFailSize && g_mallocFailSkip-- <= 0) {
        g_mallocFailSize = 0;
        g_mallocFailSkip = 0;
        return nullptr;
    }
    g_mallocCalls++;
    if (size > g_mallocLargest)
        g_mallocLargest = size;
    return __real_malloc(size);
}

extern "C" void *__wrap_aligned_alloc(size_t alignment, size_t size)
{
    g_mallocCalls++;
    if (size > g_mallocLargest)
        g_mallocLargest = size;
    return __real_aligned_alloc(alignment, size);
}
