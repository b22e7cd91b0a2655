// molscene.cpp (bench) - what the molecule scene costs: the start-up time of loading the three
// PDB files and building their sphere meshes, and the frame time of seconds 60 to 120 at
// 1280x720 through the real two-pass renderer and post-process, on a headless context.
//
//   bench_molscene [--step S] [--png DIR T...]
// --step: seconds of demo time between measured frames (default 0.25, so 240 frames);
// --png:  also writes the frames at the given demo times to DIR/mol_T.png.
// Run it in the run folder (data/ and shaders/ beside it).
#include "matrix.h"      // perspectiveMatrix
#include "molscene.h"    // initMolScene, molScene, freeMolScene
#include "offscreen.h"   // headless context, read-back, PNG writing
#include "pdb.h"         // loadPDB, generateMesh, freePDB (start-up breakdown)
#include "renderer.h"    // the two-pass frame
#include "shader.h"      // loadShader, createProgram
#include "sky.h"         // initSky, freeSky

#include <algorithm>     // std::sort
#include <chrono>        // steady_clock
#include <cstdio>        // printf, snprintf
#include <cstdlib>       // atof
#include <cstring>       // strcmp
#include <ctime>         // clock_gettime
#include <malloc.h>      // mallopt, as the demo's main does
#include <string>
#include <vector>

static const int W = 1280, H = 720;

