// sync_glut.cpp - bench_sync_glut: how closely the picture of `vandrel_glut` follows its
// sound. It plays `vandrel_glut_swaps` (the real program with its frames recorded, see
// bench/glut_swap_probe.cpp) on an X server of its own with a small screen, so that frames are
// fast, and its sound through OpenAL Soft's PulseAudio back end into the null sink of
// scripts/with-services. For every presented frame: the demo time it shows (picture), taken
// at its swap, against the position of the music heard at that moment (sound), from OpenAL's
// device clock with the output latency taken off. Figures: frames per second, median, 95th and
// 99th percentile and maximum of |picture - sound|, and the share of frames whose demo time
// repeats the previous frame's.
//   scripts/with-services ../bench_sync_glut [--from S] [--seconds N] [--settle N]
//                                            [--screen WxH] [--probe PATH]
// from the run folder. The run starts the music S seconds in (default 272, so that the change
// from the atom to the embryo at 285 s falls inside, two light scenes), leaves the first
// --settle seconds out of the figures (default 3: the sound output's start, before PulseAudio
// has reported its timing) and measures the N seconds after them (default 30).
#include "x11_harness.h"   // Child
#include "bench_util.h"    // percentile
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sstream>
#include <vector>

// Starts an X server of its own on a free display with a screen of this size; its display
// name, or "" when it did not start.
static std::string startXServer(Child &server, const std::string &screen)
{
    if (!server.start({"Xvfb", "-displayfd", "1", "-screen", "0", screen + "x24", "-nolisten", "tcp"}))
        return "";
    double end = harnessNow() + 20;
    while (harnessNow() < end) {
        std::string out = server.output();
        if (!out.empty() && out.back() == '\n')
            return ":" + out.substr(0, out.size() - 1);
        usleep(20000);
    }
    return "";
}

int main(int argc, char **argv)
{
    const char *usage = "usage: bench_sync_glut [--from S] [--seconds N] [--settle N] [--screen WxH] [--probe PATH]"
                        "   (from anywhere; starts its own X server)";
    if (int status = benchUsage(argc, argv, usage); status >= 0)
        return status;
    if (argc % 2 == 0) {   // every option takes a value
        puts(usage);
        return 2;
    }
    double from = 272, seconds = 30, settle = 3;
    std::string screen = "480x270", probe = VANDREL_GLUT_SWAPS;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--from")) from = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--seconds")) seconds = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--settle")) settle = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--screen")) screen = argv[i + 1];
        else if (!strcmp(argv[i], "--probe")) probe = argv[i + 1];
        else {
            puts(usage);
            return 2;
        }
    }
    std::string conf = benchOpenALConfig("pulse");   // PulseAudio, named explicitly
    if (conf.empty())
        return 1;

    Child server;
    std::string display = startXServer(server, screen);
    if (display.empty()) {
        printf("bench_sync_glut: Xvfb did not start\n");
        return 1;
    }
    int w = 0, h = 0;
    sscanf(screen.c_str(), "%dx%d", &w, &h);
    char fromText[32], untilText[32];
    snprintf(fromText, sizeof fromText, "%.3f", from);
    snprintf(untilText, sizeof untilText, "%.3f", from + settle + seconds);
    Child program;
    program.start({probe, std::to_string(w), std::to_string(h)},
                  {"DISPLAY=" + display, "ALSOFT_CONF=" + conf, std::string("VANDREL_FROM=") + fromText,
                   std::string("VANDREL_UNTIL=") + untilText});
    int status = program.finish(settle + seconds + 120);
    server.finish(0);
    remove(conf.c_str());

    std::istringstream out(program.output());
    // The frames of the measured span, and those of the start left out of it.
    struct Span {
        std::vector<double> errors, signedErrors;   // ms, for frames with a reference
        std::vector<double> readToSwap, lateness;   // ms: each frame's reading to its swap, and that against the frame before
        int shown = 0, repeats = 0, unknown = 0;
        double first = -1, last = -1;
    } span, start;
    std::string line;
    double previous = -1;
    int restarts = -1;
    while (std::getline(out, line)) {
        double demo, swapped, heard, read = -1;
        if (sscanf(line.c_str(), "restarts %d", &restarts) == 1)
            continue;
        if (sscanf(line.c_str(), "frame %lf %lf %lf %lf", &demo, &swapped, &heard, &read) < 3)
            continue;
        Span &s = demo > from + settle ? span : start;
        if (demo <= from + settle + seconds) {
            if (s.first < 0)
                s.first = swapped;
            s.last = swapped;
            s.shown++;
            s.repeats += demo == previous;
            if (read >= 0) {
                double took = (swapped - read) * 1e3;
                if (!s.readToSwap.empty())
                    s.lateness.push_back(std::fabs(took - s.readToSwap.back()));
                s.readToSwap.push_back(took);
            }
            if (heard < 0)
                s.unknown++;
            else {
                s.errors.push_back(std::fabs(demo - heard) * 1e3);
                s.signedErrors.push_back((demo - heard) * 1e3);
            }
        }
        previous = demo;
    }
    if (status != 0 || span.shown < 2) {
        printf("bench_sync_glut: the program ended with status %d after %d frames\n%s", status, span.shown,
               program.output().substr(0, 2000).c_str());
        return 1;
    }
    printf("%s on a %s screen, demo time %.1f to %.1f s: %d frames, %.1f frames/s%s\n", probe.c_str(),
           screen.c_str(), from + settle, from + settle + seconds, span.shown,
           (span.shown - 1) / (span.last - span.first), restarts > 0 ? " (the source ran dry: the reference moved)" : "");
    printf("|picture - sound|, ms: median %.2f, 95th pct %.2f, 99th pct %.2f, max %.2f (%zu frames%s);"
           " picture - sound median %+.2f\n",
           percentile(span.errors, 0.5), percentile(span.errors, 0.95), percentile(span.errors, 0.99),
           percentile(span.errors, 1.0), span.errors.size(), span.unknown ? ", some without a reference" : "",
           percentile(span.signedErrors, 0.5));
    printf("frames repeating the previous frame's time: %.1f %%\n", 100.0 * span.repeats / span.shown);
    if (!span.readToSwap.empty())
        printf("a frame's reading to its swap, ms: median %.2f, 99th pct %.2f; its change from the frame"
               " before: median %.2f, 99th pct %.2f\n", percentile(span.readToSwap, 0.5),
               percentile(span.readToSwap, 0.99), percentile(span.lateness, 0.5), percentile(span.lateness, 0.99));
    printf("the first %.0f s (left out above): %d frames, |picture - sound| median %.2f, max %.2f ms"
           " (%d frames before the sound's position was known)\n", settle, start.shown,
           percentile(start.errors, 0.5), percentile(start.errors, 1.0), start.unknown);
    return 0;
}
