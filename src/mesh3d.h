// mesh3d.h - de-indexed triangle meshes loaded from Wavefront OBJ files.
#pragma once
#include "gl.h"
#include <cstdint>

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
