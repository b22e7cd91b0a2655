// glut_director.cpp - the GLUT program's part of the director (see vandrel.h): GL entry points
// come from GLEW, "data/texture/zero.png" shows whenever no other logo is due, and the demo
// time is the position of the music being heard, so picture and sound share one time base.
#include "vandrel.h"      // the per-program hooks
#include "gl.h"           // glewInit (this program's core is built with VANDREL_GLEW)
#include "glut_sound.h"   // the music and its position
#include <cstdio>         // printf
#include <cstdlib>        // exit
#include <algorithm>      // std::max, std::nth_element
#include "monoclock.h"    // monotonicSeconds: the frames' pace

// Loads the GL entry points before anything else touches GL. Without OpenGL 4.1 nothing of the
// demo can draw, so the program ends with a clear line instead of running black.
void PrepareVandrel()
{
    glewExperimental = GL_TRUE;   // a core context lists its extensions only one by one
    GLenum err = glewInit();
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; i++) {}   // glewInit asked for the old extension string
    if (err != GLEW_OK || !GLEW_VERSION_4_1) {
        const GLubyte *version = glGetString(GL_VERSION);
        printf("GLUT: OpenGL 4.1 is needed, the context offers %s (%s)\n",
               version ? (const char *)version : "none", glewGetErrorString(err));
        exit(1);
    }
}

// The fifth logo, after the title's.
const char *FallbackLogoFile() { return "data/texture/zero.png"; }

// The frames' pace, for showing each frame at the moment it reaches the screen.
static const int PACE_FRAMES = 5;        // the frames whose intervals set the pace
static const double MAX_AHEAD = 0.25;    // the most a frame is shown ahead of its reading
static double intervals[PACE_FRAMES];    // the last frames' intervals, the oldest overwritten
static int intervalCount = 0;
static double lastRead = 0;              // monotonic time of the previous frame's reading, 0 before the first
static double ahead = 0;                 // how far this frame is shown ahead of the sound
static double lastTime = 0;              // the previous frame's demo time

// The music is loaded after all other content and starts at once: its first sample is time 0.
void StartDemoClock()
{
    openSoundDevice();
    loadSoundTrack("data/mantra.ogg");
    playSoundTrack();
    lastRead = ahead = lastTime = 0;
    intervalCount = 0;
}

// The position heard when this frame reaches the screen: a frame is on screen about one
// frame interval after its time is read, so the reading runs that far ahead of the sound. The
// interval is the median of the last five frames': one stall does not move it, and a run of
// slower or faster frames moves it within three frames.
double ReadDemoClock()
{
    double now = monotonicSeconds();
    if (lastRead > 0)
        intervals[intervalCount++ % PACE_FRAMES] = now - lastRead;
    lastRead = now;
    int n = std::min(intervalCount, PACE_FRAMES);
    if (n > 0) {
        double sorted[PACE_FRAMES];
        std::copy(intervals, intervals + n, sorted);
        std::nth_element(sorted, sorted + n / 2, sorted + n);
        ahead = std::min(sorted[n / 2], MAX_AHEAD);
    }
    updateSound();
    lastTime = std::max(lastTime, soundTrackTime() + ahead);
    return lastTime;
}

// The music goes after the sky, before the scenes.
void StopDemoClock()
{
    freeSoundTrack();
    closeSoundDevice();
}
