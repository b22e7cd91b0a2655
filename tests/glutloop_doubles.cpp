// glutloop_doubles.cpp - stand-ins for the director, linked with the real glut_main into the
// test program `glutloop`: they say on standard output what the program asked of the demo,
// and whether a GL context was current when the demo was released.
#include "vandrel.h"     // the director's interface, defined here instead
#include <GL/glx.h>      // glXGetCurrentContext
#include <cstdio>        // printf

static int frames = 0;

// The size the program chose.
void InitVandrel(int w, int h)
{
    printf("InitVandrel %d %d\n", w, h);
    fflush(stdout);
}

// A frame that the test can see: the window turns grey.
void PlayVandrel()
{
    frames++;
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The window's real size, each time it changes.
void ResizeVandrel(int width, int height)
{
    printf("ResizeVandrel %d %d\n", width, height);
    fflush(stdout);
}

// Whether the release could still reach the GL objects.
void FreeVandrel()
{
    printf("FreeVandrel after %s frames, GL context %s\n", frames > 0 ? "some" : "no",
           glXGetCurrentContext() ? "current" : "gone");
    fflush(stdout);
}
