// frameloop_doubles.cpp - stand-ins for the director and the music, linked with the real
// main, setup dialog, window and clock into the program `frameloop`.
//
// They count the frames, the music top-ups and the buffer swaps (glXSwapBuffers is
// interposed here and passed on to the GL library), note which of them came after the
// loop was told to stop and after the demo was released, read the numeric locale the demo
// is initialised in, and print all of it in one line when the process ends.
//
// FRAMELOOP_LOADING=STAGE:END makes loading long at one stage, "music" (InitMusic) or "demo"
// (InitVandrel, with the real texture loader decoding the demo's images ahead, as the director
// has it do): the stand-in says "loading STAGE" and then holds there for a minute (END "hold")
// or, two seconds later (the images decoded by then), calls exit(3) as a fatal error would
// (END "exit"), saying "exit at SECONDS" on the monotonic clock first.
#include "gl.h"          // glClear for the stand-in frame
#include "bx_music.h"
#include "bx_time.h"
#include "bx_x11.h"
#include "texture.h"     // beginDecodingAhead: the real loader's second thread
#include "vandrel.h"
#include <dlfcn.h>       // dlsym: the GL library's glXSwapBuffers
#include <time.h>        // clock_gettime: when the stand-in calls exit
#include <unistd.h>      // usleep
#include <clocale>       // localeconv
#include <cstdio>
#include <cstdlib>       // atexit, atof, getenv, exit
#include <cstring>
#include <string>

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

// The long load FRAMELOOP_LOADING asks for at `stage`, if it names that stage.
static void loading(const char *stage)
{
    const char *asked = getenv("FRAMELOOP_LOADING");
    std::string wanted = asked ? asked : "";
    size_t colon = wanted.find(':');
    if (wanted.substr(0, colon) != stage)
        return;
    if (std::string(stage) == "demo") {
        // The night sky and the Earth decoded (24 and 8 MB) are all the thread keeps ahead: it
        // waits for them to be taken, which they never are.
        static const char *const images[] = {"data/texture/night_sky.png", "data/texture/earth.png",
                                             "data/texture/brellix.png"};
        beginDecodingAhead(images, 3);
    }
    printf("loading %s\n", stage);
    fflush(stdout);
    bool exits = colon != std::string::npos && wanted.substr(colon + 1) == "exit";
    for (int i = 0; i < (exits ? 20 : 600); i++)
        usleep(100000);   // a signal cuts one sleep short, not the hold
    if (exits) {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        printf("exit at %.6f\n", t.tv_sec + t.tv_nsec / 1e9);
        exit(3);
    }
}

void InitVandrel(int w, int h)
{
    call('I');
    loading("demo");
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
    loading("music");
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
