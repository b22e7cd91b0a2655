// molscene.cpp (bench) - what the molecule scene costs: the start-up time of loading the three
// PDB files and building their sphere meshes, and the frame time of seconds 60 to 120 at
// 1280x720 through the real two-pass renderer and post-process, on a headless context.
//
//   bench_molscene [--step S] [--png DIR T...]
// --step: seconds of demo time between measured frames (default 0.25, so 240 frames);
// --png:  also writes the frames at the given demo times to DIR/mol_T.png.
// Run it in the run folder (data/ and shaders/ beside it).
#include "bench_util.h"  // start, renderer, frame, timing, percentiles
#include "matrix.h"      // perspectiveMatrix
#include "molscene.h"    // initMolScene, molScene, freeMolScene
#include "offscreen.h"   // read-back, PNG writing
#include "pdb.h"         // loadPDB, generateMesh, freePDB (start-up breakdown)
#include "sky.h"         // drawSky, freeSky

#include <algorithm>     // std::max
#include <cstdio>        // printf, snprintf
#include <cstdlib>       // atof, getloadavg
#include <cstring>       // strcmp
#include <string>
#include <vector>

static const int W = 1280, H = 720;

static float pmatrix[16];

// One frame of the scene at t. Without molecules (skyOnly) it shows what the renderer, the
// post-process and the sky cost alone.
static void frame(Renderer &render, double t, bool skyOnly = false)
{
    benchFrame(render, [&] {
        if (skyOnly) {
            const float eye[3] = {-100, 0, -100}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
            benchSkyFrom(pmatrix, eye, target, up, 3);
        } else {
            molScene(t);
        }
    });
}

int main(int argc, char **argv)
{
    const char *usage = "usage: bench_molscene [--step S] [--png DIR T...]   (from build/run)";
    if (int status = benchUsage(argc, argv, usage); status >= 0)
        return status;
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
            puts(usage);
            return 2;
        }
    }
    if (!(step > 0.001))
        step = 0.25;
    if (!benchStart(W, H))
        return 1;

    // Start-up: each molecule alone, loading and mesh building timed apart.
    const char *files[3] = {"data/2E0Z.pdb", "data/4B03.pdb", "data/4GH4.pdb"};
    for (const char *file : files) {
        PDB pdb = {};
        double t0 = benchNow();
        int rc = loadPDB(&pdb, file);
        double t1 = benchNow();
        generateMesh(&pdb);
        glFinish();
        double t2 = benchNow();
        printf("%s: rc %d, %lu atoms, %u vertices, %u triangles; load %.1f ms, mesh %.1f ms\n", file, rc,
               pdb.atomnum, pdb.vcount / 3, pdb.icount / 3, (t1 - t0) * 1e3, (t2 - t1) * 1e3);
        freePDB(&pdb);
    }

    Renderer render = benchRenderer(W, H);
    double initMs = benchInitScene(pmatrix, initMolScene);
    if (!benchLoaded("bench_molscene"))
        return 1;
    printf("initMolScene: %.1f ms\n", initMs);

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
            FrameTime f = timeFrame([&] { frame(render, 59.5, off == 0); });
            ms.push_back(f.ms);
            cpuMs.push_back(f.cpuMs);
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
        FrameTime f = timeFrame([&] { frame(render, t); });
        for (Stretch &s : stretches)
            if (t > s.from && t < s.to) {
                s.ms.push_back(f.ms);
                s.cpuMs.push_back(f.cpuMs);
                s.mainMs.push_back(f.threadMs);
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
