/* firstswap.c - preloaded into a program by bench_glut and bench_startup: on the program's
 * first buffer swap it writes "first swap <seconds> faults <minor> <major> cpu <seconds> peak
 * <kB>" on its standard output (the monotonic clock, the same in every process; the page
 * faults, CPU time and peak resident memory of the whole process so far), then swaps as the
 * program asked. Both programs
 * present through glXSwapBuffers (freeglut's glutSwapBuffers too), so this marks the first
 * frame on screen. */
#define _GNU_SOURCE
#include <GL/glx.h>   /* glXSwapBuffers' signature */
#include <dlfcn.h>    /* dlsym(RTLD_NEXT): the real glXSwapBuffers */
#include <stdio.h>    /* snprintf */
#include <sys/resource.h> /* getrusage: page faults and CPU time so far */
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
        struct rusage use;
        char line[160];
        clock_gettime(CLOCK_MONOTONIC, &t);
        getrusage(RUSAGE_SELF, &use);
        int n = snprintf(line, sizeof line, "first swap %.6f faults %ld %ld cpu %.3f peak %ld\n",
                         (double)t.tv_sec + (double)t.tv_nsec * 1e-9, use.ru_minflt, use.ru_majflt,
                         (double)(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                             (double)(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6, use.ru_maxrss);
        if (write(1, line, (size_t)n) < 0) {}
        swapped = 1;
    }
    real(dpy, drawable);
}
