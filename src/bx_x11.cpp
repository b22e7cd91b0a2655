// bx_x11.cpp - the X11 window, its OpenGL 4.1 context and the full-screen mode switch.
//
// CreateScene opens the display, one window with a double-buffered GLX configuration and
// a forward-compatible OpenGL 4.1 context, and for a full-screen run asks the window
// manager for full-screen state, hides the cursor and switches the screen to the chosen
// size with XRandR; where the GLX driver offers swap control it asks for one vertical blank
// per swap. RestoreScene undoes all of it. The globals are shared with the frame
// loop in main, which reads the window's events.
//
// X errors are trapped around the requests that can fail on a given system (window and
// context creation, the XRandR switch and restore): the X library's default handler
// would end the process there and leave the screen in the switched mode.
//
// The screen mode comes back on every way out: the normal shut-down, an exit() during
// loading (RestoreScene is registered with atexit), and an interrupt during loading, which
// AbandonScene serves from another thread through an X connection of its own.
#include "bx_x11.h"
#include <X11/Xatom.h>   // XA_ATOM for the _NET_WM_STATE property
#include <GL/glxext.h>   // GLX_CONTEXT_* attribute names
#include <unistd.h>      // _exit
#include <cstdio>        // printf, puts, fflush
#include <cstdlib>       // atexit
#include <cstring>       // strlen, strcspn, strncmp: the GLX extension list
#include <mutex>         // modeLock: the switch against a restore from another thread

// glXCreateContextAttribsARB is exported by the GL library; glxext.h declares it only
// with GLX_GLXEXT_PROTOTYPES, which would also declare entry points libGL lacks.
extern "C" GLXContext glXCreateContextAttribsARB(Display *dpy, GLXFBConfig config,
                                                 GLXContext share_context, Bool direct,
                                                 const int *attrib_list);

Display *bx_display = NULL;
Window bx_window = 0;
GLXContext bx_context = NULL;
int bx_screen_mode = 0;
XRRScreenConfiguration *bx_screen_conf = NULL;
int bx_orig_size = 0;
Rotation bx_rotation = 0;
short bx_orig_rate = 0;
XEvent bx_event;
KeySym bx_ks = 0;
char bx_isrunning = 1;
Atom bx_wm_delete = None;

// An 8 by 8 bitmap with no bit set and an all-zero colour: the invisible cursor.
static const char empty_data[8] = {0, 0, 0, 0, 0, 0, 0, 0};
static const XColor black = {0, 0, 0, 0, 0, 0};

// Held while the mode is switched or put back. AbandonScene keeps it until the process ends,
// so no switch can follow its restore.
static std::mutex modeLock;
static bool modeSwitched = false;   // the screen may be in the switched mode (under modeLock)
static bool displayLost = false;    // the X connection broke: nothing to put back at exit

// Error code of the last X error seen while errors are trapped, 0 if none.
static int trapped_error = 0;
static int (*previous_handler)(Display *, XErrorEvent *) = NULL;

// Records an X error instead of ending the process.
static int catchXError(Display *, XErrorEvent *event)
{
    trapped_error = event->error_code;
    return 0;
}

// The X connection broke (the server went away): Xlib ends the process when this returns, and
// the restore at exit must not talk to the dead connection again.
static int markDisplayLost(Display *dpy)
{
    if (dpy == bx_display)
        displayLost = true;
    return 0;
}

// At exit (an exit() during loading, or after main returned): the screen mode back.
static void restoreAtExit()
{
    if (!displayLost)
        RestoreScene();
}

// Starts trapping X errors; earlier requests are flushed first so they are not blamed.
static void trapXErrors()
{
    XSync(bx_display, False);
    trapped_error = 0;
    previous_handler = XSetErrorHandler(catchXError);
}

// Stops trapping once every request made meanwhile has been answered; the error code, or 0.
static int untrapXErrors()
{
    XSync(bx_display, False);
    XSetErrorHandler(previous_handler);
    return trapped_error;
}

// True when the space-separated extension list names `name` as a whole word.
bool hasGLXExtension(const char *list, const char *name)
{
    size_t length = strlen(name);
    for (const char *p = list; p && *p;) {
        while (*p == ' ')
            p++;
        size_t word = strcspn(p, " ");
        if (word == length && strncmp(p, name, length) == 0)
            return true;
        p += word;
    }
    return false;
}

