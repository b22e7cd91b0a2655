// atomscene.cpp - seconds 255 to 285: a nucleus at the origin, lit by eight coloured point
// lights that circle it, the same lights drawn as glowing points, under the night sky, seen
// from a camera that orbits the nucleus.
//
// The CPU side computes the eight light positions once per frame and hands the same values
// to both programs: as the uniform array "lightpos" and as the vertex buffer from which the
// light-point program's geometry stage grows the sprites (its halos read "lightpos" too, so
// that each halo pixel sums the glow of all eight lights). Both programs also get the demo
// time ("time"), so that the light breathes with the music's eighth notes; everything else
// about the look lives in the shaders.
#include "atomscene.h"

#include "matrix.h"     // lookAt
#include "mesh3d.h"     // loadOBJ, drawMesh3D, freeMesh3D
#include "shader.h"     // loadShader, createProgram, bindVarToBuff
#include "sky.h"        // drawSky
#include <cmath>        // sin, cos
#include <cstdio>       // printf

// ---- module state -----------------------------------------------------------------------
Mesh3D *nucleus = nullptr;
GLuint atomshaders[3] = {0, 0, 0};
GLuint atomprg = 0;
GLuint ppshaders[3] = {0, 0, 0};
GLuint ppprg = 0;
float lightpos[24];
GLuint lightvao = 0;
GLuint lightvbo = 0;
static float *perspective = nullptr;   // the director's projection, shared with every scene
static bool mapFailureSaid = false;    // the failed mapping of the light buffer is told once

// The lights' phases (radians, single precision). Entries 1 and 5 differ on purpose
// (1.570796 against 1.57), so lights 1 and 5 almost, but not quite, coincide; lights 3
// and 7 share 4.8 and coincide exactly.
static const float o[8] = {0.0f, 1.570796f, 3.1415927f, 4.8f, 0.0f, 1.57f, 3.1415927f, 4.8f};

// ---- local helpers ----------------------------------------------------------------------

// Makes a program current and gives it what both of the scene's programs take: the shared
// projection, the frame's view, the eight light positions and the demo time.
static void useWithFrame(GLuint prg, const float *camera, double time)
{
    glUseProgram(prg);
    glUniformMatrix4fv(glGetUniformLocation(prg, "pmatrix"), 1, GL_FALSE, perspective);
    glUniformMatrix4fv(glGetUniformLocation(prg, "camera"), 1, GL_FALSE, camera);
    glUniform3fv(glGetUniformLocation(prg, "lightpos"), 8, lightpos);
    glUniform1f(glGetUniformLocation(prg, "time"), (float)time);
}

// ---- public functions -------------------------------------------------------------------

// One radian a second round the z axis at radius 10, ten units above the nucleus's plane.
void atomCameraAt(double t, float *position)
{
    position[0] = (float)(10 * sin(t));
    position[1] = (float)(10 * cos(t));
    position[2] = 10.0f;
}

// Every light circles the y axis at radius 5, three radians a second; its height swings in
// step with the circling, shifted by its phase. tau is negated before each of lights 0 to 3,
// so it alternates: lights 0 and 2 run at -3t, lights 1 and 3 at 3t, and lights 4 to 7 keep 3t.
void atomLightsAt(double t, float *positions)
{
    double tau = 3 * t;
    for (int i = 0; i < 8; i++) {
        if (i <= 3)
            tau = -tau;
        positions[3 * i + 0] = (float)(5 * sin(tau));
        positions[3 * i + 1] = (float)(5 * sin((double)o[i] + tau));
        positions[3 * i + 2] = (float)(5 * cos(tau));
    }
}

// Builds both programs, loads the nucleus and feeds its attributes, makes the light buffer.
void initAtomScene(float *pmatrix)
{
    atomshaders[0] = loadShader(GL_GEOMETRY_SHADER, "shaders/atom.gs");
    atomshaders[1] = loadShader(GL_VERTEX_SHADER, "shaders/atom.vs");
    atomshaders[2] = loadShader(GL_FRAGMENT_SHADER, "shaders/atom.fs");
    atomprg = createProgram(3, atomshaders);

    ppshaders[0] = loadShader(GL_VERTEX_SHADER, "shaders/pp.vs");
    ppshaders[1] = loadShader(GL_GEOMETRY_SHADER, "shaders/pp.gs");
    ppshaders[2] = loadShader(GL_FRAGMENT_SHADER, "shaders/pp.fs");
    ppprg = createProgram(3, ppshaders);

    // A missing file gives an empty mesh that draws nothing (loadOBJ says so).
    nucleus = loadOBJ("data/atom.obj");
    if (nucleus && atomprg) {
        glBindVertexArray(nucleus->vao);
        bindVarToBuff(atomprg, "vertex", nucleus->vbo[0], 3);
        bindVarToBuff(atomprg, "normal", nucleus->vbo[1], 3);
        bindVarToBuff(atomprg, "tcoord", nucleus->vbo[3], 2);
    }

    // Eight points of 3 floats; the first contents are never drawn, since every frame
    // rewrites all 96 bytes before its draw.
    glGenVertexArrays(1, &lightvao);
    glBindVertexArray(lightvao);
    glGenBuffers(1, &lightvbo);
    glBindBuffer(GL_ARRAY_BUFFER, lightvbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof lightpos, nullptr, GL_DYNAMIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);

    perspective = pmatrix;
    mapFailureSaid = false;
}

// One frame: camera and lights of the moment, the lights into the buffer, then nucleus,
// sky and light points, in that order.
void atomScene(double time)
{
    if (!perspective)
        return;
    float position[3], camera[16];
    const float target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    atomCameraAt(time, position);
    lookAt(camera, position, target, up);
    atomLightsAt(time, lightpos);

    // The points read the same positions as the nucleus's lighting. The whole store is
    // written, so its old contents are given up (orphaned): the driver hands out fresh memory
    // while the previous frame may still read the old, instead of waiting for that frame. A
    // buffer that cannot be mapped keeps last frame's points (no write through a null
    // pointer); this is said once.
    glBindVertexArray(lightvao);
    glBindBuffer(GL_ARRAY_BUFFER, lightvbo);
    if (float *mapped = (float *)glMapBufferRange(GL_ARRAY_BUFFER, 0, sizeof lightpos,
                                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT)) {
        for (int k = 0; k < 24; k++)
            mapped[k] = lightpos[k];
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else if (!mapFailureSaid) {
        printf("ATOMSCENE: [lightvbo] cannot map the light buffer; the light points stay where they were\n");
        mapFailureSaid = true;
    }

    // Without a program (a shader that failed, and said so) its part of the frame is left out.
    if (atomprg) {
        useWithFrame(atomprg, camera, time);
        drawMesh3D(nucleus);
    }

    drawSky(perspective, camera, 1);

    if (ppprg) {
        useWithFrame(ppprg, camera, time);
        glBindVertexArray(lightvao);
        glBindBuffer(GL_ARRAY_BUFFER, lightvbo);
        glDrawArrays(GL_POINTS, 0, 8);
    }
}

// Releases the nucleus mesh, then the light buffer and its vertex array; the programs and
// shaders end with the GL context.
void freeAtomScene()
{
    freeMesh3D(nucleus);
    nucleus = nullptr;
    glDeleteBuffers(1, &lightvbo);
    glDeleteVertexArrays(1, &lightvao);
    lightvbo = lightvao = 0;
    perspective = nullptr;
}
