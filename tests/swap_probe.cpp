// swap_probe.cpp - linked with the real main, director, scenes and music into the program
// `vandrel_swaps`: the real `vandrel` with its setup dialog answered from the environment
// (VANDREL_SIZE=WxH, windowed), every reading of the demo clock and every buffer swap
// timestamped on the clock's own time base (CLOCK_MONOTONIC, which other processes share),
// and the run ended like an Escape once the demo time passes VANDREL_UNTIL seconds;
// VANDREL_FROM=S starts the demo's clock at S seconds instead of 0 (the music still starts
// at its beginning), to look at one cut without playing up to it; VANDREL_SPEED=F runs the
// demo's clock F times as fast as the wall clock (the music still plays at its own rate,
// topped up once a frame from the decoder as always), to play the timeline in a fraction of
// its length. With either, the clock stops following the sound once it is placed (a clock
// that follows would pull the demo back to the music's position).
// At exit it prints, each line after SWAP_REPORT_PREFIX (swap_report.h), "clock START",
// "speed F from S", "frames N" (every presented frame), "gap SECONDS DEMO_TIME" (the longest wait between two swaps, less the STARVED time below,
// and the demo time of the frame that ended it) and one line "frame DEMO_TIME SWAPPED STARVED
// READ READ_AT" per recorded frame: the demo time it shows (for the moment it reaches the
// screen), when its swap returned, how long since the swap before the process's most delayed
// thread was ready to run but waited for a core (the kernel's schedstat: time a busy
// machine, not the program, took), the clock's reading it was drawn from and when that
// reading was taken (the clock's origin follows the sound, so START holds for the end only).
// A run with more frames than the record holds keeps every second frame, then every fourth,
// and so on, the first frame always among them.
// Each frame line is followed by "heard SECONDS": the position in the music heard as the
// swap returned, from the sound device's delay (-1 while the device is not playing). The first
// frame's STARVED counts from the clock's start (startTime), as its demo time does.
// VANDREL_STALL=S stalls the frame loop for three seconds after the first frame past demo
// time S, as a frame held up on a loaded machine would: the sound device runs dry.
#include "bx_time.h"     // bx_start_time
#include "bx_music.h"    // bx_audio, bx_music: the position heard
#include "bx_x11.h"      // bx_isrunning
#include "swap_report.h" // SWAP_REPORT_PREFIX
#include <GL/glx.h>      // glXSwapBuffers
#include <dirent.h>      // the process's threads, under /proc/self/task
#include <dlfcn.h>       // dlsym: the GL library's glXSwapBuffers
#include <time.h>        // clock_gettime
#include <unistd.h>      // usleep: the stall
#include <cstdio>
#include <cstdlib>       // getenv, atexit

// The wrapped functions (bxDialog, startTime, getTimeInterval, ReadDemoClock, placeStartTime)
// by their linker names.
extern "C" void __real__Z9startTimev();
extern "C" double __real__Z15getTimeIntervalv();
extern "C" double __real__Z13ReadDemoClockv();
extern "C" void __real__Z14placeStartTimed(double instant);

static const int MAX_FRAMES = 1 << 16;
static double demoTimes[MAX_FRAMES], swapTimes[MAX_FRAMES], starvedTimes[MAX_FRAMES], heardTimes[MAX_FRAMES],
    readTimes[MAX_FRAMES], readInstants[MAX_FRAMES];
static int recorded = 0;          // frames in the record
static long presented = 0;        // frames swapped in all
static long stride = 1;           // one presented frame in `stride` is recorded
static double lastDemoTime = 0, until = 1e9, from = 0, speed = 1;
static double lastShown = 0, lastRead = 0;   // the director's last frame: its time and its reading
static double lastReadAt = 0, readAt = 0;    // when that reading (and the latest) was taken
static bool placed = false;                  // the clock's origin was placed once
static double lastSwap = -1, longestGap = 0, gapEndDemo = 0;

// The monotonic clock in seconds.
static double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Run-queue waits of the process's threads so far (nanoseconds), by thread id.
static const int MAX_THREADS = 64;
static long threadIds[MAX_THREADS];
static long long threadWaits[MAX_THREADS];
static int threads = 0;

// The longest run-queue wait any thread of the process had since the last call, in seconds.
static double starvedSinceLastSwap()
{
    DIR *dir = opendir("/proc/self/task");
    if (!dir)
        return 0;
    long long longest = 0;
    while (dirent *e = readdir(dir)) {
        long tid = atol(e->d_name);
        if (tid <= 0)
            continue;
        char path[64];
        snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", tid);
        FILE *f = fopen(path, "r");
        long long ran = 0, waited = 0;
        bool read = f && fscanf(f, "%lld %lld", &ran, &waited) == 2;
        if (f)
            fclose(f);
        if (!read)
            continue;
        int k = 0;
        while (k < threads && threadIds[k] != tid)
            k++;
        if (k == threads) {
            if (threads == MAX_THREADS)
                continue;
            threadIds[threads] = tid;
            threadWaits[threads++] = 0;
        }
        if (waited - threadWaits[k] > longest)
            longest = waited - threadWaits[k];
        threadWaits[k] = waited;
    }
    closedir(dir);
    return (double)longest * 1e-9;
}