static double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds used so far by the whole process (all of llvmpipe's threads) or by this thread
// (where llvmpipe shades vertices and runs the geometry stage). On a shared machine these
// say more than the wall clock, which also counts time spent waiting for a core.
static double cpu(clockid_t which)
{
    timespec ts;
    clock_gettime(which, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static float pmatrix[16];

// One frame as the director draws it, finished before the clock stops. Without molecules
// (skyOnly) it shows what the renderer, the post-process and the sky cost alone.
static void frame(Renderer &render, double t, bool skyOnly = false)
{
    static const char *const names[3] = {"color1", "color2", "depth"};
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    renderFirstStage(render);
    if (skyOnly) {
        const float eye[3] = {-100, 0, -100}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
        float camera[16];
        lookAt(camera, eye, target, up);
        drawSky(pmatrix, camera, 3);
    } else {
        molScene(t);
    }
    renderSecondStage(render, names);
    glActiveTexture(GL_TEXTURE0 + render.colorbuffernum + 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUniform1i(glGetUniformLocation(render.screen_prg, "text"), render.colorbuffernum + 1);
    drawQuad(render);
    glFinish();
}

static double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = (size_t)(p * (double)(v.size() - 1) + 0.5);
    return v[i];
}

int main(int argc, char **argv)
{
    double step = 0.25;
    std::string pngDir;
    std::vector<double> pngTimes;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--step") && i + 1 < argc) {
            step = atof(argv[++i]);
        } else if (!strcmp(argv[i], "--png") && i + 1 < argc) {
            pngDir = argv[++i];
            while (i + 1 < argc && argv[i + 1][0] != '-')
                pngTimes.push_back(atof(argv[++i]));
        } else {
            printf("usage: bench_molscene [--step S] [--png DIR T...]\n");
            return 2;
        }
    }
    if (!(step > 0.001))
        step = 0.25;
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    if (!offscreenCreate(W, H))
        return 1;
    printf("renderer: %s\n", (const char *)glGetString(GL_RENDERER));

    // Start-up: each molecule alone, loading and mesh building timed apart.
    const char *files[3] = {"data/2E0Z.pdb", "data/4B03.pdb", "data/4GH4.pdb"};
    for (const char *file : files) {
        PDB pdb = {};
        double t0 = now();
        int rc = loadPDB(&pdb, file);
        double t1 = now();
        generateMesh(&pdb);
        glFinish();
        double t2 = now();
        printf("%s: rc %d, %lu atoms, %u vertices, %u triangles; load %.1f ms, mesh %.1f ms\n", file, rc,
               pdb.atomnum, pdb.vcount / 3, pdb.icount / 3, (t1 - t0) * 1e3, (t2 - t1) * 1e3);
        freePDB(&pdb);
    }

    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    Renderer render = createRenderer(2, 2, W, H);
    render.screen_shaders[0] = loadShader(GL_VERTEX_SHADER, "shaders/post.vs");
    render.screen_shaders[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/post.fs");
    render.screen_prg = createProgram(2, render.screen_shaders);
    perspectiveMatrix(pmatrix, 35, 1.7777f, 0.1f, 1500);
    initSky();
    double t0 = now();
    initMolScene(pmatrix);
    glFinish();
    printf("initMolScene: %.1f ms\n", (now() - t0) * 1e3);

    // The frames asked for, and a contact sheet of them at half size, three to a row.
    const int cols = 3, rows = ((int)pngTimes.size() + cols - 1) / cols;
    std::vector<uint8_t> sheet((size_t)(W / 2) * cols * (H / 2) * std::max(rows, 1) * 4, 0);
    for (size_t i = 3; i < sheet.size(); i += 4)
        sheet[i] = 255;   // empty cells opaque black
    for (size_t n = 0; n < pngTimes.size(); n++) {
        frame(render, pngTimes[n]);
        std::vector<uint8_t> rgba = offscreenReadPixels(W, H);
        char path[512];
        snprintf(path, sizeof path, "%s/mol_%.1f.png", pngDir.c_str(), pngTimes[n]);
        if (!offscreenWritePNG(path, rgba, W, H))
            printf("cannot write %s\n", path);
        int ox = (int)(n % cols) * (W / 2), oy = (int)(n / cols) * (H / 2);
        for (int y = 0; y < H / 2; y++)
            for (int x = 0; x < W / 2; x++)
                for (int ch = 0; ch < 4; ch++) {
                    int sum = 0;
                    for (int k = 0; k < 4; k++)
                        sum += rgba[((size_t)(2 * y + k / 2) * W + 2 * x + k % 2) * 4 + ch];
                    sheet[((size_t)(oy + y) * (W / 2) * cols + ox + x) * 4 + ch] = (uint8_t)(sum / 4);
                }
    }
    if (!pngTimes.empty()) {
        std::string path = pngDir + "/mol_sheet.png";
        if (!offscreenWritePNG(path.c_str(), sheet, (W / 2) * cols, (H / 2) * rows))
            printf("cannot write %s\n", path.c_str());
    }

    // Warm-up, then every step through the minute; stretches reported apart.
    frame(render, 61);
    frame(render, 61);
    // The floor: the sky alone, and a frame in which no molecule is on (all three still go
    // through the vertex and geometry stages).
    for (int off = 0; off < 2; off++) {
        std::vector<double> ms, cpuMs;
        for (int i = 0; i < 9; i++) {
            double a = now(), c = cpu(CLOCK_PROCESS_CPUTIME_ID);
            frame(render, 59.5, off == 0);
            ms.push_back((now() - a) * 1e3);
            cpuMs.push_back((cpu(CLOCK_PROCESS_CPUTIME_ID) - c) * 1e3);
        }
        printf("%-36s wall median %6.1f ms, CPU median %6.1f ms\n",
               off == 0 ? "sky only, through both passes:" : "no molecule on (t = 59.5):", percentile(ms, 0.5),
               percentile(cpuMs, 0.5));
    }
    struct Stretch {
        const char *name;
        double from, to;
        std::vector<double> ms, cpuMs, mainMs;
    } stretches[] = {{"all 60-120", 60, 120, {}, {}, {}},     {"cage 60-78.5", 60, 78.5, {}, {}, {}},
                     {"cage->dengue 78.5-81.5", 78.5, 81.5, {}, {}, {}}, {"dengue 81.5-98.5", 81.5, 98.5, {}, {}, {}},
                     {"dengue->capsid 98.5-101.5", 98.5, 101.5, {}, {}, {}}, {"capsid 101.5-120", 101.5, 120, {}, {}, {}}};
    for (double t = 60 + step / 2; t < 120; t += step) {
        double a = now(), c = cpu(CLOCK_PROCESS_CPUTIME_ID), m = cpu(CLOCK_THREAD_CPUTIME_ID);
        frame(render, t);
        double ms = (now() - a) * 1e3;
        double cpuMs = (cpu(CLOCK_PROCESS_CPUTIME_ID) - c) * 1e3, mainMs = (cpu(CLOCK_THREAD_CPUTIME_ID) - m) * 1e3;
        for (Stretch &s : stretches)
            if (t > s.from && t < s.to) {
                s.ms.push_back(ms);
                s.cpuMs.push_back(cpuMs);
                s.mainMs.push_back(mainMs);
            }
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    printf("frame time at %dx%d, ms: wall median / 95th / 99th / max; CPU of the process median / 95th;\n"
           "CPU of the drawing thread median (load average %.1f while measuring)\n", W, H, load[0]);
    for (Stretch &s : stretches)
        printf("  %-26s %6.1f %6.1f %6.1f %6.1f | %6.1f %6.1f | %6.1f  (%zu frames)\n", s.name, percentile(s.ms, 0.5),
               percentile(s.ms, 0.95), percentile(s.ms, 0.99), percentile(s.ms, 1.0), percentile(s.cpuMs, 0.5),
               percentile(s.cpuMs, 0.95), percentile(s.mainMs, 0.5), s.ms.size());

    freeMolScene();
    freeSky();
    freeRenderer(render);
    offscreenDestroy();
    return 0;
}
