// bx_x11.h - the X11 window, its GL 4.1 context and the full-screen mode switch.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <GL/glx.h>

extern Display *bx_display;
extern Window bx_window;
extern GLXContext bx_context;
extern int bx_screen_mode;
extern XRRScreenConfiguration *bx_screen_conf;
extern int bx_orig_size;
extern Rotation bx_rotation;
extern short bx_orig_rate;
extern XEvent bx_event;
extern KeySym bx_ks;
extern char bx_isrunning;
extern Atom bx_wm_delete;      // WM_DELETE_WINDOW: the window manager's close request

// 0 with the window mapped and its context current; -1 (after a line on stdout) on failure.
int CreateScene(int width, int height, int mode);
void SetScreenSize(int width, int height, XVisualInfo *visual);
void HideCursor();
// One vertical blank per swap where the GLX driver offers swap control (called by
// CreateScene); the name of the extension used, or NULL when there is none.
const char *SyncSwapToVBlank();
// True when the space-separated GLX extension list names `name` as a whole word.
bool hasGLXExtension(const char *list, const char *name);
// Puts the screen mode back and releases context, window and display; safe to call twice.
// CreateScene also registers it to run at exit, so an exit() during loading puts the mode back.
void RestoreScene();
// Ends the process at once with `status`, from any thread, after putting back the screen mode
// of a full-screen run: for an interrupt that arrives while the main thread is loading.
[[noreturn]] void AbandonScene(int status);
