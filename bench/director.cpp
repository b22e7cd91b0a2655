// director.cpp - bench_director: what the director's own frame costs at 1280x720 on this
// machine's GL, with empty stand-ins for the scenes (so only the director, the renderer, the
// post-process pass and, where asked, the night-sky dome are measured). Figures in ms per
// frame (median, 95th and 99th percentile over 120 frames, glFinish after each), and the median
// CPU time of the process per frame (all driver threads: steadier on a busy machine). The same
// frames once more with a pass-through post-process program show what the finish costs.
// Run it from the run folder: cd build/run && ../bench_director
#include "vandrel.h"         // InitVandrel, PlayVandrel, render
#include "capture_clock.h"   // setCaptureTime
#include "offscreen.h"       // headless context
#include "shader.h"          // createShader, createProgram
#include "sky.h"             // drawSky
#include "matrix.h"          // lookAt
#include <malloc.h>          // mallopt
#include <algorithm>         // std::sort
#include <chrono>            // steady_clock
#include <cstdio>            // printf
#include <ctime>             // clock_gettime: process CPU time
#include <vector>            // samples

// Scene stand-ins: the ant window draws the dome (when asked) from a camera looking up at
// the galactic centre; everything else draws nothing.
static float *projection = nullptr;
static bool withSky = false;
void initAntScene(float *p) { projection = p; }
void antScene(double)
{
    if (!withSky)
        return;
    const float eye[3] = {0, 0, 0}, target[3] = {0.37f, 0.92f, 0.16f}, up[3] = {0, 0, 1};
    float camera[16];
    lookAt(camera, eye, target, up);
    drawSky(projection, camera, 1);
}
void freeAntScene() {}
void initMolScene(float *) {}
void molScene(double) {}
void freeMolScene() {}

// CPU time of the whole process (all of the driver's threads), in ms.
static double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall-clock and CPU times of frames at demo time t, in ms, each sorted.
static void frames(double t, int count, std::vector<double> &wall, std::vector<double> &cpu)
{
    wall.clear();
    cpu.clear();
    for (int i = 0; i < count + 5; i++) {
        setCaptureTime(t);
        auto start = std::chrono::steady_clock::now();
        double cpuStart = cpuMs();
        PlayVandrel();
        glFinish();
        double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (i >= 5) {                    // the first frames compile and warm up
            wall.push_back(took);
            cpu.push_back(cpuMs() - cpuStart);
        }
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
}

static void report(const char *what, double t, bool sky)
{
    withSky = sky;
    std::vector<double> wall, cpu;
    frames(t, 120, wall, cpu);
    auto at = [](const std::vector<double> &v, double q) { return v[(size_t)(q * (v.size() - 1))]; };
    printf("  %-40s %7.2f %7.2f %7.2f %9.2f\n", what, at(wall, 0.5), at(wall, 0.95), at(wall, 0.99), at(cpu, 0.5));
}

int main()
{
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    const int w = 1280, h = 720;
    if (!offscreenCreate(w, h))
        return 1;
    auto start = std::chrono::steady_clock::now();
    InitVandrel(w, h);
    printf("InitVandrel (renderer, post-process, logos, sky; scenes stubbed): %.0f ms\n",
           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());

    printf("frame at %dx%d, ms                         median     p95     p99  CPU median\n", w, h);
    for (int pass = 0; pass < 2; pass++) {
        report("empty scene, no logo (t = 400)", 400, false);
        report("empty scene, logo (t = 3)", 3, false);
        report("night-sky dome, no logo (t = 31)", 31, true);
        report("night-sky dome, logo (t = 3)", 3, true);
        if (pass == 1)
            break;
        // The same frames with a pass-through post-process: the difference is the finish.
        GLuint stages[2] = {
            createShader(GL_VERTEX_SHADER, "#version 410 core\nlayout(location = 0) in vec2 c;\n"
                                           "void main() { gl_Position = vec4(c, 0.0, 1.0); }\n"),
            createShader(GL_FRAGMENT_SHADER, "#version 410 core\nuniform sampler2D color1;\nout vec4 f;\n"
                                             "void main() { f = texelFetch(color1, ivec2(gl_FragCoord.xy), 0); }\n")};
        render.screen_prg = createProgram(2, stages);
        printf("with a pass-through post-process (texelFetch of color1 only):\n");
    }
    FreeVandrel();
    offscreenDestroy();
    return 0;
}
