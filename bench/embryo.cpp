// embryo.cpp (bench) - what the closing scene costs: the start-up time of its meshes, image and
// programs, and the frame time of seconds 285 to 330 at 1280x720 through the real two-pass
// renderer and post-process, beside a frame of the sky alone from the same cameras, measured
// in the same run.
//
//   bench_embryo [--step S]     (seconds of demo time between measured frames, default 0.25)
// Run it in the run folder (data/ and shaders/ beside it).
#include "bench_util.h"  // start, renderer, frame, timing, percentiles
#include "embryo.h"      // initEmbryoScene, embryoScene, freeEmbryoScene
#include "matrix.h"      // lookAt
#include "sky.h"         // drawSky, freeSky

#include <cmath>         // sin, cos
#include <cstdio>        // printf
#include <cstdlib>       // getloadavg
#include <vector>

static const int W = 1280, H = 720;
static float pmatrix[16];

// The sky alone, from the camera the scene has at t.
static void skyOnly(double t)
{
    const float eye[3] = {(float)(30 * sin(t)), 0, (float)(30 * cos(t))}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    benchSkyFrom(pmatrix, eye, target, up, 1);
}

int main(int argc, char **argv)
{
    double step;
    if (int status = benchSceneStart(argc, argv, "bench_embryo", W, H, &step))
        return status < 0 ? 0 : status;

    Renderer render = benchRenderer(W, H);
    double initMs = benchInitScene(pmatrix, initEmbryoScene);
    if (!benchLoaded("bench_embryo"))
        return 1;
    printf("initEmbryoScene: %.1f ms (embryo %u triangles, earth %u triangles)\n", initMs,
           embryo ? embryo->icount / 3 : 0, earth ? earth->icount / 3 : 0);

    // Warm-up, then the scene and the sky alone interleaved, so both see the same machine.
    for (int i = 0; i < 3; i++)
        benchFrame(render, [&] { embryoScene(300); });
    std::vector<double> scene, sceneCpu, sceneMain, sky, skyCpu;
    for (double t = 285 + step / 2; t < 330; t += step) {
        FrameTime f = timeFrame([&] { benchFrame(render, [&] { embryoScene(t); }); });
        scene.push_back(f.ms);
        sceneCpu.push_back(f.cpuMs);
        sceneMain.push_back(f.threadMs);
        FrameTime s = timeFrame([&] { benchFrame(render, [&] { skyOnly(t); }); });
        sky.push_back(s.ms);
        skyCpu.push_back(s.cpuMs);
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    printf("frame time at %dx%d, ms: wall median / 95th / 99th / max | CPU of the process median / 95th\n"
           "(load average %.1f while measuring, %zu frames each)\n", W, H, load[0], scene.size());
    printf("  %-28s %6.1f %6.1f %6.1f %6.1f | %6.1f %6.1f\n", "sky only, through both passes", percentile(sky, 0.5),
           percentile(sky, 0.95), percentile(sky, 0.99), percentile(sky, 1.0), percentile(skyCpu, 0.5),
           percentile(skyCpu, 0.95));
    printf("  %-28s %6.1f %6.1f %6.1f %6.1f | %6.1f %6.1f\n", "embryo and earth, 285-330", percentile(scene, 0.5),
           percentile(scene, 0.95), percentile(scene, 0.99), percentile(scene, 1.0), percentile(sceneCpu, 0.5),
           percentile(sceneCpu, 0.95));
    printf("  embryo and earth over the sky: %.1f ms median (drawing thread's CPU median %.1f ms)\n",
           percentile(scene, 0.5) - percentile(sky, 0.5), percentile(sceneMain, 0.5));

    freeEmbryoScene();
    freeSky();
    freeRenderer(render);
    offscreenDestroy();
    return 0;
}
