// x11_probe - opens the demo's window and context in a process of its own, so a test can
// try CreateScene under a GL driver of its choice; prints the GL version it got.
// Exit status: 0 with a context, 2 when CreateScene reports -1.
#include "gl.h"       // first: the GL entry points with their prototypes
#include "bx_x11.h"
#include <cstdio>

int main()
{
    if (CreateScene(64, 64, 0) != 0)
        return 2;
    printf("context %s\n", (const char *)glGetString(GL_VERSION));
    RestoreScene();
    return 0;
}
