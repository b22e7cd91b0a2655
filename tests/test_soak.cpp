// test_soak.cpp - the whole timeline through the real director, scenes and renderer on a
// headless context (the capture tool's clock): every tenth of a second from 0 to 330 s at a
// small size, in order, as a show would reach it. Under the sanitizers nothing may be
// reported (they end the process); the frames allocate nothing from the demo's own code
// (the malloc probe counts every request that passes it), and the resident memory after
// the last minute is what it was after the first.
#include <gtest/gtest.h>
#include "capture_clock.h"   // setCaptureTime
#include "malloc_probe.h"    // g_mallocCalls
#include "offscreen.h"       // the headless context
#include "timeline.h"        // EMBRYO_END_TIME: the end of the timeline
#include "vandrel.h"         // InitVandrel, PlayVandrel, FreeVandrel
#include "gl.h"              // glFinish
#include <unistd.h>          // sysconf
#include <cstdio>

// calloc and realloc from the demo's objects count as allocations too.
extern "C" void *__real_calloc(size_t count, size_t size);
extern "C" void *__real_realloc(void *block, size_t size);
extern "C" void *__wrap_calloc(size_t count, size_t size)
{
    g_mallocCalls++;
    return __real_calloc(count, size);
}
extern "C" void *__wrap_realloc(void *block, size_t size)
{
    g_mallocCalls++;
    return __real_realloc(block, size);
}

// Resident memory of this process in bytes.
static long residentBytes()
{
    long pages = 0, resident = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = -1;
    fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
}

TEST(Soak, EveryTenthOfASecondOfTheTimeline)
{
    const int width = 320, height = 180;
    ASSERT_TRUE(offscreenCreate(width, height));
    InitVandrel(width, height);

    const int steps = (int)(EMBRYO_END_TIME * 10);   // 0, 0.1, ... 329.9 s
    long afterFirstMinute = 0, afterLastMinute = 0;
    size_t allocations = 0;
    double firstAllocating = -1;
    for (int k = 0; k <= steps; k++) {
        double t = k / 10.0;
        setCaptureTime(t);
        size_t before = g_mallocCalls;
        PlayVandrel();
        glFinish();
        if (g_mallocCalls != before && firstAllocating < 0)
            firstAllocating = t;
        allocations += g_mallocCalls - before;
        if (k == 600)
            afterFirstMinute = residentBytes();
        if (k % 150 == 0)
            printf("t = %5.1f s: %ld kB resident\n", t, residentBytes() / 1024);
    }
    afterLastMinute = residentBytes();
    FreeVandrel();
    offscreenDestroy();

    EXPECT_EQ(allocations, 0u) << "the first frame that allocated: " << firstAllocating << " s";
    ASSERT_GT(afterFirstMinute, 0);
    long growth = afterLastMinute - afterFirstMinute;
    RecordProperty("resident_after_first_minute_kb", (int)(afterFirstMinute / 1024));
    RecordProperty("resident_growth_kb", (int)(growth / 1024));
    printf("resident memory: %ld kB after the first minute, %ld kB at the end\n",
           afterFirstMinute / 1024, afterLastMinute / 1024);
    EXPECT_LE(growth, 4L << 20) << "resident memory grew by " << growth / 1024 << " kB";
}
