// glut_director.cpp - the GLUT program's part of the director (see vandrel.h): GL entry points
// come from GLEW, "data/texture/zero.png" shows whenever no other logo is due, and the demo
// time is the position of the music being heard, so picture and sound share one time base.
#include "vandrel.h"      // the per-program hooks
#include "gl.h"           // glewInit (this program's core is built with VANDREL_GLEW)
#include "glut_sound.h"   // the music and what of it is heard
#include <cstdio>         // printf
#include <cstdlib>        // exit
#include "frame_pace.h"   // frameShows: a frame is shown when it reaches the screen
#include "monoclock.h"    // monotonicSeconds: the frames' pace
#include "sound_clock.h"  // soundClockTime: the clock the music's reports move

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

// The sound device opens and the music is loaded after all other content; it starts at once:
// its first sample heard is time 0.
void StartShow()
{
    openSoundDevice();
    loadSoundTrack("data/mantra.ogg");
    startMusicAndClock();
    resetFramePace();
}

// The position heard when this frame reaches the screen, never before the last frame's.
double ReadDemoClock()
{
    double now = monotonicSeconds();
    reportSoundHeard(now);
    return frameShows(soundClockTime(now), now);
}

// The music goes after the sky, before the scenes.
void EndShow()
{
    freeSoundTrack();
    closeSoundDevice();
}
