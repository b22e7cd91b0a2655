// mesh3d.h - de-indexed triangle meshes loaded from Wavefront OBJ files.
#pragma once
#include "gl.h"
#include <cstdint>
#include <cstdio>         // FILE for readOBJ

struct Mesh3D {
    float *vertices;     // 3 floats per vertex
    float *normals;      // 3 floats per vertex
    float *colors;       // 4 floats per vertex
    float *texcoords;    // 2 floats per vertex
    uint32_t *indices;   // 0, 1, 2, ... one per vertex
    uint32_t vcount;
    uint32_t ncount;
    uint32_t ccount;
    uint32_t tcount;
    uint32_t icount;
    GLuint vao;
    GLuint vbo[5];       // positions, normals, colours, texture coordinates, indices
};

// Parser records, used only while a file is read.
struct VertexCoord { float x, y, z; };
struct TexCoord { float u, v; };
struct Index {
    unsigned int vertices[3];
    unsigned int texcoords[3];
    unsigned int normals[3];
};

Mesh3D *loadOBJ(const char *filename);
int drawMesh3D(Mesh3D *mesh);
int freeMesh3D(Mesh3D *mesh);

// The loader's internal steps; scenes use only the three operations above.
// A list starts as nullptr with count 0, grows by doubling and is released with free().
// Fields missing from a "v", "vn" or "vt" line read as 0.
void addVertices(const char *line, VertexCoord **vertices, uint32_t *count);
void addTexCoords(const char *line, TexCoord **texcoords, uint32_t *count);
// Adds the face of an "f" line; vnum, tnum and nnum are the list lengths so far, from which
// negative (relative) numbers count back. A number that is absent, 0 or before the start of
// its list is stored as 0 ("none"). A line with fewer than three corners adds nothing.
void addIndices(const char *line, Index **indices, uint32_t *count, uint32_t vnum, uint32_t tnum,
                uint32_t nnum);
// The de-indexed mesh over icount faces; counts are list lengths in elements. A face whose
// position numbers are not all within 1..vnum is left out; a normal or texture-coordinate
// number outside its list gives zeros, as do all normals (texcoords) when ncount (tcount) is 0.
// nullptr only when not even an empty record can be allocated.
Mesh3D *buildMesh(const Index *indices, uint32_t icount, const VertexCoord *vertices, uint32_t vnum,
                  const VertexCoord *normals, uint32_t ncount, const TexCoord *texcoords,
                  uint32_t tcount);
// Uploads the arrays into a new vertex array and five buffers (locations 0 to 3).
void createOpenGLBinding(Mesh3D *mesh);
// loadOBJ without GL: parses the open file and builds the mesh; vao and vbo stay 0.
// name only labels the messages.
Mesh3D *readOBJ(FILE *fp, const char *name);
