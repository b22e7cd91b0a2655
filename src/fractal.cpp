// fractal.cpp - seconds 180 to 255: one fractal object, a cube with smaller cubes centred on its
// corners, three generations deep, built once on the processor into a single indexed mesh and
// drawn many times per frame with different model matrices.
//
// Until the drop (197 s) a 10 x 10 wall of copies, all spinning in step, rises toward the
// falling camera; from the drop on the camera flies down a shaft of 120 still copies in two
// columns while its gaze sways. The scene has no texture, no sky and no Mesh3D: it owns its
// arrays and buffers. The shaders read everything they need from the three matrices and the
// geometry itself (see shaders/frac.vs).
#include "fractal.h"

#include "matrix.h"     // lookAt, rotate, translate, matrixMultiply4x4
#include "shader.h"     // loadShader, createProgram, bindVarToBuff
#include "timeline.h"   // FRACTAL_START_TIME, DROP_TIME, the camera's fall
#include <cmath>        // sin, cos
#include <cstdio>       // printf
#include <cstdlib>      // malloc, free, exit

// ---- module state -----------------------------------------------------------------------
float *vertices = nullptr;
float *normals = nullptr;
float *texcoords = nullptr;
uint32_t *indices = nullptr;
uint32_t vc = 0, nc = 0, tc = 0, ic = 0;
uint32_t vmax = 0, imax = 0;
GLuint vao = 0;
GLuint vbo[4] = {0, 0, 0, 0};
GLuint fracshaders[2] = {0, 0};
GLuint fracprg = 0;
static float *perspective = nullptr;   // the director's projection, shared with every scene

// ---- the unit-cube template: 6 faces of 4 corners, half-edge 1, centred at the origin ----
static const float v[72] = {
    -1, -1, -1,  -1, -1, 1,  1, -1, 1,  1, -1, -1,    // 0: bottom (-y)
    -1, 1, -1,   -1, 1, 1,   1, 1, 1,   1, 1, -1,     // 1: top (+y)
    -1, -1, -1,  -1, 1, -1,  1, 1, -1,  1, -1, -1,    // 2: back (-z)
    -1, -1, 1,   -1, 1, 1,   1, 1, 1,   1, -1, 1,     // 3: front (+z)
    -1, -1, -1,  -1, -1, 1,  -1, 1, 1,  -1, 1, -1,    // 4: left (-x)
    1, -1, -1,   1, -1, 1,   1, 1, 1,   1, 1, -1,     // 5: right (+x)
};
static const float n[72] = {
    0, -1, 0,  0, -1, 0,  0, -1, 0,  0, -1, 0,
    0, 1, 0,   0, 1, 0,   0, 1, 0,   0, 1, 0,
    0, 0, -1,  0, 0, -1,  0, 0, -1,  0, 0, -1,
    0, 0, 1,   0, 0, 1,   0, 0, 1,   0, 0, 1,
    -1, 0, 0,  -1, 0, 0,  -1, 0, 0,  -1, 0, 0,
    1, 0, 0,   1, 0, 0,   1, 0, 0,   1, 0, 0,
};
// Two triangles per face, counter-clockwise seen from outside, relative to the cube's first vertex.
static const int offset[36] = {
    0, 2, 1, 0, 3, 2,
    4, 5, 6, 4, 6, 7,
    8, 9, 10, 8, 10, 11,
    12, 15, 14, 12, 14, 13,
    16, 17, 18, 16, 18, 19,
    20, 23, 22, 20, 22, 21,
};

// The corner children in emission order: the corner's signs, the parent direction that skips
// it (that child would lie inside the cube's own parent) and the child's own direction back.
struct Corner {
    float sx, sy, sz;
    Block skip, child;
};
static const Corner corners[8] = {
    {1, 1, -1, ppn, nnp},  {1, -1, -1, pnn, npp}, {-1, -1, -1, nnn, ppp}, {-1, 1, -1, npn, pnp},
    {1, 1, 1, ppp, nnn},   {1, -1, 1, pnp, npn},  {-1, -1, 1, nnp, ppn},  {-1, 1, 1, npp, pnn},
};

// ---- local helpers ----------------------------------------------------------------------

// Allocates one of the scene's arrays. Without it there is no scene to show, and nothing of GL
// exists yet to release: one line, and the process ends with a failure status.
static void *allocateOrExit(size_t bytes, const char *what)
{
    void *p = malloc(bytes);
    if (!p) {
        printf("FRACTAL: out of memory: cannot allocate %zu bytes for the %s\n", bytes, what);
        exit(EXIT_FAILURE);
    }
    return p;
}

