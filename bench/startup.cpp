// startup.cpp - bench_startup: the real program (`vandrel_swaps`: the real main, director,
// scenes and music, the dialog answered, every frame timestamped) under the X server and
// sound server of the environment (run it under scripts/with-services). Prints the start-up
// from process start to the first presented frame (the dialog excluded: it is answered at
// once), the demo time the first frame shows, and for each scene its first frame beside its
// median frame (a frame's time: from the swap before it to its own swap).
// Run it from the run folder: cd build/run && ../../scripts/with-services ../bench_startup [SECONDS [WxH]]
// (332 s by default, to reach every scene; 1280x720 by default).
#include "x11_harness.h"   // Child, harnessNow
#include "swap_report.h"   // readSwapReport
#include "bench_util.h"    // percentile
#include "timeline.h"      // the scenes' windows
#include <cstdio>
#include <cstdlib>
#include <string>

// A stretch of the timeline that starts with a cut: its name and its window.
struct Stretch { const char *name; double from, to; };
static const Stretch stretches[] = {
    {"ant (first frame of the demo)", 0, ANT_END_TIME},
    {"molecules", MOLECULES_START_TIME, MOLECULES_END_TIME},
    {"tunnel", GREETINGS_START_TIME, ARCS_STOP_TIME},
    {"tunnel and fractal wall", FRACTAL_START_TIME, GREETINGS_END_TIME},
    {"fractal shaft", DROP_TIME, FRACTAL_END_TIME},
    {"atom", ATOM_START_TIME, ATOM_END_TIME},
    {"embryo", EMBRYO_START_TIME, EMBRYO_END_TIME},
};

// Process start to the first presented frame of one short run, in ms; -1 if it failed.
static double startUp(const std::string &size)
{
    Child program;
    double spawned = harnessNow();
    if (!program.start({VANDREL_SWAPS}, {"VANDREL_SIZE=" + size, "VANDREL_UNTIL=0.2"}) || program.finish(60) != 0)
        return -1;
    SwapReport r = readSwapReport(program.output());
    return r.swapped.empty() ? -1 : (r.swapped[0] - spawned) * 1e3;
}

int main(int argc, char **argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : EMBRYO_END_TIME + 2;
    std::string size = argc > 2 ? argv[2] : "1280x720";
    // The first start after the services came up pays for more than the program's own work
    // (the sound server still settling, files not yet cached): a few short runs first.
    std::vector<double> starts;
    for (int i = 0; i < 5; i++)
        starts.push_back(startUp(size));
    printf("start-up of five short runs, process start to first presented frame, ms:");
    for (double ms : starts)
        printf(" %.0f", ms);
    printf("\n");
    Child program;
    double spawned = harnessNow();
    if (!program.start({VANDREL_SWAPS}, {"VANDREL_SIZE=" + size, "VANDREL_UNTIL=" + std::to_string(seconds)})) {
        puts("bench_startup: cannot start vandrel_swaps");
        return 1;
    }
    int status = program.finish(seconds + 120);
    std::string output = program.output();
    SwapReport r = readSwapReport(output);
    if (status != 0 || r.demoTimes.empty()) {
        printf("bench_startup: the program failed (status %d):\n%s", status, output.c_str());
        return 1;
    }
    printf("vandrel at %s, sound through the environment's ALSA default\n", size.c_str());
    printf("  start-up, process start to first presented frame: %7.0f ms\n", (r.swapped[0] - spawned) * 1e3);
    printf("    of which loading, to demo time 0:               %7.0f ms\n", (r.clockStart - spawned) * 1e3);
    printf("  first presented frame shows demo time:            %7.1f ms\n", r.demoTimes[0] * 1e3);
    printf("  and reaches the screen at demo time:              %7.1f ms\n", (r.swapped[0] - r.clockStart) * 1e3);
    printf("  frames %zu; lines about underruns: %s\n", r.demoTimes.size(),
           output.find("update error") != std::string::npos || output.find("Recover") != std::string::npos ? "yes" : "none");

    printf("  %-30s %9s %12s %10s %6s\n", "stretch", "cut at s", "first ms", "median ms", "ratio");
    for (const Stretch &s : stretches) {
        std::vector<double> times;
        double first = -1;
        for (size_t i = 1; i < r.demoTimes.size(); i++) {
            double t = r.demoTimes[i];
            if (!(t > s.from && t < s.to) && !(s.from == 0 && t >= 0 && t < s.to))
                continue;
            double ms = (r.swapped[i] - r.swapped[i - 1]) * 1e3;
            if (first < 0)
                first = ms;
            times.push_back(ms);
        }
        if (s.from == 0)   // the demo's first frame: from demo time 0 to its swap
            first = (r.swapped[0] - r.clockStart) * 1e3;
        if (times.empty())
            continue;
        double median = percentile(times, 0.5);
        printf("  %-30s %9.2f %12.1f %10.1f %6.2f\n", s.name, s.from, first, median, first / median);
    }
    return 0;
}
