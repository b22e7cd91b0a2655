// antscene.cpp (bench) - what the ant scene costs: the start-up time of its meshes, textures
// and program, and the frame time of seconds 0 to 60 at 1280x720 through the real two-pass
// renderer and post-process, on a headless context, shot by shot; also the CPU time per frame
// (the calling thread and llvmpipe's rasteriser threads together).
//
//   bench_antscene [--step S]
// --step: seconds of demo time between measured frames (default 0.25, so 240 frames).
// Run it in the run folder (data/ and shaders/ beside it).
#include "antscene.h"    // initAntScene, antScene, freeAntScene
#include "matrix.h"      // perspectiveMatrix
#include "mesh3d.h"      // loadOBJ, freeMesh3D (start-up breakdown)
#include "offscreen.h"   // headless context
#include "renderer.h"    // the two-pass frame
#include "shader.h"      // loadShader, createProgram
#include "sky.h"         // initSky, freeSky
#include "texture.h"     // loadPNGTexture (start-up breakdown)

#include <algorithm>     // std::sort
#include <chrono>        // steady_clock
#include <cstdio>        // printf
#include <cstdlib>       // atof
#include <cstring>       // strcmp
#include <ctime>         // clock_gettime: process CPU time
#include <malloc.h>      // mallopt, as the demo's main does
#include <vector>

static const int W = 1280, H = 720;

static double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static double cpuNow()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// One frame as the director draws it (no overlay logo), finished before the clock stops.
// With skyOnly the first stage holds only the night sky seen by the scene's camera: the
// floor that the scene's own meshes add to.
static void frame(Renderer &render, double t, float *pmatrix = nullptr, bool skyOnly = false)
{
    static const char *const names[3] = {"color1", "color2", "depth"};
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    renderFirstStage(render);
    if (skyOnly) {
        float eye[3], fov, camera[16];
        const float target[3] = {0.0769f, 4.863f, 16.9051f}, up[3] = {0, 0, 1};
        antCameraAt(t, eye, &fov);
        lookAt(camera, eye, target, up);
        drawSky(pmatrix, camera, 1);
    } else {
        antScene(t);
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
    return v[(size_t)(p * (double)(v.size() - 1) + 0.5)];
}

int main(int argc, char **argv)
{
    double step = 0.25;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--step") && i + 1 < argc) {
            step = atof(argv[++i]);
        } else {
            printf("usage: bench_antscene [--step S]\n");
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

    // Start-up, loader by loader.
    const char *meshes[3] = {"data/ant.obj", "data/plant.obj", "data/ground.obj"};
    for (const char *file : meshes) {
        double t0 = now();
        Mesh3D *mesh = loadOBJ(file);
        glFinish();
        printf("%s: %u triangles, load %.1f ms\n", file, mesh ? mesh->icount / 3 : 0, (now() - t0) * 1e3);
        if (mesh)
            freeMesh3D(mesh);
    }
    const char *images[3] = {"data/texture/hangya_textura.png", "data/texture/foldkep.png",
                             "data/texture/fu_textura.png"};
    for (const char *file : images) {
        double t0 = now();
        GLuint texture = loadPNGTexture(file);
        glFinish();
        printf("%s: load %.1f ms\n", file, (now() - t0) * 1e3);
        glDeleteTextures(1, &texture);
    }

    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    Renderer render = createRenderer(2, 2, W, H);
    render.screen_shaders[0] = loadShader(GL_VERTEX_SHADER, "shaders/post.vs");
    render.screen_shaders[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/post.fs");
    render.screen_prg = createProgram(2, render.screen_shaders);
    float pmatrix[16];
    perspectiveMatrix(pmatrix, 35, 1.7777f, 0.1f, 1500);
    initSky();
    double t0 = now();
    initAntScene(pmatrix);
    glFinish();
    printf("initAntScene (meshes, program, textures with mipmaps): %.1f ms\n", (now() - t0) * 1e3);

    // Warm-up (the first frames compile the shaders' code), then the floor, then every step
    // of the minute.
    frame(render, 1);
    frame(render, 1);
    frame(render, 1, pmatrix, true);
    std::vector<double> floorMs, floorCpu;
    for (int i = 0; i < 9; i++) {
        double a = now(), c = cpuNow();
        frame(render, 1, pmatrix, true);
        floorMs.push_back((now() - a) * 1e3);
        floorCpu.push_back((cpuNow() - c) * 1e3);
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
        double a = now(), c = cpuNow();
        frame(render, t);
        double ms = (now() - a) * 1e3, cpu = (cpuNow() - c) * 1e3;
        for (Shot &s : shots)
            if (t > s.from && t < s.to) {
                s.ms.push_back(ms);
                s.cpu.push_back(cpu);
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
