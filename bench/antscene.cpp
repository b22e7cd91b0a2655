// antscene.cpp (bench) - what the ant scene costs: the start-up time of its meshes, textures
// and program, and the frame time of seconds 0 to 60 at 1280x720 through the real two-pass
// renderer and post-process, on a headless context, shot by shot; also the CPU time per frame
// (the calling thread and llvmpipe's rasteriser threads together).
//
//   bench_antscene [--step S]
// --step: seconds of demo time between measured frames (default 0.25, so 240 frames).
// Run it in the run folder (data/ and shaders/ beside it).
#include "antscene.h"    // initAntScene, antScene, freeAntScene
#include "bench_util.h"  // start, renderer, frame, timing, percentiles
#include "matrix.h"      // perspectiveMatrix
#include "mesh3d.h"      // loadOBJ, freeMesh3D (start-up breakdown)
#include "sky.h"         // drawSky, freeSky
#include "texture.h"     // loadPNGTexture (start-up breakdown)

#include <cstdio>        // printf
#include <vector>

static const int W = 1280, H = 720;

// One frame of the scene at t. With skyOnly the first stage holds only the night sky seen by
// the scene's camera: the floor that the scene's own meshes add to.
static void frame(Renderer &render, double t, float *pmatrix = nullptr, bool skyOnly = false)
{
    benchFrame(render, [&] {
        if (skyOnly) {
            float eye[3], fov;
            const float target[3] = {0.0769f, 4.863f, 16.9051f}, up[3] = {0, 0, 1};
            antCameraAt(t, eye, &fov);
            benchSkyFrom(pmatrix, eye, target, up, 1);
        } else {
            antScene(t);
        }
    });
}

int main(int argc, char **argv)
{
    double step;
    if (int status = benchSceneStart(argc, argv, "bench_antscene", W, H, &step))
        return status < 0 ? 0 : status;

    // Start-up, loader by loader.
    const char *meshes[3] = {"data/ant.obj", "data/plant.obj", "data/ground.obj"};
    for (const char *file : meshes) {
        double t0 = benchNow();
        Mesh3D *mesh = loadOBJ(file);
        glFinish();
        printf("%s: %u triangles, load %.1f ms\n", file, mesh ? mesh->icount / 3 : 0, (benchNow() - t0) * 1e3);
        if (mesh)
            freeMesh3D(mesh);
    }
    const char *images[3] = {"data/texture/hangya_textura.png", "data/texture/foldkep.png",
                             "data/texture/fu_textura.png"};
    for (const char *file : images) {
        double t0 = benchNow();
        GLuint texture = loadPNGTexture(file);
        glFinish();
        printf("%s: load %.1f ms\n", file, (benchNow() - t0) * 1e3);
        glDeleteTextures(1, &texture);
    }

    Renderer render = benchRenderer(W, H);
    float pmatrix[16];
    double initMs = benchInitScene(pmatrix, initAntScene);
    if (!benchLoaded("bench_antscene"))
        return 1;
    printf("initAntScene (meshes, program, textures with mipmaps): %.1f ms\n", initMs);

    // Warm-up (the first frames compile the shaders' code), then the floor, then every step
    // of the minute.
    frame(render, 1);
    frame(render, 1);
    frame(render, 1, pmatrix, true);
    std::vector<double> floorMs, floorCpu;
    for (int i = 0; i < 9; i++) {
        FrameTime f = timeFrame([&] { frame(render, 1, pmatrix, true); });
        floorMs.push_back(f.ms);
        floorCpu.push_back(f.cpuMs);
    }
    printf("floor (sky and post-process only, t = 1): median %.1f ms, cpu %.1f ms\n", percentile(floorMs, 0.5),
           percentile(floorCpu, 0.5));
    struct Shot {
        const char *name;
        double from, to;
        std::vector<double> ms, cpu;
    } shots[] = {{"all 0-60", -1, 60, {}, {}},        {"cut 1: 0-7.4", -1, 7.4, {}, {}},
                 {"cut 2: 7.4-15.1", 7.4, 15.1, {}, {}}, {"cut 3: 15.1-22.43", 15.1, 22.43, {}, {}},
                 {"cut 4: 22.43-30.52", 22.43, 30.52, {}, {}}, {"descent 30.52-38", 30.52, 38, {}, {}},
                 {"orbit 38-45.5", 38, 45.5, {}, {}},    {"zoom 45.5-52.86", 45.5, 52.86, {}, {}},
                 {"close-in 52.86-60", 52.86, 60, {}, {}}};
    for (double t = step / 2; t < 60; t += step) {
        FrameTime f = timeFrame([&] { frame(render, t); });
        for (Shot &s : shots)
            if (t > s.from && t < s.to) {
                s.ms.push_back(f.ms);
                s.cpu.push_back(f.cpuMs);
            }
    }
    printf("frame time at %dx%d, ms (median / 95th / 99th percentile / max; CPU median; frames):\n", W, H);
    for (Shot &s : shots)
        printf("  %-20s %6.1f %6.1f %6.1f %6.1f  cpu %6.1f  %zu\n", s.name, percentile(s.ms, 0.5),
               percentile(s.ms, 0.95), percentile(s.ms, 0.99), percentile(s.ms, 1.0), percentile(s.cpu, 0.5),
               s.ms.size());

    freeAntScene();
    freeSky();
    freeRenderer(render);
    offscreenDestroy();
    return 0;
}
