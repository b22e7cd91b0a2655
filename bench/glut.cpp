// glut.cpp - bench_glut: start-up of the GLUT program beside the Linux program's, and what its
// sound layer costs. Figures:
//   - loading the music as the program does (open, first chunks queued, play) against decoding
//     the whole track up front, which streaming avoids;
//   - the per-frame position query (reportSoundHeard + soundClockTime) while the track plays;
//   - process start to the first frame (its first buffer swap) of `vandrel_glut 1280 720`, and
//     of `vandrel` from the click on "Demo" (its dialog waits for the viewer), three runs each.
// OpenAL Soft mixes on its null output in real time (the bench writes its configuration).
// Needs an X server: scripts/with-services ../bench_glut, from the run folder.
#include "glut_sound.h"       // the layer under measurement
#include "sound_clock.h"      // soundClockTime: the clock the layer reports to
#include "monoclock.h"        // monotonicSeconds
#include "dialog_harness.h"   // measureDialog: where vandrel's "Demo" button is
#include "x11_harness.h"      // Child, WindowWatch, clickAt, addScreenMode, screen modes
#include "bench_util.h"       // benchNow, benchCpu, percentile
#include "first_frame.h"      // untilFirstFrame: the preloaded library's report
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>  // the whole-track decoding for comparison
#include <cstdio>
#include <cstdlib>              // setenv
#include <vector>

// Milliseconds to decode the whole of `path` into memory, as loading without streaming would.
static double decodeWholeTrack(const char *path, double *seconds)
{
    FILE *file = fopen(path, "rb");
    OggVorbis_File vf;
    if (!file || ov_open(file, &vf, nullptr, 0) < 0) {
        if (file) fclose(file);
        return -1;
    }
    double start = benchNow();
    *seconds = ov_time_total(&vf, -1);
    std::vector<char> pcm((size_t)ov_pcm_total(&vf, -1) * ov_info(&vf, -1)->channels * 2 + 4096);
    size_t at = 0;
    for (;;) {
        int link;
        long n = ov_read(&vf, pcm.data() + at, (int)std::min<size_t>(4096, pcm.size() - at), 0, 2, 1, &link);
        if (n == OV_HOLE) continue;
        if (n <= 0) break;
        at += n;
    }
    double ms = (benchNow() - start) * 1e3;
    ov_clear(&vf);
    return ms;
}

// The sound layer: loading, and the per-frame query over 2000 frames 2 ms apart.
static void soundFigures()
{
    double seconds = 0;
    double whole = decodeWholeTrack("data/mantra.ogg", &seconds);
    printf("decoding the whole %.0f s track up front:           %8.1f ms\n", seconds, whole);

    double start = benchNow();
    bool device = openSoundDevice();
    double opened = benchNow();
    loadSoundTrack("data/mantra.ogg");
    double loaded = benchNow();
    startMusicAndClock();
    double played = benchNow();
    printf("the music as the program starts it:                %8.1f ms%s (device %.1f, load with"
           " the first chunks queued %.1f, play %.1f)\n", (played - start) * 1e3, device ? "" : " (no device)",
           (opened - start) * 1e3, (loaded - opened) * 1e3, (played - loaded) * 1e3);

    std::vector<double> wall, cpu;
    double last = 0;
    for (int i = 0; i < 2000; i++) {
        FrameTime t = timeFrame([&] {
            double now = monotonicSeconds();
            reportSoundHeard(now);
            last = soundClockTime(now);
        });
        wall.push_back(t.ms * 1e3);
        cpu.push_back(t.threadMs * 1e3);
        usleep(2000);
    }
    printf("position query per frame (update + position), us:  median %.1f, p99 %.1f, max %.1f;"
           " thread CPU median %.1f (at %.3f s)\n",
           percentile(wall, 0.5), percentile(wall, 0.99), percentile(wall, 1.0), percentile(cpu, 0.5), last);
    freeSoundTrack();
    closeSoundDevice();
}

// vandrel_glut 1280 720: process start to its first frame.
static double glutStartup()
{
    WindowWatch watch;
    Child program;
    double start = benchNow();
    if (!watch.open() || !program.start({VANDREL_GLUT, "1280", "720"}, {"LD_PRELOAD=" FIRSTSWAP}))
        return -1;
    return untilFirstFrame(program, watch.waitMappedNamed("Vandrel", 60), start).at;
}

// vandrel, full screen at 1024x768: from the click on "Demo" to its first frame.
static double vandrelStartup(const DialogSpots &spots)
{
    WindowWatch watch;
    Child program;
    if (!watch.open() || !program.start({VANDREL}, {"LD_PRELOAD=" FIRSTSWAP}))
        return -1;
    Window dialog = watch.waitMappedNamed("Brellix", 30);
    usleep(500000);
    double start = benchNow();
    if (dialog == None || !clickAt(dialog, spots.demo_x, spots.demo_y)) {
        program.finish(0);
        return -1;
    }
    return untilFirstFrame(program, watch.waitMappedOfSize(1024, 768, 60), start).at;
}

int main(int argc, char **argv)
{
    if (int status = benchUsage(argc, argv, "usage: bench_glut   (no arguments; from anywhere, under "
                                            "scripts/with-services)", false);
        status >= 0)
        return status;
    std::string confPath = benchOpenALConfig("null");
    if (confPath.empty())
        return 1;
    setenv("ALSOFT_CONF", confPath.c_str(), 1);   // for this process and the programs it starts

    soundFigures();

    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        printf("no X display: start-up figures need one (scripts/with-services)\n");
        return 0;
    }
    DialogSpots spots = measureDialog();
    ScreenMode original = currentMode(dpy);
    addScreenMode(dpy, 1024, 768);
    std::vector<double> glut, bx;
    for (int i = 0; i < 3; i++) {
        glut.push_back(glutStartup());
        bx.push_back(spots.ok ? vandrelStartup(spots) : -1);
        setMode(dpy, original);
    }
    printf("vandrel_glut 1280 720, process start to first frame: %6.0f ms (runs %.0f %.0f %.0f)\n",
           percentile(glut, 0.5), glut[0], glut[1], glut[2]);
    printf("vandrel 1024x768 full screen, \"Demo\" to first frame: %6.0f ms (runs %.0f %.0f %.0f)\n",
           percentile(bx, 0.5), bx[0], bx[1], bx[2]);
    XCloseDisplay(dpy);
    remove(confPath.c_str());
    return 0;
}