// How many cubes a cube() call emits, or more than any array holds (UINT64_MAX) when the
// recursion would never reach enddepth. 1 cube at the call's own depth, then 8 children for
// the root and 7 for every other cube, so 8 x 7^(d-1) at relative depth d below a root.
static uint64_t cubeCount(int depth, int startdepth, int enddepth, Block block)
{
    if (depth > enddepth)
        return UINT64_MAX;
    const uint64_t limit = (uint64_t)1 << 40;    // beyond any array: stop counting
    uint64_t total = 0, level = 1;
    for (int d = depth; d < enddepth; d++) {
        if (d >= startdepth)
            total += level;
        if (total > limit)
            return UINT64_MAX;
        level *= (d == depth && block == zero) ? 8 : 7;
        if (level > limit)
            level = limit + 1;
    }
    return total;
}

// Appends one cube and its corner subtrees; the caller has checked that they all fit.
static void emitCube(float x, float y, float z, float size, int depth, int startdepth, int enddepth, Block block)
{
    if (depth == enddepth)
        return;
    float half = size / 2;
    float third = size / 3;
    if (depth >= startdepth) {
        for (int k = 0; k < 72; k += 3) {
            vertices[vc++] = x + v[k] * half;
            vertices[vc++] = y + v[k + 1] * half;
            vertices[vc++] = z + v[k + 2] * half;
            normals[nc++] = n[k];
            normals[nc++] = n[k + 1];
            normals[nc++] = n[k + 2];
        }
        uint32_t base = vc / 3 - 24;
        for (int k = 0; k < 36; k++)
            indices[ic++] = base + (uint32_t)offset[k];
    }
    for (const Corner &c : corners) {
        if (block == c.skip)
            continue;
        emitCube(x + c.sx * half, y + c.sy * half, z + c.sz * half, third, depth + 1, startdepth, enddepth, c.child);
    }
}

// Fills vbo[stream] with count floats and points attribute `stream` of the bound vertex array
// at it, components floats per vertex.
static void uploadStream(GLuint stream, GLint components, uint32_t count, const float *data)
{
    glBindBuffer(GL_ARRAY_BUFFER, vbo[stream]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)count * 4, data, GL_DYNAMIC_DRAW);
    glVertexAttribPointer(stream, components, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(stream);
}

// Makes fracprg current with the shared projection and this frame's view matrix, finds
// "model" and turns face culling on for the copies; false when there is nothing to draw with
// (its shaders failed, and said so): drawing without a program is undefined in a core context.
// Every cube is closed and wound counter-clockwise seen from outside, so a face turned away is
// never seen: the fixed-function stage drops it before setup, half of all triangles. No other
// scene culls, so endCopies turns it off again before the scene returns.
static bool useProgram(const float *camera, GLint *model)
{
    if (!fracprg || !perspective)
        return false;
    glEnable(GL_CULL_FACE);
    glUseProgram(fracprg);
    glUniformMatrix4fv(glGetUniformLocation(fracprg, "pmatrix"), 1, GL_FALSE, perspective);
    glUniformMatrix4fv(glGetUniformLocation(fracprg, "camera"), 1, GL_FALSE, camera);
    *model = glGetUniformLocation(fracprg, "model");
    return true;
}

// After the last copy: face culling off, as the rest of the demo draws.
static void endCopies()
{
    glDisable(GL_CULL_FACE);
}

// One copy of the object with the given model matrix.
static void drawCopy(GLint model, const float *matrix)
{
    glUniformMatrix4fv(model, 1, GL_FALSE, matrix);
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, (GLsizei)ic, GL_UNSIGNED_INT, nullptr);
}

// ---- public functions -------------------------------------------------------------------

// Refuses a call whose cubes do not fit what is left of the arrays, so nothing is ever written
// past them; otherwise emits depth first, parent before children.
void cube(float x, float y, float z, float size, int depth, int startdepth, int enddepth, Block block)
{
    uint64_t count = cubeCount(depth, startdepth, enddepth, block);
    if (count == 0)
        return;
    bool fits = count != UINT64_MAX && vertices && normals && indices &&
                (uint64_t)vc + 72 * count <= vmax && (uint64_t)nc + 72 * count <= vmax &&
                (uint64_t)ic + 36 * count <= imax;
    if (!fits) {
        if (count == UINT64_MAX)
            printf("FRACTAL: a cube at depth %d never reaches end depth %d; nothing emitted\n", depth, enddepth);
        else
            printf("FRACTAL: no room for %llu cube%s in the arrays; nothing emitted\n", (unsigned long long)count,
                   count == 1 ? "" : "s");
        return;
    }
    emitCube(x, y, z, size, depth, startdepth, enddepth, block);
}

