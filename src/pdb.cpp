// pdb.cpp - molecules from Protein Data Bank files, drawn as one mesh of small spheres.
//
// loadPDB keeps only atom positions (ATOM and HETATM records, at most 10000) and centres
// them on their mean; generateMesh puts a 91-vertex latitude-longitude sphere around every
// atom in one indexed mesh and uploads it. The arrays grow in fixed steps of 100 vertices
// (the blocks behind them by half again when they move).
#include "pdb.h"

#include <cfloat>    // FLT_MAX
#include <cmath>     // fabs, sinf, cosf
#include <cstdio>    // FILE, fopen, getline (POSIX)
#include <cstdlib>   // malloc, realloc, free, strtod
#include <cstring>   // strncmp, strtok_r (POSIX)
#include <malloc.h>  // malloc_usable_size (glibc)

// Room of the atom array; later atom records are ignored.
static const unsigned long PDB_MAX_ATOMS = 10000;
// Growth step of the mesh arrays: 100 vertices (300 floats) and 600 indices.
static const unsigned int PDB_VSTEP = 300;
static const unsigned int PDB_ISTEP = 600;

// True when the text from tok up to its end is one decimal number that a float can hold;
// stores it in value. A trailing carriage return (a file with DOS line ends) is allowed.
static bool parseCoordinate(const char *tok, float *value)
{
    char *end = nullptr;
    double d = strtod(tok, &end);
    if (end == tok)
        return false;
    if (*end == '\r')
        end++;
    if (*end != '\0')
        return false;
    if (!(std::fabs(d) <= FLT_MAX))   // also false for NaN
        return false;
    *value = (float)d;
    return true;
}

// Reads the x, y, z of one kept line: the seventh to ninth tokens separated by spaces and
// newlines. False when the line has fewer than nine tokens or one of them is not a number.
static bool parseAtomLine(char *line, float xyz[3])
{
    int n = 0;
    char *save = nullptr;
    for (char *tok = strtok_r(line, " \n", &save); tok; tok = strtok_r(nullptr, " \n", &save)) {
        if (n >= 6 && !parseCoordinate(tok, &xyz[n - 6]))
            return false;
        if (++n == 9)
            return true;
    }
    return false;
}

// Reads the atoms of one PDB file into pdb and centres them; 0, -1 (no file) or -2 (no memory).
int loadPDB(PDB *pdb, const char *filename)
{
    FILE *f = fopen(filename, "r");
    if (!f)
        return -1;
    ATOM *atoms = (ATOM *)malloc(PDB_MAX_ATOMS * sizeof(ATOM));
    if (!atoms) {
        fclose(f);
        return -2;
    }
    pdb->atoms = atoms;
    pdb->atomnum = 0;

    double sum[3] = {0, 0, 0};
    char *line = nullptr;
    size_t cap = 0;
    while (pdb->atomnum < PDB_MAX_ATOMS && getline(&line, &cap, f) != -1) {
        if (strncmp(line, "ATOM", 4) != 0 && strncmp(line, "HETATM", 6) != 0)
            continue;
        float xyz[3];
        if (!parseAtomLine(line, xyz))
            continue;   // too few tokens or not numbers: the line says nothing usable
        ATOM *a = &atoms[pdb->atomnum++];
        a->px = xyz[0];
        a->py = xyz[1];
        a->pz = xyz[2];
        sum[0] += (double)xyz[0];
        sum[1] += (double)xyz[1];
        sum[2] += (double)xyz[2];
    }

    // Without atoms there is no mean to move to.
    if (pdb->atomnum > 0) {
        double n = (double)pdb->atomnum;
        double mx = sum[0] / n, my = sum[1] / n, mz = sum[2] / n;
        for (unsigned long i = 0; i < pdb->atomnum; i++) {
            atoms[i].px = (float)((double)atoms[i].px - mx);
            atoms[i].py = (float)((double)atoms[i].py - my);
            atoms[i].pz = (float)((double)atoms[i].pz - mz);
        }
    }

    pdb->vertices = nullptr;
    pdb->normals = nullptr;
    pdb->colors = nullptr;
    pdb->indices = nullptr;
    pdb->vcount = pdb->ncount = pdb->ccount = pdb->icount = 0;
    pdb->vmax = pdb->imax = 0;
    fclose(f);
    free(line);
    return 0;
}

