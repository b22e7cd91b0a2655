// swap_probe.cpp - linked with the real main, director, scenes and music into the program
// `vandrel_swaps`: the real `vandrel` with its setup dialog answered from the environment
// (VANDREL_SIZE=WxH, windowed), every reading of the demo clock and every buffer swap
// timestamped on the clock's own time base (CLOCK_MONOTONIC, which other processes share),
// and the run ended like an Escape once the demo time passes VANDREL_UNTIL seconds;
// VANDREL_FROM=S starts the demo's clock at S seconds instead of 0 (the music still starts
// at its beginning), to look at one cut without playing up to it.
// At exit it prints "clock START" and one line "frame DEMO_TIME SWAPPED" per presented frame,
// each followed by "heard SECONDS": the position in the music heard as the swap returned,
// from the sound device's delay (-1 while the device is not playing).
// VANDREL_STALL=S stalls the frame loop for three seconds after the first frame past demo
// time S, as a frame held up on a loaded machine would: the sound device runs dry.
#include "bx_time.h"     // bx_start_time
#include "bx_music.h"    // bx_audio, bx_music: the position heard
#include "bx_x11.h"      // bx_isrunning
#include <GL/glx.h>      // glXSwapBuffers
#include <dlfcn.h>       // dlsym: the GL library's glXSwapBuffers
#include <time.h>        // clock_gettime
#include <unistd.h>      // usleep: the stall
#include <cstdio>
#include <cstdlib>       // getenv, atexit

// The wrapped functions (bxDialog, getTimeInterval) by their linker names.
extern "C" double __real__Z15getTimeIntervalv();

static const int MAX_FRAMES = 1 << 16;
static double demoTimes[MAX_FRAMES], swapTimes[MAX_FRAMES], heardTimes[MAX_FRAMES];
static int frames = 0;
static double lastDemoTime = 0, until = 1e9, from = 0;

// The monotonic clock in seconds.
static double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Everything recorded, once the program has shut down.
static void report()
{
    printf("clock %.6f\n", bx_start_time);
    for (int i = 0; i < frames; i++)
        printf("frame %.6f %.6f\nheard %.6f\n", demoTimes[i], swapTimes[i], heardTimes[i]);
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
    atexit(report);
    return 0;
}

// The frame's demo time; past VANDREL_UNTIL the loop ends after this frame, as on Escape.
extern "C" double __wrap__Z15getTimeIntervalv()
{
    lastDemoTime = from + __real__Z15getTimeIntervalv();
    if (lastDemoTime > until)
        bx_isrunning = 0;
    return lastDemoTime;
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

// The GL library's swap, then the instant the frame has reached the X server.
extern "C" void glXSwapBuffers(Display *dpy, GLXDrawable drawable)
{
    static void (*real)(Display *, GLXDrawable) =
        (void (*)(Display *, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    real(dpy, drawable);
    if (frames < MAX_FRAMES) {
        demoTimes[frames] = lastDemoTime;
        swapTimes[frames] = now();
        heardTimes[frames] = soundHeard();
        frames++;
    }
    stallOnRequest();
}