// Asks for one vertical blank per swap through the first swap-control extension the GLX
// driver offers: tear-free frames at the display rate, and no GPU running flat out for
// frames nobody sees. Without one nothing changes. The extension used, or NULL.
const char *SyncSwapToVBlank()
{
    typedef void (*SwapIntervalEXT)(Display *, GLXDrawable, int);
    typedef int (*SwapIntervalOne)(unsigned int);
    typedef int (*SwapIntervalSGI)(int);
    const char *list = glXQueryExtensionsString(bx_display, DefaultScreen(bx_display));
    if (hasGLXExtension(list, "GLX_EXT_swap_control")) {
        if (SwapIntervalEXT f = (SwapIntervalEXT)glXGetProcAddress((const GLubyte *)"glXSwapIntervalEXT")) {
            // An X error (a driver refusing the drawable) falls through to the others.
            trapXErrors();
            f(bx_display, bx_window, 1);
            if (untrapXErrors() == 0)
                return "GLX_EXT_swap_control";
        }
    }
    if (hasGLXExtension(list, "GLX_MESA_swap_control")) {
        if (SwapIntervalOne f = (SwapIntervalOne)glXGetProcAddress((const GLubyte *)"glXSwapIntervalMESA")) {
            f(1);
            return "GLX_MESA_swap_control";
        }
    }
    if (hasGLXExtension(list, "GLX_SGI_swap_control")) {
        if (SwapIntervalSGI f = (SwapIntervalSGI)glXGetProcAddress((const GLubyte *)"glXSwapIntervalSGI")) {
            f(1);
            return "GLX_SGI_swap_control";
        }
    }
    return NULL;
}

