// greetings.cpp - seconds 120 to 195: the camera flies at 10 units a second down the -y axis
// through a tunnel of twenty spinning arcs and passes eight screens, each with the logo of a
// greeted group (screen i at 120 + 9.3 i s).
//
// The tunnel is endless because an arc that falls behind the camera is moved 200 units ahead;
// that is the one piece of state any scene carries from frame to frame, so the arcs' places
// depend on the frames drawn since the scene began. At 180 s the arcs stop renewing and the
// camera leaves the tunnel while the fractal scene takes over the same frames.
#include "greetings.h"

#include "matrix.h"     // lookAt, translate, rotate, matrixMultiply4x4
#include "shader.h"     // loadShader, createProgram, bindVarToBuff, deleteProgram
#include "texture.h"    // loadMipmappedPNGTexture
#include "timeline.h"   // ARCS_STOP_TIME, TUNNEL_SPEED, ARC_SPACING

// ---- module state -----------------------------------------------------------------------
Mesh3D *arc = nullptr;
Mesh3D *keperno = nullptr;
GLuint greetshaders[2];
GLuint greetprg = 0;
GLuint msgshaders[2];
GLuint msgprg = 0;
float arcypos[GREETINGS_ARCS];
float imgypos[GREETINGS_SCREENS];
GLuint imgarr[GREETINGS_SCREENS];
static float *perspective = nullptr;   // the director's projection, shared with every scene

// The logos in the order of the screens along the tunnel.
static const char *const logoFiles[GREETINGS_SCREENS] = {
    "data/texture/ostrel.png", "data/texture/vintaro.png", "data/texture/kelmspar.png",
    "data/texture/drubbin.png", "data/texture/tamsk.png", "data/texture/plonder.png",
    "data/texture/wextide.png", "data/texture/zorbel.png"};

// ---- local helpers ----------------------------------------------------------------------

// Model matrix of something standing at y on the tunnel's axis, turned by angle about it:
// the translation as the first operand, the rotation as the second.
static void onAxis(float *model, float y, float angle)
{
    float shift[16], turn[16];
    translate(shift, 0.0f, y, 0.0f);
    rotate(turn, 0.0f, angle, 0.0f);
    matrixMultiply4x4(shift, turn, model);
}

// Releases what a start keeps to the end of the process (the screen mesh, the screen program
// and the logos), so a second start in one process leaves nothing of the first behind.
static void releaseScreens()
{
    freeMesh3D(keperno);
    keperno = nullptr;
    deleteProgram(msgprg, 2, msgshaders);
    msgprg = 0;
    msgshaders[0] = msgshaders[1] = 0;
    glDeleteTextures(GREETINGS_SCREENS, imgarr);   // names 0 and unused ones are ignored
    for (GLuint &image : imgarr)
        image = 0;
}

// ---- public functions -------------------------------------------------------------------

// Keeps the projection, loads the meshes, places arcs and screens, builds both programs, binds
// their inputs and loads the logos, in that order.
void initGreetings(float *pmatrix)
{
    perspective = pmatrix;
    releaseScreens();
    arc = loadOBJ("data/arc.obj");
    keperno = loadOBJ("data/keperno.obj");

    for (int i = 0; i < GREETINGS_ARCS; i++)
        arcypos[i] = -(float)ARC_SPACING * (float)i;
    for (int i = 0; i < GREETINGS_SCREENS; i++)
        imgypos[i] = (float)(-1200 - 93 * i);

    greetshaders[0] = loadShader(GL_VERTEX_SHADER, "shaders/greet.vs");
    greetshaders[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/greet.fs");
    greetprg = createProgram(2, greetshaders);
    msgshaders[0] = loadShader(GL_VERTEX_SHADER, "shaders/msg.vs");
    msgshaders[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/msg.fs");
    msgprg = createProgram(2, msgshaders);

    if (arc && greetprg) {
        glBindVertexArray(arc->vao);
        bindVarToBuff(greetprg, "vertex", arc->vbo[0], 3);
        bindVarToBuff(greetprg, "normal", arc->vbo[1], 3);
        bindVarToBuff(greetprg, "texco", arc->vbo[3], 2);
    }

    // The logos are read from afar and up close: a full mipmap chain, blended between levels
    // so that a screen coming nearer does not step from one sharpness to the next.
    for (int i = 0; i < GREETINGS_SCREENS; i++)
        imgarr[i] = loadMipmappedPNGTexture(logoFiles[i], GL_LINEAR_MIPMAP_LINEAR);

    if (keperno && msgprg) {
        glBindVertexArray(keperno->vao);
        bindVarToBuff(msgprg, "vertex", keperno->vbo[0], 3);
        bindVarToBuff(msgprg, "normals", keperno->vbo[1], 3);
        bindVarToBuff(msgprg, "tcoord", keperno->vbo[3], 2);
    }
}

// One frame: the camera of the moment, the arcs (renewing those left behind until 180 s), then
// the screens. Arcs keep renewing even when their program failed (already reported), so the
// tunnel is where it should be whatever was drawn.
void greetingsScene(double time)
{
    if (!perspective)
        return;
    float cy = (float)(-TUNNEL_SPEED * time);
    const float eye[3] = {0.0f, cy, 0.0f}, target[3] = {0.0f, cy - 100.0f, 0.0f}, up[3] = {0.0f, 0.0f, -1.0f};
    float camera[16], model[16];
    lookAt(camera, eye, target, up);

    GLint modelAt = -1;
    if (greetprg) {
        glUseProgram(greetprg);
        glUniformMatrix4fv(glGetUniformLocation(greetprg, "pmatrix"), 1, GL_FALSE, perspective);
        glUniformMatrix4fv(glGetUniformLocation(greetprg, "camera"), 1, GL_FALSE, camera);
        modelAt = glGetUniformLocation(greetprg, "model");
    }
    for (int i = 0; i < GREETINGS_ARCS; i++) {
        int ori = i % 2 == 0 ? 1 : -1;
        if (arcypos[i] > cy && time < ARCS_STOP_TIME)
            arcypos[i] -= (float)(ARC_SPACING * GREETINGS_ARCS);   // 200: the tunnel's length
        onAxis(model, arcypos[i], (float)((i * 18 + time) * ori));
        if (greetprg) {
            glUniformMatrix4fv(modelAt, 1, GL_FALSE, model);
            drawMesh3D(arc);
        }
    }

    if (!msgprg)
        return;
    glUseProgram(msgprg);
    glUniformMatrix4fv(glGetUniformLocation(msgprg, "pmatrix"), 1, GL_FALSE, perspective);
    glUniformMatrix4fv(glGetUniformLocation(msgprg, "camera"), 1, GL_FALSE, camera);
    for (int i = 0; i < GREETINGS_SCREENS; i++) {
        onAxis(model, imgypos[i], 3.1415927f);
        glUniformMatrix4fv(glGetUniformLocation(msgprg, "model"), 1, GL_FALSE, model);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, imgarr[i]);
        glUniform1i(glGetUniformLocation(msgprg, "image"), 0);
        drawMesh3D(keperno);
    }
}

// Releases the arc mesh and the arc program with its shaders; the screen mesh, the screen
// program and the logos stay to the end of the process.
void freeGreetings()
{
    freeMesh3D(arc);
    arc = nullptr;
    deleteProgram(greetprg, 2, greetshaders);
    greetprg = 0;
    greetshaders[0] = greetshaders[1] = 0;
    perspective = nullptr;
}
