// fractal.cpp (bench) - bench_fractal: what the fractal scene costs at 1280x720 on this machine's
// GL, through the director's real two-pass renderer and post-process, on a headless context.
//
// The wall (185 s, 100 copies, 548,400 triangles) and the shaft (230 s, 120 copies, 658,080
// triangles) are timed frame by frame, alternating with the same frames drawn by a minimal
// program of this benchmark: the same vertex array and index buffer, the same matrices and the
// same number of draws (the scene draws them, with its program swapped for the minimal one),
// one transform in the vertex stage and one constant colour per output. The difference is what
// our shaders cost. Then the director's whole frame at 185 s, where the greetings tunnel and
// the wall share the picture, and at 230 s.
//
// Run it from the run folder: cd build/run && ../bench_fractal [frames]
#include "bench_util.h"      // start, frame, timing, percentiles
#include "capture_clock.h"   // setCaptureTime: the director's clock
#include "fractal.h"         // fractalScene, fracprg, initFractalScene
#include "shader.h"          // createShader, createProgram
#include "vandrel.h"         // InitVandrel, PlayVandrel, FreeVandrel, render

#include <cstdio>            // printf
#include <cstdlib>           // atoi, getloadavg
#include <vector>

// The floor: position through the three matrices, a constant colour, black glow.
static const char *const MINIMAL_VS =
    "#version 410 core\n"
    "layout(location = 0) in vec3 vertex;\n"
    "uniform mat4 pmatrix;\nuniform mat4 camera;\nuniform mat4 model;\n"
    "void main() { gl_Position = pmatrix * (camera * (model * vec4(vertex, 1.0))); }\n";
static const char *const MINIMAL_FS =
    "#version 410 core\n"
    "layout(location = 0) out vec4 colour;\nlayout(location = 1) out vec4 glow;\n"
    "void main() { colour = vec4(0.6, 0.6, 0.6, 1.0); glow = vec4(0.0, 0.0, 0.0, 1.0); }\n";

struct Samples {
    std::vector<double> ms, cpuMs, threadMs;
    void add(const FrameTime &f)
    {
        ms.push_back(f.ms);
        cpuMs.push_back(f.cpuMs);
        threadMs.push_back(f.threadMs);
    }
    void print(const char *what) const
    {
        printf("  %-44s %7.1f %7.1f %7.1f | %7.1f %7.1f\n", what, percentile(ms, 0.5), percentile(ms, 0.95),
               percentile(ms, 0.99), percentile(cpuMs, 0.5), percentile(threadMs, 0.5));
    }
};

int main(int argc, char **argv)
{
    int frames = argc > 1 ? atoi(argv[1]) : 40;
    if (frames < 5)
        frames = 40;
    const int w = 1280, h = 720;
    if (!benchStart(w, h))
        return 1;
    double start = benchNow();
    InitVandrel(w, h);
    printf("InitVandrel with every scene entered so far: %.0f ms\n", (benchNow() - start) * 1e3);
    if (!fracprg) {
        puts("bench_fractal: no fractal program (see above)");
        return 1;
    }
    // The fractal's own start-up, once more on its own.
    freeFractalScene();
    start = benchNow();
    initFractalScene(pmatrix);
    glFinish();
    printf("initFractalScene: %.1f ms (%u cubes, %u vertices, %u triangles)\n", (benchNow() - start) * 1e3,
           ic / 36, vc / 3, ic / 3);

    GLuint stages[2] = {createShader(GL_VERTEX_SHADER, MINIMAL_VS), createShader(GL_FRAGMENT_SHADER, MINIMAL_FS)};
    GLuint minimal = createProgram(2, stages);
    GLuint ours = fracprg;

    printf("frame at %dx%d, ms                                median     p95     p99 |  CPU med  thread med\n", w, h);
    double ratio[2] = {0, 0};
    const double times[2] = {185, 230};
    const char *names[2][2] = {{"wall, 185 s, frac shaders", "wall, 185 s, minimal program"},
                               {"shaft, 230 s, frac shaders", "shaft, 230 s, minimal program"}};
    for (int view = 0; view < 2; view++) {
        Samples s[2];
        double t = times[view];
        for (int i = 0; i < frames + 3; i++)
            for (int which = 0; which < 2; which++) {
                fracprg = which ? minimal : ours;
                FrameTime f = timeFrame([&] { benchFrame(render, [&] { fractalScene(t); }); });
                if (i >= 3)     // the first frames compile and warm up
                    s[which].add(f);
            }
        fracprg = ours;
        s[0].print(names[view][0]);
        s[1].print(names[view][1]);
        ratio[view] = percentile(s[0].ms, 0.5) / percentile(s[1].ms, 0.5);
    }
    printf("ours / minimal, medians: wall %.2fx, shaft %.2fx\n", ratio[0], ratio[1]);

    // The director's whole frame: every scene of the moment, the post-process, no logo.
    for (double t : {185.0, 230.0}) {
        Samples s;
        for (int i = 0; i < frames + 3; i++) {
            setCaptureTime(t);
            FrameTime f = timeFrame([] {
                PlayVandrel();
                glFinish();
            });
            if (i >= 3)
                s.add(f);
        }
        s.print(t < 195 ? "director at 185 s (all scenes of that moment)" : "director at 230 s (the shaft)");
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    printf("load average %.1f while measuring; %d frames each\n", load[0], frames);

    FreeVandrel();
    offscreenDestroy();
    return 0;
}
