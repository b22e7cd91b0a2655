// pdb.h - molecules from Protein Data Bank files, drawn as one mesh of small spheres.
#pragma once
#include "gl.h"
#include <cstdint>

struct ATOM { float px, py, pz; };

struct PDB {
    unsigned long atomnum;
    ATOM *atoms;          // room for exactly 10000 atoms, centred on their mean
    float *vertices;      // 3 floats per vertex
    float *normals;       // 3 floats per vertex
    float *colors;        // 3 floats per vertex
    uint32_t *indices;
    unsigned int vcount;
    unsigned int ncount;
    unsigned int ccount;
    unsigned int icount;
    unsigned int vmax;    // capacity in floats of vertices, normals and colors
    unsigned int imax;    // capacity in entries of indices
    GLuint vao;
    GLuint vbo[4];        // positions, normals, colours, indices
};

// 0 on success, -1 when the file cannot be opened, -2 when the atom array cannot be allocated.
int loadPDB(PDB *pdb, const char *filename);
void generateMesh(PDB *pdb);
void generateSpheres(PDB *pdb, float posx, float posy, float posz, float r, float step);
void lazyRealloc(PDB *pdb);
void drawPDB(PDB pdb);
void freePDB(PDB *pdb);
