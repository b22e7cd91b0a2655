// test_soak.cpp - the whole timeline through the real director, scenes and renderer on a
// headless context (the capture tool's clock) at a small size, in order, as a show would
// reach it: four frames a second and every cut in the plain build (every tenth of a second in
// the long run), two frames a second and every cut under the sanitizers, where nothing may be
// reported (they end the process). The frames allocate nothing from the demo's own code (the
// malloc probe counts every request that passes it: malloc, calloc, realloc, aligned_alloc,
// operator new, anonymous mmap) and make no GL object (buffer, vertex array, texture,
// framebuffer, query, sampler, fence, shader, program: the driver's memory for them escapes
// the probe); in the plain build the resident memory after the last minute is what it was
// after the first.
#include <gtest/gtest.h>
#include "capture_clock.h"   // setCaptureTime
#include "malloc_probe.h"    // g_mallocCalls
#include "offscreen.h"       // the headless context
#include "timeline.h"        // EMBRYO_END_TIME: the end of the timeline
#include "vandrel.h"         // InitVandrel, PlayVandrel, FreeVandrel
#include "gl.h"              // glFinish
#include "allocator.h"       // keepFreedMemory, as the programs do
#include <unistd.h>          // sysconf
#include <algorithm>         // sort, unique
#include <cstdio>
#include <vector>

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

// GL objects made by the demo's objects, through -Wl,--wrap (tests/director.cmake).
static size_t glObjectsMade = 0;
#define COUNT_GL_GEN(name)                                               \
    extern "C" void __real_##name(GLsizei n, GLuint *names);            \
    extern "C" void __wrap_##name(GLsizei n, GLuint *names)             \
    {                                                                    \
        glObjectsMade++;                                                 \
        __real_##name(n, names);                                         \
    }
