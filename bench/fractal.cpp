// fractal.cpp (bench) - bench_fractal: what the fractal scene costs at 1280x720 on this machine's
// GL, through the director's real two-pass renderer and post-process, on a headless context.
//
// The floor the scene's draws allow is a minimal program of this benchmark: the same vertex
// array and index buffer, the same matrices and the same number of draws (the scene draws
// them, with its program swapped for the minimal one), one transform in the vertex stage and
// one constant colour per output. It is measured twice: unculled (every triangle reaches the
// rasteriser) and culled (fixed-function back-face culling). The scene's own culling is taken
// out of the unculled floor by a wrapped glEnable.
//
// First the empty two-pass frame, which every figure is set beside. Then the scene alone at
// 185 s (the wall, 100 copies, 548,400 triangles) and 230 s (the shaft, 120 copies, 658,080
// triangles), our shaders and both floors alternating frame by frame. Then the director's
// whole frame over the fractal's stretches, played at a fixed rate of demo time (the greetings
// tunnel is flown from 120 s first, untimed, so its arcs stand where they should), our frame
// and the culled floor's alternating at every instant: leaving the tunnel over the wall
// (180-195 s), the wall alone (195-197 s), the shaft (197-255 s).
//
//   bench_fractal [--frames N] [--fps F]   N frames per single view (default 40); F frames a
//                                          second of demo time over the stretches (default 4)
// Run it from the run folder: cd build/run && ../bench_fractal
#include "bench_util.h"      // start, frame, timing, percentiles
#include "director_frame.h"  // directorFrameAt: the director's frames
#include "fractal.h"         // fractalScene, fracprg, initFractalScene
#include "shader.h"          // createShader, createProgram
#include "timeline.h"        // the fractal's stretches
#include "vandrel.h"         // InitVandrel, PlayVandrel, FreeVandrel, render

#include <cstdio>            // printf
#include <cstdlib>           // atoi, atof, getloadavg
#include <cstring>           // strcmp
#include <vector>

// The floors' culling, whatever the scene does: the unculled floor keeps the scene from
// enabling it (glEnable of GL_CULL_FACE does nothing), the culled floor has it on exactly while
// the minimal program is current (so the other scenes and the post-process are drawn as ever).
static bool keepCullingOff = false, cullFloor = false;
static GLuint floorProgram = 0;

extern "C" {
void __real_glEnable(GLenum cap);
void __wrap_glEnable(GLenum cap)
{
    if (keepCullingOff && cap == GL_CULL_FACE)
        return;
    __real_glEnable(cap);
}
void __real_glUseProgram(GLuint prg);
void __wrap_glUseProgram(GLuint prg)
{
    __real_glUseProgram(prg);
    if (cullFloor && prg == floorProgram)
        __real_glEnable(GL_CULL_FACE);
    else if (cullFloor)
        glDisable(GL_CULL_FACE);
}
}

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

// What draws the fractal in a timed frame: our program, or the minimal one unculled or culled.
enum Variant { OURS, FLOOR_UNCULLED, FLOOR_CULLED, VARIANTS };
static GLuint programs[VARIANTS];

// Makes the scene draw with the variant's program and culling.
static void choose(Variant v)
{
    fracprg = programs[v];
    keepCullingOff = v == FLOOR_UNCULLED;
    cullFloor = v == FLOOR_CULLED;
}

// The scene alone as the variant draws it; culling is off again afterwards.
static void drawScene(Variant v, double t)
{
    choose(v);
    fractalScene(t);
    glDisable(GL_CULL_FACE);
}

// One figure's frames, printed as one line: wall-clock median, 95th and 99th percentile, the
// median beside the empty frame's, the CPU medians of the process and of the drawing thread.
struct Samples : FrameSamples {
    void print(const char *what, double empty) const
    {
        printf("  %-46s %7.1f %7.1f %7.1f %6.2fx | %7.1f %7.1f  (%zu)\n", what, median(), percentile(ms, 0.95),
               percentile(ms, 0.99), empty > 0 ? median() / empty : 0.0, percentile(cpuMs, 0.5),
               percentile(threadMs, 0.5), ms.size());
    }
};

