// director.cpp - bench_director: what the director's own frame costs at 1280x720 on this
// machine's GL, with empty stand-ins for the scenes (so only the director, the renderer, the
// post-process pass and, where asked, the night-sky dome are measured). Figures in ms per
// frame (median, 95th and 99th percentile over 120 frames, glFinish after each), and the median
// CPU time of the process per frame (all driver threads: steadier on a busy machine). The same
// frames once more with a pass-through post-process program show what the finish costs.
// Run it from the run folder: cd build/run && ../bench_director
#include "vandrel.h"         // InitVandrel, PlayVandrel, render
#include "capture_clock.h"   // setCaptureTime
#include "bench_util.h"      // start, timing, percentiles
#include "shader.h"          // createShader, createProgram
#include "sky.h"             // drawSky
#include "matrix.h"          // lookAt
#include <cstdio>            // printf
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
void initGreetings(float *) {}
void greetingsScene(double) {}
void freeGreetings() {}
void initFractalScene(float *) {}
void fractalScene(double) {}
void freeFractalScene() {}
void initAtomScene(float *) {}
void atomScene(double) {}
void freeAtomScene() {}

// Wall-clock and CPU times of 120 frames at demo time t, after five that compile and warm
// up, with the sky in the ant window or not: one line of figures.
static void report(const char *what, double t, bool sky)
{
    withSky = sky;
    std::vector<double> wall, cpu;
    for (int i = 0; i < 120 + 5; i++) {
        setCaptureTime(t);
        FrameTime f = timeFrame([] {
            PlayVandrel();
            glFinish();
        });
        if (i >= 5) {
            wall.push_back(f.ms);
            cpu.push_back(f.cpuMs);
        }
    }
    printf("  %-40s %7.2f %7.2f %7.2f %9.2f\n", what, percentile(wall, 0.5), percentile(wall, 0.95),
           percentile(wall, 0.99), percentile(cpu, 0.5));
}

int main(int argc, char **argv)
{
    if (int status = benchUsage(argc, argv, "usage: bench_director   (no arguments; from build/run)", false); status >= 0)
        return status;
    const int w = 1280, h = 720;
    if (!benchStart(w, h))
        return 1;
    double start = benchNow();
    InitVandrel(w, h);
    if (!benchLoaded("bench_director"))
        return 1;
    printf("InitVandrel (renderer, post-process, logos, sky; scenes stubbed): %.0f ms\n", (benchNow() - start) * 1e3);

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
