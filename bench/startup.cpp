// startup.cpp - bench_startup: how long the programs take to start.
//
// By default: `vandrel_glut 1280 720` from process start to its first buffer swap (marked by
// bench/firstswap.c, preloaded), with the page faults, CPU time and peak resident memory of
// the process until then; two starts that are not counted, then the median of ten warm
// starts. Given programs (`bench_startup OLD/vandrel_glut NEW/vandrel_glut`), it starts them
// in turn, each in the folder it sits in, so two builds are compared in one sitting on a
// machine whose load moves. The load average is printed before and after.
//
// `bench_startup --cuts [SECONDS [WxH]]`: the real program (`vandrel_swaps`: the real main,
// director, scenes and music, the dialog answered, every frame timestamped) for SECONDS (332
// by default, to reach every scene) at WxH (1280x720): its start-up, the demo time the first
// frame shows, and for each scene its first frame beside its median frame (a frame's time:
// from the swap before it to its own swap).
//
// Both under the X server and sound server of the environment, from the run folder:
//   cd build/run && ../../scripts/with-services ../bench_startup
#include "x11_harness.h"   // Child, WindowWatch, harnessNow
#include "swap_report.h"   // readSwapReport
#include "bench_util.h"    // percentile
#include "first_frame.h"   // FirstFrame, untilFirstFrame
#include "timeline.h"      // the scenes' windows
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The real program's start-up and the first frame after each cut, over one long run.
static int cutsRun(int argc, char **argv)
{
    double seconds = argc > 0 ? atof(argv[0]) : EMBRYO_END_TIME + 2;
    std::string size = argc > 1 ? argv[1] : "1280x720";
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

// The load average of the last minute, as /proc/loadavg gives it.
static double loadAverage()
{
    double load = -1;
    if (FILE *f = fopen("/proc/loadavg", "r")) {
        if (fscanf(f, "%lf", &load) != 1)
            load = -1;
        fclose(f);
    }
    return load;
}

// One start of `program 1280 720` in the folder it sits in, until its first swap.
static FirstFrame glutStart(const std::string &program)
{
    WindowWatch watch;
    Child child;
    child.folder = program.substr(0, program.rfind('/') + 1);
    double start = benchNow();
    if (!watch.open() || !child.start({program, "1280", "720"}, {"LD_PRELOAD=" FIRSTSWAP}))
        return FirstFrame();
    return untilFirstFrame(child, watch.waitMappedNamed("Vandrel", 60), start);
}

// Warm starts of each program, in turn; the median of each.
static int glutStarts(const std::vector<std::string> &programs)
{
    const int unmeasured = 2, measured = 10;
    printf("load average before: %.2f\n", loadAverage());
    std::vector<std::vector<FirstFrame>> runs(programs.size());
    for (int i = 0; i < unmeasured + measured; i++)
        for (size_t p = 0; p < programs.size(); p++) {
            FirstFrame f = glutStart(programs[p]);
            if (f.at < 0) {
                printf("bench_startup: %s showed no frame\n", programs[p].c_str());
                return 1;
            }
            if (i >= unmeasured)
                runs[p].push_back(f);
        }
    printf("load average after:  %.2f\n", loadAverage());
    for (size_t p = 0; p < programs.size(); p++) {
        std::vector<double> ms, faults, cpu, peak;
        for (const FirstFrame &f : runs[p]) {
            ms.push_back(f.at);
            faults.push_back((double)(f.minorFaults + f.majorFaults));
            cpu.push_back(f.cpu);
            peak.push_back((double)f.peakKb / 1024);
        }
        printf("%s 1280 720, process start to first swap, %d warm starts:\n", programs[p].c_str(), measured);
        printf("  median %.0f ms (%.0f to %.0f); page faults median %.0f; CPU median %.2f s;"
               " peak resident median %.0f MB\n", percentile(ms, 0.5), percentile(ms, 0), percentile(ms, 1),
               percentile(faults, 0.5), percentile(cpu, 0.5), percentile(peak, 0.5));
        printf("  ms:");
        for (double v : ms)
            printf(" %.0f", v);
        printf("\n  page faults:");
        for (double v : faults)
            printf(" %.0f", v);
        printf("\n");
    }
    return 0;
}

int main(int argc, char **argv)
{
    const char *usage = "usage: bench_startup [PROGRAM ...] | --cuts [SECONDS [WxH]]   (from anywhere, under "
                        "scripts/with-services)";
    if (int status = benchUsage(argc, argv, usage); status >= 0)
        return status;
    if (argc > 1 && !strcmp(argv[1], "--cuts"))
        return cutsRun(argc - 2, argv + 2);
    std::vector<std::string> programs(argv + 1, argv + argc);
    if (programs.empty())
        programs.push_back(VANDREL_GLUT);
    for (std::string &p : programs) {
        char *absolute = p[0] == '-' ? nullptr : realpath(p.c_str(), nullptr);
        if (!absolute) {   // the program starts in its own folder: its path must not be relative
            puts(usage);
            return 2;
        }
        p = absolute;
        free(absolute);
    }
    return glutStarts(programs);
}