// Opens display, window and context; 0 on success, -1 with a line on stdout on failure.
int CreateScene(int width, int height, int mode)
{
    // Minimum sizes: any double-buffered RGBA configuration with a depth buffer will do.
    static const int conf[13] = {
        GLX_DOUBLEBUFFER, True,
        GLX_DEPTH_SIZE, 12,
        GLX_RED_SIZE, 4,
        GLX_BLUE_SIZE, 4,
        GLX_GREEN_SIZE, 4,
        GLX_ALPHA_SIZE, 4,
        None};
    // No profile mask: GLX's default profile is core.
    static const int gl4attr[7] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB, 4,
        GLX_CONTEXT_MINOR_VERSION_ARB, 1,
        GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
        None};

    bx_display = XOpenDisplay(NULL);
    if (!bx_display) {
        printf("Cannot open the X display \"%s\": the demo needs an X11 desktop\n", XDisplayName(NULL));
        return -1;
    }
    static bool restoreRegistered = false;
    if (!restoreRegistered)
        atexit(restoreAtExit);
    restoreRegistered = true;
    XSetIOErrorHandler(markDisplayLost);

    int count = 0;
    GLXFBConfig *configs = glXChooseFBConfig(bx_display, DefaultScreen(bx_display), conf, &count);
    if (!configs || count < 1) {
        puts("No double-buffered GLX framebuffer configuration with a depth buffer on this display");
        if (configs)
            XFree(configs);
        RestoreScene();
        return -1;
    }
    XVisualInfo *visual = glXGetVisualFromFBConfig(bx_display, configs[0]);
    if (!visual) {
        puts("No X visual for the GLX framebuffer configuration");
        XFree(configs);
        RestoreScene();
        return -1;
    }

    Window root = RootWindow(bx_display, visual->screen);
    XSetWindowAttributes attributes;
    attributes.colormap = XCreateColormap(bx_display, root, visual->visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.event_mask = KeyPressMask | ExposureMask | StructureNotifyMask;

    trapXErrors();
    bx_window = XCreateWindow(bx_display, root, 0, 0, width, height, 0, visual->depth,
                              InputOutput, visual->visual,
                              CWBorderPixel | CWEventMask | CWColormap, &attributes);
    int window_error = untrapXErrors();
    if (!bx_window || window_error) {
        printf("Cannot create a %dx%d window (X error %d)\n", width, height, window_error);
        if (window_error)
            bx_window = 0;   // the id names no window
        XFree(visual);
        XFree(configs);
        RestoreScene();
        return -1;
    }

    // Without OpenGL 4.1 the request fails with an X error (BadMatch or GLXBadFBConfig).
    trapXErrors();
    bx_context = glXCreateContextAttribsARB(bx_display, configs[0], NULL, True, gl4attr);
    int context_error = untrapXErrors();
    if (!bx_context || context_error) {
        printf("Cannot create an OpenGL 4.1 core context: the display's GL driver does not offer "
               "OpenGL 4.1 (X error %d)\n", context_error);
        XFree(visual);
        XFree(configs);
        RestoreScene();
        return -1;
    }

    // Take part in the close protocol, so a close request ends the frame loop (main) and
    // the normal shut-down puts the screen mode back.
    bx_wm_delete = XInternAtom(bx_display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(bx_display, bx_window, &bx_wm_delete, 1);

    if (mode == 1) {
        Atom fullscreen = XInternAtom(bx_display, "_NET_WM_STATE_FULLSCREEN", False);
        Atom state = XInternAtom(bx_display, "_NET_WM_STATE", False);
        // Set before mapping, so the window manager maps the window full-screen.
        XChangeProperty(bx_display, bx_window, state, XA_ATOM, 32, PropModeReplace,
                        (const unsigned char *)&fullscreen, 1);
        HideCursor();
        SetScreenSize(width, height, visual);
    }
    bx_screen_mode = mode;

    XMapWindow(bx_display, bx_window);
    if (!glXMakeCurrent(bx_display, bx_window, bx_context)) {
        puts("Cannot make the OpenGL 4.1 context current on the window");
        XFree(visual);
        XFree(configs);
        RestoreScene();
        return -1;
    }
    SyncSwapToVBlank();

    XFree(visual);
    XFree(configs);
    return 0;
}

// Switches the screen to the listed XRandR size of width x height, remembering the current one.
void SetScreenSize(int width, int height, XVisualInfo *visual)
{
    std::lock_guard<std::mutex> lock(modeLock);
    bx_screen_conf = XRRGetScreenInfo(bx_display, bx_window);
    if (!bx_screen_conf) {
        puts("The X server offers no XRandR: the screen mode stays as it is");
        return;
    }
    bx_orig_size = XRRConfigCurrentConfiguration(bx_screen_conf, &bx_rotation);
    bx_orig_rate = XRRConfigCurrentRate(bx_screen_conf);
    modeSwitched = true;

    int nsizes = 0;
    XRRScreenSize *sizes = XRRSizes(bx_display, visual->screen, &nsizes);
    Window root = RootWindow(bx_display, DefaultScreen(bx_display));
    // Every matching index is applied, in list order; the last one stays.
    for (int i = 0; i < nsizes; i++) {
        if (sizes[i].width != width || sizes[i].height != height)
            continue;
        int nrates = 0;
        short *rates = XRRRates(bx_display, visual->screen, i, &nrates);
        // A size without a rate list keeps the current rate.
        short rate = nrates > 0 ? rates[0] : bx_orig_rate;
        trapXErrors();
        Status status = XRRSetScreenConfigAndRate(bx_display, bx_screen_conf, root, i,
                                                  bx_rotation, rate, CurrentTime);
        int error = untrapXErrors();
        if (status != RRSetConfigSuccess || error)
            printf("The screen could not be switched to %dx%d at %d Hz (XRandR status %d, "
                   "X error %d)\n", width, height, rate, status, error);
    }
}

// Gives the window an invisible cursor; pixmap and cursor live until the display closes.
void HideCursor()
{
    Pixmap bitmap = XCreateBitmapFromData(bx_display, bx_window, empty_data, 8, 8);
    XColor colour = black;
    Cursor cursor = XCreatePixmapCursor(bx_display, bitmap, bitmap, &colour, &colour, 0, 0);
    XDefineCursor(bx_display, bx_window, cursor);
}

// Puts back the screen mode of a full-screen run, then releases context, window and display.
void RestoreScene()
{
    if (!bx_display)
        return;
    std::unique_lock<std::mutex> lock(modeLock);
    if (bx_screen_mode == 1 && bx_screen_conf) {
        Window root = RootWindow(bx_display, DefaultScreen(bx_display));
        trapXErrors();
        Status status = XRRSetScreenConfigAndRate(bx_display, bx_screen_conf, root, bx_orig_size,
                                                  bx_rotation, bx_orig_rate, CurrentTime);
        int error = untrapXErrors();
        if (status != RRSetConfigSuccess || error)
            printf("The screen mode could not be restored (XRandR status %d, X error %d)\n",
                   status, error);
        XRRFreeScreenConfigInfo(bx_screen_conf);
        bx_screen_conf = NULL;
    }
    modeSwitched = false;
    lock.unlock();
    glXMakeCurrent(bx_display, None, NULL);
    if (bx_context)
        glXDestroyContext(bx_display, bx_context);
    bx_context = NULL;
    if (bx_window)
        XDestroyWindow(bx_display, bx_window);
    bx_window = 0;
    XCloseDisplay(bx_display);
    bx_display = NULL;
}

// Puts the mode back through a connection of its own (the main thread may be inside Xlib or
// GL on bx_display), then ends the process without running exit handlers or destructors,
// which would pull the loading thread's objects from under it.
void AbandonScene(int status)
{
    modeLock.lock();   // never given back: the process ends holding it
    if (modeSwitched) {
        if (Display *dpy = XOpenDisplay(NULL)) {
            Window root = DefaultRootWindow(dpy);
            if (XRRScreenConfiguration *conf = XRRGetScreenInfo(dpy, root)) {
                XRRSetScreenConfigAndRate(dpy, conf, root, bx_orig_size, bx_rotation, bx_orig_rate,
                                          CurrentTime);
                XRRFreeScreenConfigInfo(conf);
            }
            XCloseDisplay(dpy);   // sends the request and waits for the server
        }
    }
    fflush(stdout);
    _exit(status);
}
