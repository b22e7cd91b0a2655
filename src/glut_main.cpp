// glut_main.cpp - entry of the GLUT program, vandrel_glut: the window size from the command
// line, a full-screen freeglut window, the demo, and the toolkit's loop until Escape or until
// the window is closed.
//
// freeglut destroys the window and its GL context before glutMainLoop returns, so the demo is
// released from the window's close callback, which freeglut calls on both ways out with the
// context still current; after the loop nothing is left for FreeVandrel to reach.
#include "gl.h"            // GLEW first: it must come before any other GL header
#include <GL/freeglut.h>   // window, callbacks, glutLeaveMainLoop, the close action
#include "vandrel.h"       // InitVandrel, PlayVandrel, FreeVandrel
#include <cstdlib>         // atoi
#include "allocator.h"     // keepFreedMemory
#include "runfolder.h"     // enterRunFolder: data/ and shaders/ found from any folder

static bool released = false;   // FreeVandrel has run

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

// Command line, window, demo, loop; then release.
int main(int argc, char **argv)
{
    keepFreedMemory();
    enterRunFolder();

    int width = 1024, height = 768;
    if (argc == 3) {
        width = atoi(argv[1]);
        height = atoi(argv[2]);
    }
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow("Vandrel");
    glutFullScreen();
    glutDisplayFunc(display_event);
    glutKeyboardFunc(keyboard_event);
    glutIdleFunc(glutPostRedisplay);
    glutCloseFunc(close_event);

    InitVandrel(width, height);
    glutMainLoop();
    close_event();   // in case the toolkit ever returns with the window still there
    return 0;
}