// Builds the sphere mesh of every atom and uploads it into a vertex array and four buffers.
void generateMesh(PDB *pdb)
{
    lazyRealloc(pdb);
    for (unsigned long i = 0; i < pdb->atomnum; i++) {
        unsigned int before = pdb->vcount;
        generateSpheres(pdb, pdb->atoms[i].px, pdb->atoms[i].py, pdb->atoms[i].pz, 1, 0.5f);
        if (pdb->vcount == before)
            break;   // the arrays could not grow: keep the spheres built so far
    }

    glGenVertexArrays(1, &pdb->vao);
    glBindVertexArray(pdb->vao);
    glGenBuffers(4, pdb->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, pdb->vbo[0]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)pdb->vcount * sizeof(float), pdb->vertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, pdb->vbo[1]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)pdb->ncount * sizeof(float), pdb->normals, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, pdb->vbo[2]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)pdb->ccount * sizeof(float), pdb->colors, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pdb->vbo[3]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)pdb->icount * sizeof(uint32_t), pdb->indices,
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Appends one latitude-longitude sphere of radius r around (posx, posy, posz).
// The loop counters are floats stepped in float arithmetic and compared in double, which
// fixes the shape: with step 0.5 there are 7 rings of 13 vertices and 468 indices.
// If the arrays cannot grow, the unfinished sphere is taken back whole and nothing is added.
void generateSpheres(PDB *pdb, float posx, float posy, float posz, float r, float step)
{
    const double pi = 3.141592653589793;
    const unsigned int firstv = pdb->vcount, firsti = pdb->icount;
    // A step that is not positive, or so fine that the counters stop moving, never ends.
    if (!(step > 0.0f) || 6.283185307179586 / (double)step > 1e6)
        return;
    const unsigned int R = (unsigned int)(6.283185307179586 / (double)step);
    uint32_t highest = 0;   // largest index emitted for this sphere

    for (float theta = 0; (double)theta < pi; theta += step) {
        for (float phi = -3.1415927f; (double)phi < pi; phi += step) {
            // Room for one more vertex in each array and its six indices.
            if (pdb->vcount + 3 > pdb->vmax || pdb->ncount + 3 > pdb->vmax ||
                pdb->ccount + 3 > pdb->vmax || pdb->icount + 6 > pdb->imax) {
                pdb->vcount = pdb->ncount = pdb->ccount = firstv;
                pdb->icount = firsti;
                return;
            }
            float st = sinf(theta), ct = cosf(theta), sp = sinf(phi), cp = cosf(phi);
            float *v = pdb->vertices + pdb->vcount;
            v[0] = cp * (st * r) + posx;
            v[1] = sp * (st * r) + posy;
            v[2] = ct * r + posz;
            pdb->vcount += 3;
            float *c = pdb->colors + pdb->ccount;
            c[0] = c[1] = c[2] = 1;
            pdb->ccount += 3;
            float *n = pdb->normals + pdb->ncount;
            n[0] = cp * st;
            n[1] = sp * st;
            n[2] = ct;
            pdb->ncount += 3;
            if ((double)theta < pi - (double)step) {
                uint32_t vi = pdb->vcount / 3 - 1;
                uint32_t *ix = pdb->indices + pdb->icount;
                ix[0] = vi;
                ix[1] = vi + 1;
                ix[2] = vi + 1 + R;
                ix[3] = vi;
                ix[4] = vi + 1 + R;
                ix[5] = vi + R;
                pdb->icount += 6;
                highest = vi + 1 + R;
            }
            if (pdb->vmax < pdb->vcount + 1)
                lazyRealloc(pdb);
        }
    }
    // With a step that does not divide the circle evenly the last ring may be short; a
    // sphere whose indices reach past its own vertices is taken back.
    if (pdb->icount > firsti && highest >= pdb->vcount / 3) {
        pdb->vcount = pdb->ncount = pdb->ccount = firstv;
        pdb->icount = firsti;
    }
}

// Makes block hold at least need bytes, contents kept. A block that must move takes half as
// much again as it needs, so a molecule's many small steps (about 700 for 760 atoms) copy
// each float a few times rather than once a step (glibc often grows a block where it lies;
// AddressSanitizer's realloc always moves it).
static void *holding(void *block, size_t need)
{
    if (block && malloc_usable_size(block) >= need)
        return block;
    return realloc(block, need + need / 2);
}

// Grows the three vertex arrays by 300 floats and the index array by 600 entries.
// The capacities change only when all four arrays have grown, so a failure leaves a
// record whose capacities still describe its arrays.
void lazyRealloc(PDB *pdb)
{
    if (pdb->vmax > 0xFFFFFFFFu - PDB_VSTEP || pdb->imax > 0xFFFFFFFFu - PDB_ISTEP)
        return;
    size_t vbytes = (size_t)(pdb->vmax + PDB_VSTEP) * sizeof(float);
    size_t ibytes = (size_t)(pdb->imax + PDB_ISTEP) * sizeof(uint32_t);
    float *p;
    if (!(p = (float *)holding(pdb->vertices, vbytes)))
        return;
    pdb->vertices = p;
    if (!(p = (float *)holding(pdb->normals, vbytes)))
        return;
    pdb->normals = p;
    if (!(p = (float *)holding(pdb->colors, vbytes)))
        return;
    pdb->colors = p;
    uint32_t *q = (uint32_t *)holding(pdb->indices, ibytes);
    if (!q)
        return;
    pdb->indices = q;
    pdb->vmax += PDB_VSTEP;
    pdb->imax += PDB_ISTEP;
}

// Draws the whole molecule; the caller has made its program current and set the uniforms.
void drawPDB(PDB pdb)
{
    if (pdb.vao == 0 || pdb.icount == 0)
        return;
    glBindVertexArray(pdb.vao);
    glDrawElements(GL_TRIANGLES, (GLsizei)pdb.icount, GL_UNSIGNED_INT, nullptr);
}

// Frees the arrays and deletes the GL objects; the record is left empty, so a second call is harmless.
void freePDB(PDB *pdb)
{
    pdb->atomnum = 0;
    free(pdb->atoms);
    free(pdb->vertices);
    free(pdb->normals);
    free(pdb->colors);
    free(pdb->indices);
    pdb->atoms = nullptr;
    pdb->vertices = pdb->normals = pdb->colors = nullptr;
    pdb->indices = nullptr;
    pdb->vcount = pdb->ncount = pdb->ccount = pdb->icount = 0;
    pdb->vmax = pdb->imax = 0;
    if (pdb->vbo[0] || pdb->vbo[1] || pdb->vbo[2] || pdb->vbo[3])
        glDeleteBuffers(4, pdb->vbo);
    if (pdb->vao)
        glDeleteVertexArrays(1, &pdb->vao);
    pdb->vbo[0] = pdb->vbo[1] = pdb->vbo[2] = pdb->vbo[3] = 0;
    pdb->vao = 0;
}
