// embryo.cpp - seconds 285 to 330, the close: an embryo beside the spinning earth under the
// night sky. The camera circles both at radius 30 in the plane y = 0, one radian per second,
// and comes to rest at 315 s where the orbit has brought it; the earth spins about its polar
// axis the whole time and from 315 s on also turns about z. The embryo program writes a
// second colour ("BloomColor") that the post-process spreads into a soft glow.
#include "embryo.h"

#include "gl.h"         // GL types and entry points
#include "matrix.h"     // lookAt, rotate
#include "mesh3d.h"     // loadOBJ, drawMesh3D, freeMesh3D
#include "shader.h"     // loadShader, createProgram, relinkProgram, bindVarToBuff
#include "sky.h"        // drawSky
#include "texture.h"    // loadMipmappedPNGTexture
#include "timeline.h"   // EMBRYO_STOP_TIME
#include <cmath>        // sin, cos

// ---- module state -----------------------------------------------------------------------
Mesh3D *embryo = nullptr;
Mesh3D *earth = nullptr;
GLuint earthtex = 0;
GLuint embryoshaders[2] = {0, 0};
GLuint embryoprg = 0;
GLuint earthshaders[2] = {0, 0};
GLuint earthprg = 0;
static float *perspective = nullptr;   // the director's projection, shared with every scene

// Where the camera rests from 315 s on: the single-precision values of 30 sin 315 and
// 30 cos 315, so the orbit ends exactly there.
static const float REST[3] = {22.353998f, 0.0f, 20.007467f};

// ---- local helpers ----------------------------------------------------------------------

// Feeds a program's position and texture coordinates from a mesh (its vertex array is bound
// here and stays bound). Without a program (reported when it failed) there is nothing to feed.
static void bindMesh(GLuint prg, Mesh3D *mesh)
{
    if (!mesh || !prg)
        return;
    glBindVertexArray(mesh->vao);
    bindVarToBuff(prg, "vertex", mesh->vbo[0], 3);
    bindVarToBuff(prg, "tcoord", mesh->vbo[3], 2);
}

// ---- public functions -------------------------------------------------------------------

// Loads the meshes and the earth's image, builds both programs and feeds them.
void initEmbryoScene(float *pmatrix)
{
    embryo = loadOBJ("data/embryo.obj");
    earth = loadOBJ("data/earth.obj");
    // The globe shows the whole image at a fraction of its size; without mipmaps the coasts
    // would sparkle as it turns. One level per read keeps it cheap.
    earthtex = loadMipmappedPNGTexture("data/texture/earth.png", GL_LINEAR_MIPMAP_NEAREST);

    embryoshaders[0] = loadShader(GL_VERTEX_SHADER, "shaders/embryo.vs");
    embryoshaders[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/embryo.fs");
    embryoprg = createProgram(2, embryoshaders);
    if (embryoprg) {
        // The two outputs go to the renderer's two colour buffers by name; the bindings take
        // effect at the next link. A failed link says why (as the first one would) and leaves
        // no program, so the frame draws what it still can.
        glBindFragDataLocation(embryoprg, 0, "FragColor");
        glBindFragDataLocation(embryoprg, 1, "BloomColor");
        embryoprg = relinkProgram(embryoprg);
    }
    bindMesh(embryoprg, embryo);

    earthshaders[0] = loadShader(GL_VERTEX_SHADER, "shaders/earth.vs");
    earthshaders[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/earth.fs");
    earthprg = createProgram(2, earthshaders);
    bindMesh(earthprg, earth);

    perspective = pmatrix;
}

// One frame: the camera of the moment, the earth's turn, then sky, embryo and earth.
void embryoScene(double time)
{
    if (!perspective)
        return;
    const double t = time;
    float pos[3];
    if (t < EMBRYO_STOP_TIME) {
        pos[0] = (float)(30 * sin(t));
        pos[1] = 0.0f;
        pos[2] = (float)(30 * cos(t));
    } else {
        pos[0] = REST[0];
        pos[1] = REST[1];
        pos[2] = REST[2];
    }
    // The earth spins about y all along; from the stop on it also turns about z, by t + 315.
    const double rz = t < EMBRYO_STOP_TIME ? 0.0 : t + EMBRYO_STOP_TIME;
    float rot[16];
    rotate(rot, 0.0f, (float)(t - 1.5707963267948966), (float)rz);

    const float target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    float camera[16];
    lookAt(camera, pos, target, up);

    drawSky(perspective, camera, 1);

    // Without a program (its shaders failed, and said so) that part is left out.
    if (embryoprg && embryo) {
        glUseProgram(embryoprg);
        glUniformMatrix4fv(glGetUniformLocation(embryoprg, "camera"), 1, GL_FALSE, camera);
        glUniformMatrix4fv(glGetUniformLocation(embryoprg, "pmatrix"), 1, GL_FALSE, perspective);
        drawMesh3D(embryo);
    }
    if (earthprg && earth) {
        glUseProgram(earthprg);
        glUniformMatrix4fv(glGetUniformLocation(earthprg, "camera"), 1, GL_FALSE, camera);
        glUniformMatrix4fv(glGetUniformLocation(earthprg, "pmatrix"), 1, GL_FALSE, perspective);
        glUniformMatrix4fv(glGetUniformLocation(earthprg, "model"), 1, GL_FALSE, rot);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, earthtex);
        glUniform1i(glGetUniformLocation(earthprg, "image"), 0);
        drawMesh3D(earth);
    }
}

// Releases the embryo mesh, then the earth's; the image and the programs end with the context.
void freeEmbryoScene()
{
    if (embryo)
        freeMesh3D(embryo);
    if (earth)
        freeMesh3D(earth);
    embryo = earth = nullptr;
    perspective = nullptr;
}
