// sky.cpp - the night-sky dome: one textured sphere that the ant, molecule, atom and embryo
// scenes draw inside their own frames, each with its own camera and size factor. The director
// creates it before any scene and releases it before the scenes.
#include "sky.h"

#include "gl.h"        // GL types and entry points
#include "mesh3d.h"    // loadOBJ, drawMesh3D, freeMesh3D
#include "shader.h"    // loadShader, createProgram, bindVarToBuff
#include "texture.h"   // loadPNGTexture

Mesh3D *sky = nullptr;          // the dome, "data/sky.obj"
GLuint nightskytext = 0;        // the night-sky image
GLuint skyshaders[2] = {0, 0};  // vertex and fragment stage
GLuint skyprg = 0;              // the linked sky program

// Loads the dome, its image and its program, and feeds the program's attributes from the mesh.
void initSky()
{
    sky = loadOBJ("data/sky.obj");
    nightskytext = loadPNGTexture("data/texture/night_sky.png");
    skyshaders[0] = loadShader(GL_VERTEX_SHADER, "shaders/sky.vs");
    skyshaders[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/sky.fs");
    skyprg = createProgram(2, skyshaders);
    // Without a program (a failed shader was reported) there are no inputs to point.
    if (!sky || !skyprg)
        return;
    glBindVertexArray(sky->vao);
    bindVarToBuff(skyprg, "vertex", sky->vbo[0], 3);
    bindVarToBuff(skyprg, "normal", sky->vbo[1], 3);
    bindVarToBuff(skyprg, "tcoord", sky->vbo[3], 2);
}

// Draws the dome with the caller's projection and camera, scaled by size.
void drawSky(const float *pmatrix, const float *camera, float size)
{
    // Without a program there is nothing to draw with (a failed shader was reported at start-up).
    if (!skyprg)
        return;
    glUseProgram(skyprg);
    glUniformMatrix4fv(glGetUniformLocation(skyprg, "pmatrix"), 1, GL_FALSE, pmatrix);
    glUniformMatrix4fv(glGetUniformLocation(skyprg, "camera"), 1, GL_FALSE, camera);
    glUniform1f(glGetUniformLocation(skyprg, "size"), size);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, nightskytext);
    glUniform1i(glGetUniformLocation(skyprg, "image"), 0);
    drawMesh3D(sky);
}

// Releases the dome mesh; the program and the image last as long as the GL context.
void freeSky()
{
    freeMesh3D(sky);
    sky = nullptr;
}
