// greetings.cpp (bench) - bench_greetings: what the greetings tunnel costs at 1280x720 on this
// machine's GL, through the real director (renderer, post-process, every scene of the moment),
// beside the empty two-pass frame measured in the same run. The tunnel carries its arcs from
// frame to frame, so seconds 120 to 195 are played in order at a fixed rate; the frames of
// 120-180 s (the tunnel alone) and 180-195 s (the tunnel leaving, drawn with whatever else
// the director schedules there) are reported apart: wall-clock median, 95th and 99th
// percentile, the median CPU time of the process (all driver threads) and of the drawing
// thread (where llvmpipe shades the vertices).
//
//   bench_greetings [--fps N]      frames per second of demo time played (default 15)
// Run it from the run folder: cd build/run && ../bench_greetings
#include "vandrel.h"         // InitVandrel, PlayVandrel, FreeVandrel
#include "director_frame.h"  // directorFrameAt
#include "bench_util.h"      // start, timing, percentiles
#include "timeline.h"        // the greetings window, ARCS_STOP_TIME
#include <cstdio>            // printf
#include <cstdlib>           // atof, getloadavg
#include <cstring>           // strcmp
#include <vector>            // samples

// One stretch's frames, printed as one line: wall-clock median, 95th and 99th percentile, the
// CPU medians of the process and of the drawing thread.
struct Samples : FrameSamples {
    void print(const char *what) const
    {
        printf("  %-34s %7.2f %7.2f %7.2f %9.2f %9.2f  (%zu frames)\n", what, median(), percentile(ms, 0.95),
               percentile(ms, 0.99), percentile(cpuMs, 0.5), percentile(threadMs, 0.5), ms.size());
    }
};

int main(int argc, char **argv)
{
    const char *usage = "usage: bench_greetings [--fps N]   (from build/run)";
    if (int status = benchUsage(argc, argv, usage); status >= 0)
        return status;
    double fps = 15;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--fps") && i + 1 < argc && atof(argv[i + 1]) >= 1) {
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
    if (!benchLoaded("bench_greetings"))
        return 1;
    printf("InitVandrel (everything the director loads): %.0f ms\n", (benchNow() - start) * 1e3);

    // The empty frame: no scene and no logo, after a few frames of warm-up.
    Samples empty, tunnel, leaving;
    for (int i = 0; i < 5; i++)
        directorFrameAt(400);
    for (int i = 0; i < 120; i++)
        empty.add(directorFrameAt(400));
    // The greetings window in order, from its first frame on the grid; the first second warms
    // up the shaders and brings the arcs ahead of the camera and is left out.
    for (long k = 1; GREETINGS_START_TIME + k / fps < GREETINGS_END_TIME; k++) {
        double t = GREETINGS_START_TIME + k / fps;
        FrameTime f = directorFrameAt(t);
        if (t < GREETINGS_START_TIME + 1)
            continue;
        (t < ARCS_STOP_TIME ? tunnel : leaving).add(f);
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    printf("frame at %dx%d, ms (load average %.1f)   median     p95     p99  CPU median  thread\n", w, h, load[0]);
    empty.print("empty two-pass frame (t = 400)");
    tunnel.print("tunnel, 121-180 s");
    leaving.print("leaving the tunnel, 180-195 s");
    printf("  the tunnel over the empty frame: %+.2f ms wall, %+.2f ms CPU (medians)\n",
           tunnel.median() - empty.median(), percentile(tunnel.cpuMs, 0.5) - percentile(empty.cpuMs, 0.5));
    FreeVandrel();
    offscreenDestroy();
    return 0;
}
