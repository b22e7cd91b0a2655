// atomscene.cpp (bench) - what the atom scene costs: frame time of seconds 255 to 285 at
// 1280x720 through the real two-pass renderer and post-process on a headless context, set
// beside frames that draw only the night sky from the same camera in the same run, so the
// difference is what the nucleus and the light points cost.
//
//   bench_atomscene [--step S]
// --step: seconds of demo time between measured frames (default 0.25, so 120 frames).
// Run it in the run folder (data/ and shaders/ beside it).
#include "bench_util.h"   // start, renderer, frame, timing, percentiles, --step, sky alone
#include "atomscene.h"    // initAtomScene, atomScene, atomCameraAt, freeAtomScene
#include "matrix.h"       // perspectiveMatrix
#include "sky.h"          // initSky, freeSky

#include <cstdio>         // printf
#include <cstdlib>        // getloadavg
#include <vector>

static const int W = 1280, H = 720;
static float pmatrix[16];

// One frame at t: the whole scene, or the sky alone from the scene's camera.
static void frame(Renderer &render, double t, bool skyOnly)
{
    benchFrame(render, [&] {
        if (skyOnly) {
            float eye[3];
            const float target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
            atomCameraAt(t, eye);
            benchSkyFrom(pmatrix, eye, target, up, 1);
        } else {
            atomScene(t);
        }
    });
}

int main(int argc, char **argv)
{
    double step;
    if (int status = benchSceneStart(argc, argv, "bench_atomscene", W, H, &step))
        return status < 0 ? 0 : status;

    Renderer render = benchRenderer(W, H);
    double initMs = benchInitScene(pmatrix, initAtomScene);
    if (!benchLoaded("bench_atomscene"))
        return 1;
    printf("initAtomScene: %.1f ms; nucleus %u vertices, %u triangles\n", initMs,
           nucleus ? nucleus->icount : 0, nucleus ? nucleus->icount / 3 : 0);

    // Warm-up, then the section step by step, each time as the scene and as the sky alone,
    // interleaved so that both see the same load on the machine.
    for (int i = 0; i < 3; i++) {
        frame(render, 256, false);
        frame(render, 256, true);
    }
    std::vector<double> scene, sceneCpu, sceneMain, sky, skyCpu, extra;
    for (double t = 255 + step / 2; t < 285; t += step) {
        FrameTime a = timeFrame([&] { frame(render, t, false); });
        FrameTime b = timeFrame([&] { frame(render, t, true); });
        scene.push_back(a.ms);
        sceneCpu.push_back(a.cpuMs);
        sceneMain.push_back(a.threadMs);
        sky.push_back(b.ms);
        skyCpu.push_back(b.cpuMs);
        extra.push_back(a.ms - b.ms);
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    printf("frame time at %dx%d, ms: wall median / 95th / 99th / max; CPU of the process median; CPU of the\n"
           "drawing thread median (load average %.1f while measuring, %zu frames each)\n", W, H, load[0], scene.size());
    printf("  %-22s %6.1f %6.1f %6.1f %6.1f | %6.1f | %6.1f\n", "atom scene 255-285", percentile(scene, 0.5),
           percentile(scene, 0.95), percentile(scene, 0.99), percentile(scene, 1.0), percentile(sceneCpu, 0.5),
           percentile(sceneMain, 0.5));
    printf("  %-22s %6.1f %6.1f %6.1f %6.1f | %6.1f |\n", "sky only, same camera", percentile(sky, 0.5),
           percentile(sky, 0.95), percentile(sky, 0.99), percentile(sky, 1.0), percentile(skyCpu, 0.5));
    printf("  nucleus and points over the sky, frame by frame: median %.1f ms, 95th %.1f ms (target: at most 15)\n",
           percentile(extra, 0.5), percentile(extra, 0.95));

    freeAtomScene();
    freeSky();
    freeRenderer(render);
    offscreenDestroy();
    return 0;
}
