// sync.cpp - bench_sync: whether the picture of the real program hits its sound, frame by
// frame. It plays `vandrel_swaps` (the real main, director, scenes and music; the dialog
// answered, every frame timestamped at its swap with the music's position heard then, from
// the sound device's delay) through the PulseAudio null sink of scripts/with-services, and
// compares the demo time each frame shows with the position in the music heard as it reaches
// the screen:
//  - over 30 s that hold a scene change (35 to 65 s: the ant minute into the molecules; or,
//    given "atom", 260 to 290 s: the atom into the embryo, two lighter scenes), the median
//    and 99th percentile of |picture - sound| at the swap (the frame shows the instant it is
//    meant to reach the screen), and the clock's reading against the sound
//    heard at the instant of that reading (the clock alone, the drawing time taken out);
//  - then the frame loop stalls for three seconds (VANDREL_STALL), the device runs dry: the
//    time from the end of the stall until |picture - sound| is back under 10 ms, and its
//    median over the second after the stall and over the second after that.
// Run it from the run folder:
//   cd build/run && ../../scripts/with-services ../bench_sync [WxH [PROGRAM [atom]]]
// (640x360 by default; PROGRAM is another build's vandrel_swaps, to set one beside the other,
// "-" for this build's). The program plays from the start, so the atom's window takes five
// minutes.
#include "x11_harness.h"   // Child
#include "swap_report.h"   // readSwapReport
#include "bench_util.h"    // percentile
#include "timeline.h"      // ANT_END_TIME, ATOM_END_TIME: the scene change inside the window
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static const double STALL_SECONDS = 3;
static const double BACK_WITHIN = 0.010;

// The measured window round a scene change (25 s before it, 5 s after), the stall a second
// after the window, and the end of the run.
struct Measured {
    double cut, from, to, stallAt, runUntil;
};
static Measured windowAround(double cut)
{
    return {cut, cut - 25, cut + 5, cut + 6, cut + 6 + 7};
}
static Measured window = windowAround(ANT_END_TIME);

// One frame: what it shows, the clock's reading under it, its swap, and the offsets from the
// sound of what it shows at its swap and of the reading at the reading.
struct Frame { double demo, read, readAt, swapped, atSwap, atRead; bool sound; };

// The offsets of every presented frame, in seconds (picture minus sound: positive when the
// picture is ahead).
static std::vector<Frame> framesOf(const SwapReport &r)
{
    std::vector<Frame> frames;
    for (size_t i = 0; i < r.demoTimes.size() && i < r.heard.size(); i++) {
        Frame f;
        f.demo = r.demoTimes[i];
        f.read = r.readings[i];
        f.readAt = r.readInstants[i];
        f.swapped = r.swapped[i];
        f.sound = r.heard[i] >= 0;
        double drawing = f.swapped - f.readAt;   // clock reading to swap
        f.atSwap = f.demo - r.heard[i];
        f.atRead = f.read - (r.heard[i] - drawing);
        frames.push_back(f);
    }
    return frames;
}

// Median and 99th percentile of |offset| in ms over the window, for one of the two offsets.
static void printWindow(const std::vector<Frame> &frames, double Frame::*offset, const char *name)
{
    std::vector<double> v;
    for (const Frame &f : frames)
        if (f.sound && f.demo > window.from && f.demo < window.to)
            v.push_back(std::fabs(f.*offset) * 1e3);
    printf("  |picture - sound| %-22s median %7.2f ms   99th pct %7.2f ms   (%zu frames)\n", name,
           percentile(v, 0.5), percentile(v, 0.99), v.size());
}

// The instant the stall ended: one stall's length after the swap of the frame that stalled;
// negative if the run never got there.
static double stallEnded(const std::vector<Frame> &frames)
{
    for (const Frame &f : frames)
        if (f.read > window.stallAt)
            return f.swapped + STALL_SECONDS;
    return -1;
}