COUNT_GL_GEN(glGenBuffers)
COUNT_GL_GEN(glGenVertexArrays)
COUNT_GL_GEN(glGenTextures)
COUNT_GL_GEN(glGenFramebuffers)
COUNT_GL_GEN(glGenRenderbuffers)
COUNT_GL_GEN(glGenQueries)
COUNT_GL_GEN(glGenSamplers)
COUNT_GL_GEN(glGenTransformFeedbacks)
COUNT_GL_GEN(glGenProgramPipelines)
extern "C" GLsync __real_glFenceSync(GLenum condition, GLbitfield flags);
extern "C" GLsync __wrap_glFenceSync(GLenum condition, GLbitfield flags)
{
    glObjectsMade++;
    return __real_glFenceSync(condition, flags);
}
extern "C" GLuint __real_glCreateShader(GLenum type);
extern "C" GLuint __wrap_glCreateShader(GLenum type)
{
    glObjectsMade++;
    return __real_glCreateShader(type);
}
extern "C" GLuint __real_glCreateProgram();
extern "C" GLuint __wrap_glCreateProgram()
{
    glObjectsMade++;
    return __real_glCreateProgram();
}
extern "C" GLuint __real_glCreateShaderProgramv(GLenum type, GLsizei count, const GLchar *const *strings);
extern "C" GLuint __wrap_glCreateShaderProgramv(GLenum type, GLsizei count, const GLchar *const *strings)
{
    glObjectsMade++;
    return __real_glCreateShaderProgramv(type, count, strings);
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

// Instants from 0 to 330 s, `perSecond` a second, and with `cuts` each cut of the timeline
// and the sixtieth of a second before it; in order, as a show reaches them.
static std::vector<double> timelineInstants(int perSecond, bool cuts)
{
    std::vector<double> times;
    const int steps = (int)(EMBRYO_END_TIME * perSecond);
    for (int k = 0; k < steps; k++)
        times.push_back((double)k / perSecond);
    if (cuts) {
        for (double cut : {TITLE_LOGO_TIME, CREDITS_LOGO_TIME, EVENT_LOGO_TIME, LOGOS_END_TIME, ANT_END_TIME,
                           MOLECULES_END_TIME, ARCS_STOP_TIME, GREETINGS_END_TIME, DROP_TIME, SHAFT_TOP_TIME,
                           FRACTAL_END_TIME, ATOM_END_TIME, EMBRYO_STOP_TIME}) {
            times.push_back(cut - 1.0 / 60);
            times.push_back(cut);
        }
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
    }
    return times;
}

// Plays the given instants; returns the allocations and GL objects the frames made and the
// resident memory after the first minute and at the end.
struct Pass {
    size_t allocations = 0, glObjects = 0;
    double firstAllocating = -1, firstMaking = -1;
    long afterFirstMinute = 0, atEnd = 0;
};
static Pass play(const std::vector<double> &times)
{
    Pass p;
    bool pastFirstMinute = false;
    for (double t : times) {
        setCaptureTime(t);
        size_t before = g_mallocCalls, objectsBefore = glObjectsMade;
        PlayVandrel();
        glFinish();
        if (g_mallocCalls != before && p.firstAllocating < 0)
            p.firstAllocating = t;
        if (glObjectsMade != objectsBefore && p.firstMaking < 0)
            p.firstMaking = t;
        p.allocations += g_mallocCalls - before;
        p.glObjects += glObjectsMade - objectsBefore;
        if (t >= 60 && !pastFirstMinute) {
            p.afterFirstMinute = residentBytes();
            pastFirstMinute = true;
        }
    }
    p.atEnd = residentBytes();
    return p;
}

#ifndef __SANITIZE_ADDRESS__
// The timeline at `perSecond` frames a second (with every cut and the frame before it when
// `cuts`), then again at one frame a second: no frame allocates; the driver's scratch memory
// grows while each scene shows its heaviest frames for the first time (the molecules' first
// half minute adds about 12 MB), and once every scene has been seen, the resident memory
// after the last minute is what it was after the first. The allocator keeps freed memory as
// the program's main tells it to, so the resident size is the high-water mark, not the frame
// of the moment.
static void soakWithResidentMemory(int perSecond, bool cuts)
{
    const int width = 320, height = 180;
    keepFreedMemory();
    ASSERT_TRUE(offscreenCreate(width, height));
    InitVandrel(width, height);
    Pass first = play(timelineInstants(perSecond, cuts));
    Pass again = play(timelineInstants(1, false));
    FreeVandrel();
    offscreenDestroy();

    EXPECT_EQ(first.allocations, 0u) << "the first frame that allocated: " << first.firstAllocating << " s";
    EXPECT_EQ(again.allocations, 0u) << "the first frame that allocated: " << again.firstAllocating << " s";
    EXPECT_EQ(first.glObjects, 0u) << "the first frame that made a GL object: " << first.firstMaking << " s";
    EXPECT_EQ(again.glObjects, 0u) << "the first frame that made a GL object: " << again.firstMaking << " s";
    ASSERT_GT(again.afterFirstMinute, 0);
    long growth = again.atEnd - again.afterFirstMinute;
    printf("resident memory: %ld kB after the first pass, %ld kB after the second's first minute, "
           "%ld kB at its end\n", first.atEnd / 1024, again.afterFirstMinute / 1024, again.atEnd / 1024);
    ::testing::Test::RecordProperty("resident_growth_kb", (int)(growth / 1024));
    EXPECT_LE(growth, 1L << 20) << "resident memory grew by " << growth / 1024 << " kB";
}

// The test command's run: four frames a second and every cut.
TEST(Soak, FourFramesASecondAndEveryCut) { soakWithResidentMemory(4, true); }

// scripts/test --long: every tenth of a second.
TEST(Soak, EveryTenthOfASecondOfTheTimeline) { soakWithResidentMemory(10, false); }
#else
// Under AddressSanitizer and UBSan: two frames a second and every cut with the frame before
// it, so each scene starts, runs and ends under the sanitizers' eyes, and no frame allocates
// or makes a GL object.
// Resident memory is the plain build's to judge: AddressSanitizer's quarantine (256 MB) keeps
// freed memory away from reuse, so the resident size swings by hundreds of megabytes
// whatever the program does.
TEST(Soak, TwoFramesASecondAndEveryCutUnderTheSanitizers)
{
    const int width = 320, height = 180;
    keepFreedMemory();
    ASSERT_TRUE(offscreenCreate(width, height));
    InitVandrel(width, height);
    Pass pass = play(timelineInstants(2, true));
    FreeVandrel();
    offscreenDestroy();
    EXPECT_EQ(pass.allocations, 0u) << "the first frame that allocated: " << pass.firstAllocating << " s";
    EXPECT_EQ(pass.glObjects, 0u) << "the first frame that made a GL object: " << pass.firstMaking << " s";
}
#endif
