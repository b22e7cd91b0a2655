// vandrel.h - the director: loads everything, then draws one frame of the timeline per call.
#pragma once
#include "gl.h"         // GLuint
#include "renderer.h"   // Renderer

extern Renderer render;        // the two-pass renderer; its screen program is the post-process
extern float pmatrix[16];      // the projection that every scene shares (the ant scene rewrites it)
extern GLuint bxtex;           // overlay logos: the maker group, "data/texture/brellix.png"
extern GLuint titletex;        // the title, "data/texture/vandrel.png"
extern GLuint crewtex;         // the credits, "data/texture/korrindax.png"
extern GLuint velgardtex;      // the release event, "data/texture/velgard_2013.png"
extern GLuint zerotex;         // the overlay when no logo is scheduled: 0 (none) in vandrel

void InitVandrel(int w, int h);
void PlayVandrel();
void FreeVandrel();
void ResizeVandrel(int width, int height);   // the second stage fills a window of this size
void selectScene(double time);
void selectPostProcess(double time);

// The per-program part of the director. The programs differ only here, so each links one
// small module that supplies these five, and the director itself exists once:
//   vandrel          src/bx_director.cpp    the clock of bx_time, no fifth logo
//   vandrel-capture  tools/capture_clock.cpp a clock the tool sets frame by frame
//   vandrel_glut     its own module         GLEW, the music as the clock, "zero.png"
void PrepareVandrel();         // first step of InitVandrel (GL entry points where a program loads them)
const char *FallbackLogoFile(); // the logo loaded after the four as zerotex; nullptr: none (0)
void StartShow();              // last step of InitVandrel: demo time 0 from here; vandrel_glut also opens
                               // its sound device and starts the music here
double ReadDemoClock();        // the demo time of this frame, in seconds; read once per PlayVandrel
void EndShow();                // in FreeVandrel right after freeSky; vandrel_glut releases the music here
