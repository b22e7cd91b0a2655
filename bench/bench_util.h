// bench_util.h - what the frame benchmarks share: the headless start, the director's
// two-pass renderer with its post-process, one frame drawn through it, the wall-clock and
// CPU time of a call, and percentiles of the samples.
#pragma once
#include "offscreen.h"   // offscreenCreate
#include "renderer.h"    // the two-pass frame
#include "shader.h"      // loadShader, createProgram
#include "matrix.h"      // perspectiveMatrix, lookAt
#include "sky.h"         // initSky, drawSky
#include "timeline.h"    // the shared projection

#include <algorithm>     // std::sort
#include <chrono>        // steady_clock
#include <cstdio>        // printf: usage
#include <cstdlib>       // atof
#include <cstring>       // strcmp
#include <ctime>         // clock_gettime: process and thread CPU time
#include "allocator.h"  // keepFreedMemory, as the programs do
#include "bench_args.h"  // benchUsage: --help
#include "load_watch.h"  // benchLoaded: no figures of a frame without its files
#include <string>        // benchOpenALConfig
#include <vector>

// Wall-clock seconds.
inline double benchNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds used so far by the whole process (all of llvmpipe's threads) or by this thread
// (where llvmpipe shades vertices and runs the geometry stage). On a shared machine these
// say more than the wall clock, which also counts time spent waiting for a core.
inline double benchCpu(clockid_t which = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec ts;
    clock_gettime(which, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Milliseconds of one call: wall clock, CPU of the process, CPU of the calling thread.
struct FrameTime {
    double ms, cpuMs, threadMs;
};

// Times f (which finishes its GL work before it returns).
template <typename F>
FrameTime timeFrame(F f)
{
    double a = benchNow(), c = benchCpu(CLOCK_PROCESS_CPUTIME_ID), m = benchCpu(CLOCK_THREAD_CPUTIME_ID);
    f();
    return {(benchNow() - a) * 1e3, (benchCpu(CLOCK_PROCESS_CPUTIME_ID) - c) * 1e3,
            (benchCpu(CLOCK_THREAD_CPUTIME_ID) - m) * 1e3};
}

// An OpenAL Soft configuration naming this output `driver` ("null", "pulse"), in a fresh
// folder under /tmp; its path, or "" when it cannot be written.
inline std::string benchOpenALConfig(const char *driver)
{
    char dir[] = "/tmp/vandrel-bench-openal-XXXXXX";
    if (!mkdtemp(dir))
        return "";
    std::string path = std::string(dir) + "/" + driver + ".conf";
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        return "";
    fprintf(f, "[general]\ndrivers = %s\n", driver);
    fclose(f);
    return path;
}

// The value at fraction p (0 to 1) of the sorted samples, nearest rank; 0 when there are none.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[(size_t)(p * (double)(v.size() - 1) + 0.5)];
}

// A benchmark's frames: each one's wall-clock time, and the CPU time of the process and of the
// drawing thread (where llvmpipe runs the vertex and geometry stages), in milliseconds.
struct FrameSamples {
    std::vector<double> ms, cpuMs, threadMs;
    void add(const FrameTime &f)
    {
        ms.push_back(f.ms);
        cpuMs.push_back(f.cpuMs);
        threadMs.push_back(f.threadMs);
    }
    double median() const { return percentile(ms, 0.5); }
};

// The command line of a frame benchmark that takes only "--step S" (seconds of demo time
// between measured frames, 0.25 by default); -1 after printing the usage for anything else.
inline double benchStepArgument(int argc, char **argv, const char *usage)
{
    double step = 0.25;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--step") && i + 1 < argc) {
            step = atof(argv[++i]);
        } else {
            puts(usage);
            return -1;
        }
    }
    return step > 0.001 ? step : 0.25;
}

// The demo's allocator settings and a headless w x h context, whose renderer is named on the
// first line of output; false when there is none.
inline bool benchStart(int w, int h)
{
    keepFreedMemory();
    if (!offscreenCreate(w, h))
        return false;
    printf("renderer: %s\n", (const char *)glGetString(GL_RENDERER));
    return true;
}

// The start of a scene benchmark: its "--step S" option, then benchStart. 0 to go on; -1
// after the usage asked for by --help (status 0); otherwise the exit status: 2 for a wrong
// command line, 1 without a context.
inline int benchSceneStart(int argc, char **argv, const char *program, int w, int h, double *step)
{
    std::string usage = std::string("usage: ") + program + " [--step S]   (from build/run)";
    int status = benchUsage(argc, argv, usage.c_str());
    if (status >= 0)
        return status ? status : -1;
    *step = benchStepArgument(argc, argv, usage.c_str());
    if (*step < 0)
        return 2;
    return benchStart(w, h) ? 0 : 1;
}

// The director's renderer with the post-process program, and its GL state.
inline Renderer benchRenderer(int w, int h)
{
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    Renderer render = createRenderer(2, 2, w, h);
    render.screen_shaders[0] = loadShader(GL_VERTEX_SHADER, "shaders/post.vs");
    render.screen_shaders[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/post.fs");
    render.screen_prg = createProgram(2, render.screen_shaders);
    return render;
}

// The shared projection as the director builds it, the sky, then the scene's initialiser;
// returns the milliseconds the scene's initialiser took (its GL work finished).
inline double benchInitScene(float *pmatrix, void (*initScene)(float *))
{
    perspectiveMatrix(pmatrix, FIELD_OF_VIEW, PICTURE_ASPECT, NEAR_PLANE, FAR_PLANE);
    initSky();
    double t0 = benchNow();
    initScene(pmatrix);
    glFinish();
    return (benchNow() - t0) * 1e3;
}

// One frame as the director draws it (no overlay logo): draw() fills the first stage; the
// frame is finished before this returns, so the clock around it counts the GPU work too.
template <typename Draw>
void benchFrame(Renderer &render, Draw draw)
{
    static const char *const names[3] = {"color1", "color2", "depth"};
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    renderFirstStage(render);
    draw();
    renderSecondStage(render, names);
    glActiveTexture(GL_TEXTURE0 + render.colorbuffernum + 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUniform1i(glGetUniformLocation(render.screen_prg, "text"), render.colorbuffernum + 1);
    drawQuad(render);
    glFinish();
}

// The night sky alone, as a scene with this camera would draw it: the floor a scene's
// frame time is set beside.
inline void benchSkyFrom(const float *pmatrix, const float *eye, const float *target, const float *up, float size)
{
    float camera[16];
    lookAt(camera, eye, target, up);
    drawSky(pmatrix, camera, size);
}