int main(int argc, char **argv)
{
    const char *usage = "usage: bench_fractal [--frames N (5 or more)] [--fps F (0.5 or more)]   (from build/run)";
    if (int status = benchUsage(argc, argv, usage); status >= 0)
        return status;
    int frames = 40;
    double fps = 4;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--frames") && i + 1 < argc && atoi(argv[i + 1]) >= 5) {
            frames = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--fps") && i + 1 < argc && atof(argv[i + 1]) >= 0.5) {
            fps = atof(argv[++i]);
        } else {
            puts(usage);
            return 2;
        }
    }
    const int w = 1280, h = 720;
    if (!benchStart(w, h))
        return 1;
    double start = benchNow();
    InitVandrel(w, h);
    if (!benchLoaded("bench_fractal"))
        return 1;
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
    programs[OURS] = fracprg;
    programs[FLOOR_UNCULLED] = programs[FLOOR_CULLED] = floorProgram = createProgram(2, stages);

    // The empty two-pass frame: the director with no scene and no logo.
    Samples empty;
    for (int i = 0; i < frames + 3; i++) {
        FrameTime f = directorFrameAt(400);
        if (i >= 3)
            empty.add(f);
    }
    printf("frame at %dx%d, ms                                median     p95     p99  x empty |  CPU med thread med\n",
           w, h);
    empty.print("empty two-pass frame (director at 400 s)", empty.median());

    // The scene alone, each view's three variants alternating frame by frame.
    const char *const variantNames[VARIANTS] = {"our shaders", "floor unculled (as before)", "floor culled"};
    const double times[2] = {185, 230};
    const char *const viewNames[2] = {"wall, 185 s", "shaft, 230 s"};
    double ratios[2][VARIANTS] = {};
    for (int view = 0; view < 2; view++) {
        Samples s[VARIANTS];
        double t = times[view];
        for (int i = 0; i < frames + 3; i++)
            for (int v = 0; v < VARIANTS; v++) {
                FrameTime f = timeFrame([&] { benchFrame(render, [&] { drawScene((Variant)v, t); }); });
                if (i >= 3)     // the first frames compile and warm up
                    s[v].add(f);
            }
        for (int v = 0; v < VARIANTS; v++) {
            char what[96];
            snprintf(what, sizeof what, "%s, %s", viewNames[view], variantNames[v]);
            s[v].print(what, empty.median());
            ratios[view][v] = s[OURS].median() / s[v].median();
        }
    }
    choose(OURS);
    printf("ours / floor unculled, medians: wall %.2fx, shaft %.2fx\n", ratios[0][FLOOR_UNCULLED],
           ratios[1][FLOOR_UNCULLED]);
    printf("ours / floor culled, medians:   wall %.2fx, shaft %.2fx\n", ratios[0][FLOOR_CULLED], ratios[1][FLOOR_CULLED]);

    // The director over the stretches. The tunnel renews its arcs frame by frame until 180 s:
    // fly it there first (a frame every second keeps every arc in step).
    for (double t = GREETINGS_START_TIME + 0.5; t < FRACTAL_START_TIME; t += 1)
        directorFrameAt(t);
    struct Stretch {
        const char *name;
        double from, to;
        Samples s[2];
    } stretches[3] = {
        {"leaving the tunnel over the wall, 180-195 s", FRACTAL_START_TIME, GREETINGS_END_TIME, {}},
        {"the wall alone, 195-197 s", GREETINGS_END_TIME, DROP_TIME, {}},
        {"the shaft, 197-255 s", DROP_TIME, FRACTAL_END_TIME, {}},
    };
    for (Stretch &st : stretches)
        for (long k = 1; st.from + k / fps < st.to; k++) {
            double t = st.from + k / fps;
            choose(OURS);
            st.s[0].add(directorFrameAt(t));
            choose(FLOOR_CULLED);
            st.s[1].add(directorFrameAt(t));
        }
    choose(OURS);
    printf("the director's frame over the stretches, %.1f frames a second of demo time:\n", fps);
    for (const Stretch &st : stretches) {
        if (st.s[0].ms.empty())
            continue;       // a rate too low for a frame inside it
        st.s[0].print(st.name, empty.median());
        st.s[1].print("  the same with the floor culled", empty.median());
        printf("  %-46s %.2fx the culled floor; p99 %.2fx its median\n", "", st.s[0].median() / st.s[1].median(),
               percentile(st.s[0].ms, 0.99) / st.s[0].median());
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    printf("load average %.1f while measuring; %d frames each view\n", load[0], frames);

    FreeVandrel();
    offscreenDestroy();
    return 0;
}
