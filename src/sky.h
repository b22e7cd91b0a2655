// sky.h - the night-sky dome that the ant, molecule, atom and embryo scenes draw.
#pragma once
#include "gl.h"        // GLuint
#include "mesh3d.h"    // Mesh3D

extern Mesh3D *sky;            // the dome, "data/sky.obj"
extern GLuint nightskytext;    // "data/texture/night_sky.png"
extern GLuint skyshaders[2];   // "shaders/sky.vs", "shaders/sky.fs"
extern GLuint skyprg;          // the sky program

void initSky();
void drawSky(const float *pmatrix, const float *camera, float size);
void freeSky();
