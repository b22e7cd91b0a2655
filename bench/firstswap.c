/* firstswap.c - preloaded into a program by bench_glut: on the program's first buffer swap it
 * writes "first swap <seconds>" (the monotonic clock, the same in every process) on its
 * standard output, then swaps as the program asked. Both programs present through
 * glXSwapBuffers (freeglut's glutSwapBuffers too), so this marks the first frame on screen. */
#define _GNU_SOURCE
#include <GL/glx.h>   /* glXSwapBuffers' signature */
#include <dlfcn.h>    /* dlsym(RTLD_NEXT): the real glXSwapBuffers */
#include <stdio.h>    /* snprintf */
#include <time.h>     /* clock_gettime */
#include <unistd.h>   /* write: unbuffered, whatever the program does with stdout */

/* The preloaded swap: notes the first one, then calls the library's. */
void glXSwapBuffers(Display *dpy, GLXDrawable drawable)
{
    static int swapped = 0;
    static void (*real)(Display *, GLXDrawable) = 0;
    if (!real)
        real = (void (*)(Display *, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (!swapped) {
        struct timespec t;
        char line[64];
        clock_gettime(CLOCK_MONOTONIC, &t);
        int n = snprintf(line, sizeof line, "first swap %.6f\n", (double)t.tv_sec + (double)t.tv_nsec * 1e-9);
        if (write(1, line, (size_t)n) < 0) {}
        swapped = 1;
    }
    real(dpy, drawable);
}
