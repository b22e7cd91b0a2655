// main.cpp - entry of the Linux program: dialog, window, demo and music, the frame loop,
// and the shut-down that puts the screen mode back.
//
// The loop runs until Escape, a close request from the window manager, or an interrupt
// (Ctrl+C, a terminal hang-up, kill): the iteration under way still completes (after Escape
// or a close request exactly one more frame follows), then the normal shut-down restores the
// screen. Loading cannot be stopped midway and takes seconds (minutes under the sanitizers),
// so an interrupt that comes during it ends the process at once from a thread that waits for
// it, with the screen mode put back.
#include "allocator.h"   // keepFreedMemory
#include "runfolder.h"   // enterRunFolder: data/ and shaders/ found from any folder
#include "bx_dialog.h"   // bxDialog: resolution and full screen, or leave
#include "bx_music.h"    // InitMusic, SyncPlay, FreeMusic: the soundtrack
#include "bx_x11.h"      // CreateScene, RestoreScene and the window's globals
#include "vandrel.h"     // InitVandrel, PlayVandrel, FreeVandrel: the demo itself
#include <X11/keysym.h>  // XK_Escape
#include <pthread.h>     // the thread that waits for an interrupt during loading
#include <semaphore.h>   // sem_post: the one call a signal handler may make to wake it
#include <atomic>        // the interrupt as the handler records it
#include <clocale>       // setlocale
#include <csignal>       // sigaction: interrupts end the loop like Escape
#include <cstdio>        // printf

// The size the picture is composed for: the chosen one, until a window manager gives a
// full-screen window another (a size the screen does not list keeps its resolution).
static int shown_width = 0;
static int shown_height = 0;

// An interrupt, as its handler records it: a lock-free atomic is what a handler may store
// to, where a plain char (bx_isrunning) is not. The loop turns it into bx_isrunning.
static std::atomic<bool> interrupted(false);
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler stores only lock-free atomics");
static sem_t interruptPosted;              // posted by the handler, waited for during loading
static std::atomic<bool> looping(false);   // the frame loop has begun: loading is over

// An interrupt ends the loop as Escape does, so a full-screen run still restores the mode;
// during loading the waiting thread ends the run.
static void stopRunning(int)
{
    interrupted.store(true);
    sem_post(&interruptPosted);
}

// The thread that waits for the first interrupt: during loading it puts the screen mode back
// and ends the process; once the loop runs, the loop ends the run and it has nothing to do.
static void *awaitInterrupt(void *)
{
    while (sem_wait(&interruptPosted) != 0) {}   // EINTR: a signal landed on this thread
    if (!looping.load()) {
        printf("Interrupted while loading: the demo ends without playing\n");
        AbandonScene(0);
    }
    return NULL;
}

// Installs the interrupt handlers and starts the thread that waits for them.
static void watchInterrupts()
{
    sem_init(&interruptPosted, 0, 0);
    struct sigaction action = {};
    action.sa_handler = stopRunning;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, NULL);
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGHUP, &action, NULL);
    pthread_t waiter;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (pthread_create(&waiter, &attributes, awaitInterrupt, NULL) != 0)
        puts("No thread to wait for interrupts: one during loading ends the run once loading is done");
    pthread_attr_destroy(&attributes);
}

// False once Escape, a close request or an interrupt has ended the run.
static bool stillRunning()
{
    if (interrupted.load())
        bx_isrunning = 0;
    return bx_isrunning != 0;
}

// Reads the window's pending events: Escape or a close request ends the loop after this frame.
static void drainEvents()
{
    while (XPending(bx_display) > 0) {
        XNextEvent(bx_display, &bx_event);
        if (bx_event.type == Expose)
            break;   // the rest waits for the next frame
        if (bx_event.type == KeyPress) {
            // First column of the key: Shift and Caps Lock play no part.
            bx_ks = XLookupKeysym(&bx_event.xkey, 0);
            if (bx_ks == XK_Escape)
                bx_isrunning = 0;
        } else if (bx_event.type == ClientMessage && bx_event.xclient.format == 32 &&
                   (Atom)bx_event.xclient.data.l[0] == bx_wm_delete) {
            bx_isrunning = 0;
        } else if (bx_event.type == ConfigureNotify && bx_screen_mode == 1 &&
                   (bx_event.xconfigure.width != shown_width || bx_event.xconfigure.height != shown_height)) {
            // Full screen at a size the screen does not list: the picture fills the window
            // the window manager made, not the corner of it the chosen size would cover.
            shown_width = bx_event.xconfigure.width;
            shown_height = bx_event.xconfigure.height;
            ResizeVandrel(shown_width, shown_height);
        }
    }
}

// Dialog, window, demo, music; frames until Escape; then release in reverse.
int main()
{
    keepFreedMemory();
    enterRunFolder();

    int width = 0, height = 0, fullscreen = 0;
    if (bxDialog(&width, &height, &fullscreen) == 1)
        return 1;
    // The toolkit adopted the user's locale; the mesh and molecule loaders need "." decimals.
    setlocale(LC_ALL, "C");

    watchInterrupts();
    if (CreateScene(width, height, fullscreen) == -1)
        return 1;

    // The music is opened before the demo loads, so that the clock, started as the last step
    // of loading, does not run while the sound device is being opened; the sound starts with
    // the first frame's top-up.
    InitMusic("data/mantra.ogg");
    InitVandrel(width, height);
    shown_width = width;
    shown_height = height;

    looping.store(true);
    while (stillRunning()) {
        drainEvents();
        SyncPlay();
        PlayVandrel();
        glXSwapBuffers(bx_display, bx_window);
    }

    FreeVandrel();
    FreeMusic();
    RestoreScene();
    return 0;
}