// Everything recorded, once the program has shut down.
static void report()
{
    printf(SWAP_REPORT_PREFIX "clock %.6f\n", bx_start_time);
    printf(SWAP_REPORT_PREFIX "speed %.6f from %.6f\n", speed, from);
    printf(SWAP_REPORT_PREFIX "frames %ld\n", presented);
    printf(SWAP_REPORT_PREFIX "gap %.6f %.6f\n", longestGap, gapEndDemo);
    for (int i = 0; i < recorded; i++)
        printf(SWAP_REPORT_PREFIX "frame %.6f %.6f %.6f %.6f %.6f\n" SWAP_REPORT_PREFIX "heard %.6f\n", demoTimes[i],
               swapTimes[i], starvedTimes[i], readTimes[i], readInstants[i], heardTimes[i]);
}

// The dialog's answer, instead of the dialog: VANDREL_SIZE (640x360 if unset), windowed.
extern "C" int __wrap__Z8bxDialogPiS_S_(int *w, int *h, int *f)
{
    const char *size = getenv("VANDREL_SIZE");
    if (!size || sscanf(size, "%dx%d", w, h) != 2)
        *w = 640, *h = 360;
    *f = 0;
    if (const char *u = getenv("VANDREL_UNTIL"))
        until = atof(u);
    if (const char *f = getenv("VANDREL_FROM"))
        from = atof(f);
    if (const char *s = getenv("VANDREL_SPEED"))
        speed = atof(s) > 0 ? atof(s) : 1;
    atexit(report);
    return 0;
}

// Demo time 0; the waits for a core before it are not the first frame's.
extern "C" void __wrap__Z9startTimev()
{
    starvedSinceLastSwap();
    __real__Z9startTimev();
}

// The frame's demo time; past VANDREL_UNTIL the loop ends after this frame, as on Escape.
extern "C" double __wrap__Z15getTimeIntervalv()
{
    lastDemoTime = from + speed * __real__Z15getTimeIntervalv();
    readAt = now();
    if (lastDemoTime > until)
        bx_isrunning = 0;
    return lastDemoTime;
}

// The frame's demo time, as the director shows it, and the clock's reading under it.
extern "C" double __wrap__Z13ReadDemoClockv()
{
    lastShown = __real__Z13ReadDemoClockv();
    lastRead = lastDemoTime;
    lastReadAt = readAt;
    return lastShown;
}

// The clock's origin; on a clock run from elsewhere or faster, placed once only.
extern "C" void __wrap__Z14placeStartTimed(double instant)
{
    if (!placed || (from == 0 && speed == 1))
        __real__Z14placeStartTimed(instant);
    placed = true;
}

// The music's position being heard, in seconds: the decoder's position (the end of what was
// written) less the device's delay; -1 while the device is not playing.
static double soundHeard()
{
    snd_pcm_sframes_t delay = 0;
    if (!bx_audio || snd_pcm_state(bx_audio) != SND_PCM_STATE_RUNNING || snd_pcm_delay(bx_audio, &delay) < 0)
        return -1;
    return (double)(ov_pcm_tell(&bx_music) - delay) / ov_info(&bx_music, -1)->rate;
}

// Three seconds without a frame, once, after the first frame past VANDREL_STALL.
static void stallOnRequest()
{
    static const char *stall = getenv("VANDREL_STALL");
    if (stall && lastDemoTime > atof(stall)) {
        stall = nullptr;
        usleep(3000000);
    }
}

// Keeps one frame in `stride` of the record's frames once the record is full.
static void thinRecord()
{
    for (int i = 0; 2 * i < recorded; i++) {
        demoTimes[i] = demoTimes[2 * i];
        swapTimes[i] = swapTimes[2 * i];
        starvedTimes[i] = starvedTimes[2 * i];
        heardTimes[i] = heardTimes[2 * i];
        readTimes[i] = readTimes[2 * i];
        readInstants[i] = readInstants[2 * i];
    }
    recorded = (recorded + 1) / 2;
    stride *= 2;
}

// The GL library's swap, then the instant the frame has reached the X server.
extern "C" void glXSwapBuffers(Display *dpy, GLXDrawable drawable)
{
    static void (*real)(Display *, GLXDrawable) =
        (void (*)(Display *, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    real(dpy, drawable);
    double swapped = now();
    double starved = starvedSinceLastSwap();
    if (lastSwap >= 0 && swapped - lastSwap - starved > longestGap) {
        longestGap = swapped - lastSwap - starved;
        gapEndDemo = lastDemoTime;
    }
    lastSwap = swapped;
    if (presented % stride == 0) {
        if (recorded == MAX_FRAMES)
            thinRecord();
        // After thinning, this frame may fall between the kept ones.
        if (presented % stride == 0) {
            demoTimes[recorded] = lastShown;
            readTimes[recorded] = lastRead;
            readInstants[recorded] = lastReadAt;
            swapTimes[recorded] = swapped;
            starvedTimes[recorded] = starved;
            heardTimes[recorded] = soundHeard();
            recorded++;
        }
    }
    presented++;
    stallOnRequest();
}
