// embryo.h - seconds 285 to 330: the embryo beside the turning earth.
#pragma once
#include "gl.h"        // GLuint
#include "mesh3d.h"    // Mesh3D

extern Mesh3D *embryo;            // "data/embryo.obj", placed in the scene's coordinates
extern Mesh3D *earth;             // "data/earth.obj", a globe at the origin
extern GLuint earthtex;           // "data/texture/earth.png"
extern GLuint embryoshaders[2];   // "shaders/embryo.vs", "shaders/embryo.fs"
extern GLuint embryoprg;          // outputs "FragColor" -> 0, "BloomColor" -> 1
extern GLuint earthshaders[2];    // "shaders/earth.vs", "shaders/earth.fs"
extern GLuint earthprg;

void initEmbryoScene(float *pmatrix);
void embryoScene(double time);
void freeEmbryoScene();
