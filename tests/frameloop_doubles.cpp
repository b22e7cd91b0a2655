// frameloop_doubles.cpp - stand-ins for the director and the music, linked with the real
// main, setup dialog, window and clock into the program `frameloop`.
//
// They count the frames, the music top-ups and the buffer swaps (glXSwapBuffers is
// interposed here and passed on to the GL library), note which of them came after the
// loop was told to stop and after the demo was released, read the numeric locale the demo
// is initialised in, and print all of it in one line when the process ends.
#include "gl.h"          // glClear for the stand-in frame
#include "bx_music.h"
#include "bx_time.h"
#include "bx_x11.h"
#include "vandrel.h"
#include <dlfcn.h>       // dlsym: the GL library's glXSwapBuffers
#include <clocale>       // localeconv
#include <cstdio>
#include <cstdlib>       // atexit, atof
#include <cstring>

static int frames, syncs, swaps;
static int frames_after_stop, syncs_after_stop, swaps_after_stop;
static int calls_after_release;
static char calls[16];                 // M(InitMusic) I(nitVandrel) F(reeVandrel) X (FreeMusic)
static int init_width, init_height;
static char decimal_point[8] = "?";
static double parsed = 0;
static bool released = false;
static char resized[32] = "none";      // the last size ResizeVandrel was given

static void call(char c)
{
    size_t n = strlen(calls);
    if (n + 1 < sizeof calls)
        calls[n] = c;
}

// At exit, after main returned: RestoreScene has closed the display by then.
static void report()
{
    printf("frameloop calls=%s size=%dx%d frames=%d syncs=%d swaps=%d after-stop=%d/%d/%d "
           "after-release=%d decimal-point=%s parsed=%g released=%d resized=%s\n",
           calls, init_width, init_height, frames, syncs, swaps, frames_after_stop,
           syncs_after_stop, swaps_after_stop, calls_after_release, decimal_point, parsed,
           bx_display == NULL ? 1 : 0, resized);
}

void InitVandrel(int w, int h)
{
    call('I');
    init_width = w;
    init_height = h;
    // The locale the content loaders would read numbers in.
    snprintf(decimal_point, sizeof decimal_point, "%s", localeconv()->decimal_point);
    parsed = atof("2.5");
    atexit(report);
    startTime();
}

void InitMusic(const char *)
{
    call('M');
}

void SyncPlay()
{
    syncs++;
    syncs_after_stop += !bx_isrunning;
    calls_after_release += released;
}

void PlayVandrel()
{
    frames++;
    frames_after_stop += !bx_isrunning;
    calls_after_release += released;
    glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

extern "C" void glXSwapBuffers(Display *dpy, GLXDrawable drawable)
{
    static void (*real)(Display *, GLXDrawable) =
        (void (*)(Display *, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    swaps++;
    swaps_after_stop += !bx_isrunning;
    calls_after_release += released;
    real(dpy, drawable);
}

void FreeVandrel()
{
    call('F');
    released = true;
}

void FreeMusic()
{
    call('X');
}

void ResizeVandrel(int width, int height)
{
    snprintf(resized, sizeof resized, "%dx%d", width, height);
}
