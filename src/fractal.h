// fractal.h - seconds 180 to 255: a fractal of cubes, first a spinning wall, then a shaft.
#pragma once
#include "gl.h"        // GLuint
#include <cstdint>     // uint32_t

// The corner of a cube that points back toward its parent's centre, one sign per axis in the
// order x, y, z (p positive, n negative); zero marks the root.
enum Block : int32_t { zero = 0, ppp = 1, pnn = 2, npn = 3, nnp = 4, ppn = 5, pnp = 6, npp = 7, nnn = 8 };

// The generated object: 457 cubes of 24 vertices and 36 indices each.
constexpr uint32_t FRACTAL_CUBES = 457;
constexpr uint32_t FRACTAL_VERTEX_FLOATS = FRACTAL_CUBES * 72;   // 32,904 floats, also the normals
constexpr uint32_t FRACTAL_TEXCOORD_FLOATS = 16000;              // allocated, never filled
constexpr uint32_t FRACTAL_INDICES = FRACTAL_CUBES * 36;         // 16,452 indices

// Module state: the geometry arrays with their fill counts, and what holds them in GL.
extern float *vertices;        // 3 floats per vertex
extern float *normals;         // 3 floats per vertex, the face's normal
extern float *texcoords;       // never written
extern uint32_t *indices;      // triangle list
extern uint32_t vc, nc, tc, ic;   // floats written to vertices, normals, texcoords; indices written
extern uint32_t vmax, imax;    // capacity of vertices and normals (floats) and of indices
extern GLuint vao;
extern GLuint vbo[4];          // positions, normals, texture coordinates (empty), indices
extern GLuint fracshaders[2];  // vertex, fragment
extern GLuint fracprg;

// Appends the cube centred at (x, y, z) with edge size and, recursively, its corner cubes:
// depths startdepth to enddepth - 1 are written. A call whose cubes would not fit the arrays
// writes nothing and says so.
void cube(float x, float y, float z, float size, int depth, int startdepth, int enddepth, Block block);

void initFractalScene(float *pm);
void fractalScene(double time);
void drawWall(double time);
void drawTunnel(double time);
void freeFractalScene();
