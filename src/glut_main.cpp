// glut_main.cpp - entry of the GLUT program, vandrel_glut: the window size from the command
// line, a full-screen freeglut window with an OpenGL 4.1 core context, the demo, and the
// toolkit's loop until Escape or until the window is closed. The picture is built at the size
// asked for, cut down (with a line) to what the GL context can render, and fitted into
// whatever window the screen gives (16:9, centred).
//
// freeglut destroys the window and its GL context before glutMainLoop returns, so the demo is
// released from the window's close callback, which freeglut calls on both ways out with the
// context still current; after the loop nothing is left for FreeVandrel to reach.
#include "gl.h"            // GLEW first: it must come before any other GL header
#include <GL/freeglut.h>   // window, callbacks, glutLeaveMainLoop, the close action
#include <X11/Xlib.h>      // XSetErrorHandler: GLX's refusal of a context
#include "vandrel.h"       // InitVandrel, PlayVandrel, FreeVandrel
#include "renderer.h"      // MAX_PICTURE_SIDE
#include <algorithm>       // std::min
#include <cstdarg>         // va_list: freeglut's error messages
#include <cstdio>          // printf, vsnprintf
#include <cstdlib>         // strtol, exit
#include <cstring>         // strstr
#include "allocator.h"     // keepFreedMemory
#include "runfolder.h"     // enterRunFolder: data/ and shaders/ found from any folder

static bool released = false;   // FreeVandrel has run
static const int MIN_SIDE = 64, MAX_SIDE = 16384;   // the sides the command line accepts
static XErrorHandler xErrorBefore = nullptr;          // Xlib's handler, back once the window is made

// One frame: the demo draws into the back buffer, then it is shown.
static void display_event()
{
    PlayVandrel();
    glutSwapBuffers();
}

// Escape leaves the loop; every other key, and the pointer, is ignored.
static void keyboard_event(unsigned char key, int, int)
{
    if (key == 27)
        glutLeaveMainLoop();
}

// The window is going (closed, or the loop has ended): release the demo while its context lives.
static void close_event()
{
    if (!released)
        FreeVandrel();
    released = true;
}

// The window got its size (at start, and when it went full screen): the picture fills it.
static void reshape_event(int width, int height)
{
    ResizeVandrel(width, height);
}

// freeglut's fatal errors (no display, no OpenGL 4.1 core context, the X server gone): one
// line on standard output and status 1, like the program's other fatal errors.
static void error_event(const char *format, va_list args)
{
    char message[512];
    vsnprintf(message, sizeof message, format, args);
    if (strstr(message, "Unable to create OpenGL"))
        printf("GLUT: OpenGL 4.1 is needed, the display offers no 4.1 core context (%s)\n", message);
    else
        printf("GLUT: %s\n", message);
    exit(1);
}

// An X error while the window and its context are made: a display without OpenGL 4.1 core
// refuses the context with one (GLXBadFBConfig), which Xlib's own handler would turn into an
// exit without a word. Passed over, freeglut finds no context and says so through error_event.
static int creation_error_event(Display *, XErrorEvent *)
{
    return 0;
}

// The widest picture this context can render, within MAX_PICTURE_SIDE: what the viewport, a
// renderbuffer and a texture (the renderer's buffers are textures) allow.
static int renderableSide()
{
    GLint viewport[2] = {0, 0}, renderbuffer = 0, texture = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    int side = MAX_PICTURE_SIDE;
    for (GLint limit : {viewport[0], viewport[1], renderbuffer, texture})
        if (limit > 0)
            side = std::min(side, (int)limit);
    return side;
}

// The height a 16:9 picture `side` pixels wide needs: a taller window only adds letterbox bars.
static int pictureHeight(int side)
{
    return (side * 9 + 15) / 16;
}

// One side from the command line: a whole number from MIN_SIDE to MAX_SIDE, or -1.
static int sideFrom(const char *text)
{
    char *end = nullptr;
    long side = strtol(text, &end, 10);
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || side < MIN_SIDE || side > MAX_SIDE)
        return -1;
    return (int)side;
}

// Command line, window, demo, loop; then release.
int main(int argc, char **argv)
{
    keepFreedMemory();
    enterRunFolder();

    int width = 1024, height = 768;
    if (argc == 3) {
        int w = sideFrom(argv[1]), h = sideFrom(argv[2]);
        if (w > 0 && h > 0) {
            width = w;
            height = h;
        } else {
            printf("GLUT: the size \"%s %s\" is not two whole numbers from %d to %d; the demo runs at 1024x768\n",
                   argv[1], argv[2], MIN_SIDE, MAX_SIDE);
        }
    }
    glutInitErrorFunc(error_event);
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutInitContextVersion(4, 1);
    glutInitContextProfile(GLUT_CORE_PROFILE);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    // The window goes full screen at once: it never needs more than the largest picture.
    glutInitWindowSize(std::min(width, MAX_PICTURE_SIDE), std::min(height, pictureHeight(MAX_PICTURE_SIDE)));
    xErrorBefore = XSetErrorHandler(creation_error_event);
    glutCreateWindow("Vandrel");
    XSetErrorHandler(xErrorBefore);
    int mostWidth = renderableSide(), mostHeight = pictureHeight(mostWidth);
    if (width > mostWidth || height > mostHeight) {
        int w = std::min(width, mostWidth), h = std::min(height, mostHeight);
        printf("GLUT: %dx%d is more than this OpenGL can render (at most %dx%d); the demo runs at %dx%d\n", width,
               height, mostWidth, mostHeight, w, h);
        width = w;
        height = h;
    }
    glutFullScreen();
    glutDisplayFunc(display_event);
    glutKeyboardFunc(keyboard_event);
    glutIdleFunc(glutPostRedisplay);
    glutCloseFunc(close_event);
    glutReshapeFunc(reshape_event);

    InitVandrel(width, height);
    glutMainLoop();
    close_event();   // in case the toolkit ever returns with the window still there
    return 0;
}
