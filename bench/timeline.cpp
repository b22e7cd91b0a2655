// timeline.cpp (bench) - bench_timeline: every stretch of the timeline as the programs draw it,
// through the real director, scenes, renderer and post-process at 1280x720 on a headless
// context. The demo time walks forward on a fixed grid (the tunnel carries its arcs from frame
// to frame), each frame finished before the clock stops; per stretch it prints the median, 95th
// and 99th percentile of the wall-clock frame time, the 99th over the median, the median over
// the empty frame's (the same sitting's floor), and the median CPU time of the process and of
// the drawing thread (where llvmpipe runs the vertex and geometry stages).
//
//   bench_timeline [--step S] [--from A] [--to B] [--each]
// --step: seconds of demo time between frames (default 0.1); --from/--to: only the stretches
// that lie within A to B seconds (default the whole timeline); --each: also every timed
// frame on a line of its own (demo time, milliseconds, drawing thread's CPU milliseconds),
// to find the frames behind a high 99th percentile. Run it in the run folder.
#include "vandrel.h"         // InitVandrel, PlayVandrel, FreeVandrel
#include "director_frame.h"  // directorFrameAt: the director's frames
#include "bench_util.h"      // start, timing, percentiles

#include <cstdio>            // printf
#include <cstdlib>           // atof, getloadavg
#include <cstring>           // strcmp
#include <vector>

static const int W = 1280, H = 720;

// One row of the table: a stretch of demo time (open at both ends) and its samples.
struct Stretch {
    const char *name;
    double from, to;
    FrameSamples frames;
};

// The timeline's stretches: the ant's shots, the molecules' own and shared stretches, the
// tunnel, the fractal, the atom and the embryo's two halves.
static Stretch stretches[] = {
    {"ant, maker logo 0-7.4", -1, 7.4, {}},
    {"ant, title 7.4-15.1", 7.4, 15.1, {}},
    {"ant, credits 15.1-22.43", 15.1, 22.43, {}},
    {"ant, event logo 22.43-30.52", 22.43, 30.52, {}},
    {"ant, descent 30.52-38", 30.52, 38, {}},
    {"ant, orbit 38-45.5", 38, 45.5, {}},
    {"ant, zoom 45.5-52.86", 45.5, 52.86, {}},
    {"ant, close-in 52.86-60", 52.86, 60, {}},
    {"cage 60-78.5", 60, 78.5, {}},
    {"cage to dengue 78.5-81.5", 78.5, 81.5, {}},
    {"dengue 81.5-98.5", 81.5, 98.5, {}},
    {"dengue to capsid 98.5-101.5", 98.5, 101.5, {}},
    {"capsid 101.5-120", 101.5, 120, {}},
    {"tunnel 120-180", 120, 180, {}},
    {"tunnel and wall 180-195", 180, 195, {}},
    {"wall 195-197", 195, 197, {}},
    {"shaft 197-255", 197, 255, {}},
    {"atom 255-285", 255, 285, {}},
    {"embryo, orbit 285-315", 285, 315, {}},
    {"embryo, at rest 315-330", 315, 330, {}},
};

// One line of the table.
static void printRow(const char *name, const FrameSamples &f, double emptyMs)
{
    double median = f.median(), p99 = percentile(f.ms, 0.99);
    printf("  %-30s %5zu %7.1f %7.1f %7.1f %6.2f %6.2f %8.1f %7.1f\n", name, f.ms.size(), median,
           percentile(f.ms, 0.95), p99, median > 0 ? p99 / median : 0.0, emptyMs > 0 ? median / emptyMs : 0.0,
           percentile(f.cpuMs, 0.5), percentile(f.threadMs, 0.5));
}

// The empty frame (no scene, no logo): 60 frames at 400 s.
static void emptyFrames(FrameSamples &empty)
{
    for (int i = 0; i < 60; i++)
        empty.add(directorFrameAt(400));
}

int main(int argc, char **argv)
{
    const char *usage = "usage: bench_timeline [--step S] [--from A] [--to B] [--each]   (from build/run)";
    if (int status = benchUsage(argc, argv, usage); status >= 0)
        return status;
    double step = 0.1, from = -1, to = 331;
    bool each = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--step") && i + 1 < argc) {
            step = atof(argv[++i]);
        } else if (!strcmp(argv[i], "--from") && i + 1 < argc) {
            from = atof(argv[++i]);
        } else if (!strcmp(argv[i], "--to") && i + 1 < argc) {
            to = atof(argv[++i]);
        } else if (!strcmp(argv[i], "--each")) {
            each = true;
        } else {
            puts(usage);
            return 2;
        }
    }
    if (!(step > 0.001))
        step = 0.1;
    if (!benchStart(W, H))
        return 1;
    double start = benchNow();
    InitVandrel(W, H);
    if (!benchLoaded("bench_timeline"))
        return 1;
    printf("InitVandrel with every scene and the warm-up: %.0f ms\n", (benchNow() - start) * 1e3);

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    double loadBefore = load[0];
    FrameSamples empty;
    emptyFrames(empty);

    // The tunnel's arcs are carried from frame to frame: every frame of the walk is drawn, in
    // order, also those of stretches left out of the table.
    double first = from;
    for (const Stretch &s : stretches)
        if (s.to > from && s.from < first)
            first = s.from;
    for (double t = step / 2; t < to && t < 330; t += step) {
        bool wanted = false;
        for (const Stretch &s : stretches)
            wanted |= s.from >= from && s.to <= to && t > s.from && t < s.to;
        if (!wanted && (t < first || !(t > 120 && t < 195)))
            continue;
        FrameTime f = directorFrameAt(t);
        if (each && wanted)
            printf("frame %8.3f s %8.1f ms %8.1f ms\n", t, f.ms, f.threadMs);
        for (Stretch &s : stretches)
            if (s.from >= from && s.to <= to && t > s.from && t < s.to)
                s.frames.add(f);
    }
    emptyFrames(empty);
    getloadavg(load, 3);

    double emptyMedian = empty.median();
    printf("frame at %dx%d, one frame every %.3f s of demo time (load average %.1f before, %.1f after)\n", W, H, step,
           loadBefore, load[0]);
    printf("  %-30s %5s %7s %7s %7s %6s %6s %8s %7s\n", "stretch", "frames", "median", "p95", "p99", "p99/md",
           "/empty", "CPU md", "thread");
    printRow("empty frame (400 s, no logo)", empty, emptyMedian);
    for (const Stretch &s : stretches)
        if (!s.frames.ms.empty())
            printRow(s.name, s.frames, emptyMedian);

    FreeVandrel();
    offscreenDestroy();
    return 0;
}
