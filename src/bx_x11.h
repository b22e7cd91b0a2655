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

int CreateScene(int width, int height, int mode);
void SetScreenSize(int width, int height, XVisualInfo *visual);
void HideCursor();
void RestoreScene();
