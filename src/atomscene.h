// atomscene.h - seconds 255 to 285: a nucleus circled by eight coloured lights.
#pragma once
#include "gl.h"        // GLuint
#include "mesh3d.h"    // Mesh3D

extern Mesh3D *nucleus;          // "data/atom.obj"
extern GLuint atomshaders[3];    // geometry, vertex, fragment stage of the nucleus program
extern GLuint atomprg;           // the nucleus program
extern GLuint ppshaders[3];      // vertex, geometry, fragment stage of the light-point program
extern GLuint ppprg;             // the light-point program
extern float lightpos[24];       // this frame's eight light positions, x, y, z each
extern GLuint lightvao;          // the light points' vertex array
extern GLuint lightvbo;          // their 96-byte vertex buffer, rewritten every frame

void initAtomScene(float *pmatrix);
void atomScene(double time);
void freeAtomScene();

// The camera position at demo time t: circling the z axis at radius 10 in the plane z = 10.
void atomCameraAt(double t, float *position);
// The eight light positions at demo time t (24 floats, light 0 first).
void atomLightsAt(double t, float *positions);