// Builds the object into arrays of exactly its size, uploads it, and builds the program.
void initFractalScene(float *pm)
{
    perspective = pm;
    vertices = (float *)allocateOrExit(FRACTAL_VERTEX_FLOATS * sizeof(float), "vertices");
    normals = (float *)allocateOrExit(FRACTAL_VERTEX_FLOATS * sizeof(float), "normals");
    texcoords = (float *)allocateOrExit(FRACTAL_TEXCOORD_FLOATS * sizeof(float), "texture coordinates");
    indices = (uint32_t *)allocateOrExit(FRACTAL_INDICES * sizeof(uint32_t), "indices");
    vmax = FRACTAL_VERTEX_FLOATS;
    imax = FRACTAL_INDICES;
    vc = nc = tc = ic = 0;

    // Edge 10 at the origin, generations 0 to 3: 1 + 8 + 56 + 392 cubes.
    cube(0, 0, 0, 10, 0, 0, 4, zero);

    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(4, vbo);
    uploadStream(0, 3, vc, vertices);
    uploadStream(1, 3, nc, normals);
    // The texture-coordinate stream exists for the program's interface but holds no data.
    uploadStream(2, 2, tc, texcoords);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, vbo[3]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)ic * 4, indices, GL_STATIC_DRAW);
    glBindVertexArray(0);

    fracshaders[0] = loadShader(GL_VERTEX_SHADER, "shaders/frac.vs");
    fracshaders[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/frac.fs");
    fracprg = createProgram(2, fracshaders);
    if (!fracprg)
        return;     // already reported; there is no program to attach the streams to

    glBindVertexArray(vao);
    bindVarToBuff(fracprg, "vertex", vbo[0], 3);
    bindVarToBuff(fracprg, "normal", vbo[1], 3);
    bindVarToBuff(fracprg, "texcoo", vbo[2], 2);
    glBindVertexArray(0);
}

// The wall until the drop, the shaft after it; two tests of their own, so the drop instant
// itself draws neither.
void fractalScene(double time)
{
    if (time > FRACTAL_START_TIME && time < DROP_TIME)
        drawWall(time);
    if (time > DROP_TIME)
        drawTunnel(time);
}

// A 10 x 10 wall of copies in the plane y = -1970, all turned by one rotation about their own
// centres, with the camera falling 10 units a second toward it, looking down -y. The camera
// reaches the plane at the drop. frac.vs reads the demo time back from the camera's height.
void drawWall(double time)
{
    double t = time;
    float py = (float)(-FRACTAL_FALL_SPEED * t);
    const float wally = (float)(-FRACTAL_FALL_SPEED * DROP_TIME);     // -1970
    const float position[3] = {0, py, 7.5f}, target[3] = {0, py - 100, 0}, up[3] = {0, 0, -1};
    float camera[16], rot[16], tr[16], res[16];
    lookAt(camera, position, target, up);
    double a = t + 1.4;
    rotate(rot, (float)(-a), (float)(a / 2), 0);

    GLint model;
    if (!useProgram(camera, &model))
        return;
    // Ten columns and rows from -5 to 4: the grid is one copy longer on the negative side.
    for (float i = -5; i < 5; i++)
        for (float j = -5; j < 5; j++) {
            translate(tr, 14 * i, wally, 14 * j);
            matrixMultiply4x4(rot, tr, res);      // rot first: every copy spins about its centre
            drawCopy(model, res);
        }
    endCopies();
}

// Two columns of 60 still copies down -y (at z = 0 and z = 14); the camera falls between them,
// passing y = 0 at 200 s, while its target swings 20 units along x and 10 along z.
void drawTunnel(double time)
{
    double t = time;
    float py = (float)(0 - (t - SHAFT_TOP_TIME) * FRACTAL_FALL_SPEED);
    float tx = (float)(20 * sin(t)), tz = (float)(10 * cos(t));
    const float position[3] = {0, py, 7.5f}, target[3] = {tx, py - 100, tz}, up[3] = {0, 0, -1};
    float camera[16], tr[16];
    lookAt(camera, position, target, up);

    GLint model;
    if (!useProgram(camera, &model))
        return;
    for (float i = 0; i < 60; i++) {
        translate(tr, 0, -14 * i, 0);
        drawCopy(model, tr);
        translate(tr, 0, -14 * i, 14);
        drawCopy(model, tr);
    }
    endCopies();
}

// Buffers, then the vertex array, then the arrays; the program ends with the GL context.
void freeFractalScene()
{
    glDeleteBuffers(4, vbo);
    glDeleteVertexArrays(1, &vao);
    free(vertices);
    free(normals);
    free(texcoords);
    free(indices);
    vertices = normals = texcoords = nullptr;
    indices = nullptr;
    vbo[0] = vbo[1] = vbo[2] = vbo[3] = 0;
    vao = 0;
    vc = nc = tc = ic = 0;
    vmax = imax = 0;
    perspective = nullptr;
}