// After the stall: seconds until the offset is under 10 ms (negative if never), and the
// median |offset| in ms over the first and the second second after the stall (frames
// without sound count as a whole second off).
static void afterStall(const std::vector<Frame> &frames, double Frame::*offset, const char *name)
{
    double resumed = stallEnded(frames), back = -1;
    std::vector<double> first, second;
    for (const Frame &f : frames) {
        if (resumed < 0 || f.swapped <= resumed)
            continue;
        double off = f.sound ? std::fabs(f.*offset) : 1.0;
        if (back < 0 && off < BACK_WITHIN)
            back = f.swapped - resumed;
        (f.swapped < resumed + 1 ? first : second).push_back(off * 1e3);
        if (f.swapped > resumed + 2)
            break;
    }
    char when[32] = "never";
    if (back >= 0)
        snprintf(when, sizeof when, "%.2f s after", back);
    printf("  %-22s under %.0f ms %s; median %7.2f ms in the first second, %7.2f ms in the next\n", name,
           BACK_WITHIN * 1e3, when, percentile(first, 0.5), percentile(second, 0.5));
}

int main(int argc, char **argv)
{
    const char *usage = "usage: bench_sync [WxH [PROGRAM|- [atom]]]   (from anywhere, under scripts/with-services)";
    if (int status = benchUsage(argc, argv, usage); status >= 0)
        return status;
    std::string size = argc > 1 ? argv[1] : "640x360";
    std::string program = argc > 2 && std::string(argv[2]) != "-" ? argv[2] : VANDREL_SWAPS;
    if (argc > 4) {
        puts(usage);
        return 2;
    }
    if (argc > 3 && std::string(argv[3]) == "atom") {
        window = windowAround(ATOM_END_TIME);
    } else if (argc > 3) {
        puts(usage);
        return 2;
    }
    Child run;
    if (!run.start({program}, {"VANDREL_SIZE=" + size, "VANDREL_UNTIL=" + std::to_string(window.runUntil),
                               "VANDREL_STALL=" + std::to_string(window.stallAt),
                               "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:" VANDREL_SOURCE_DIR "/tests/alsa-pulse.conf"})) {
        printf("bench_sync: cannot start %s\n", program.c_str());
        return 1;
    }
    int status = run.finish(window.runUntil + 120);
    std::string output = run.output();
    SwapReport r = readSwapReport(output);
    std::vector<Frame> frames = framesOf(r);
    if (status != 0 || frames.empty()) {
        printf("bench_sync: the program failed (status %d):\n%s", status, output.c_str());
        return 1;
    }
    std::vector<double> drawing;
    for (const Frame &f : frames)
        if (f.demo > window.from && f.demo < window.to)
            drawing.push_back((f.swapped - f.readAt) * 1e3);
    printf("%s at %s, sound through the PulseAudio null sink, %zu frames\n", program.c_str(), size.c_str(),
           frames.size());
    printf(" %.0f to %.0f s (the cut at %.0f s inside), picture minus sound:\n", window.from, window.to, window.cut);
    printf("  signed, at the swap: median %+7.2f ms; the clock reading to the swap: median %.2f ms, 99th pct %.2f ms\n",
           percentile([&] {
               std::vector<double> v;
               for (const Frame &f : frames)
                   if (f.sound && f.demo > window.from && f.demo < window.to)
                       v.push_back(f.atSwap * 1e3);
               return v;
           }(), 0.5),
           percentile(drawing, 0.5), percentile(drawing, 0.99));
    printWindow(frames, &Frame::atSwap, "at the swap:");
    printWindow(frames, &Frame::atRead, "at the clock reading:");
    printf(" after a %.0f s stall of the frame loop at %.0f s:\n", STALL_SECONDS, window.stallAt);
    afterStall(frames, &Frame::atSwap, "at the swap:");
    afterStall(frames, &Frame::atRead, "at the clock reading:");
    size_t lines = 0;
    for (const char *word : {"update error", "Recover", "Underrun"})
        for (size_t at = output.find(word); at != std::string::npos; at = output.find(word, at + 1))
            lines++;
    printf("  lines about the sound device: %zu\n", lines);
    return 0;
}
