// antscene.cpp - the opening minute: an ant among plants on the ground under the night sky.
//
// The camera cuts between four fixed viewpoints in step with the title overlays, then sinks
// towards the ground, circles the ant, rushes at it while the field of view widens (the shared
// projection is rewritten through the kept pointer) and finally closes in from above with the
// projection back at 35 degrees. One program draws all three meshes; its geometry stage turns
// the single plant mesh into a field of plants when "clone" is 1.
#include "antscene.h"

#include "gl.h"        // GL types and entry points
#include "matrix.h"    // lookAt, perspectiveMatrix
#include "mesh3d.h"    // loadOBJ, drawMesh3D, freeMesh3D
#include "shader.h"    // loadShader, createProgram, bindVarToBuff, deleteProgram
#include "sky.h"       // drawSky
#include "texture.h"   // loadMipmappedPNGTexture
#include "timeline.h"  // the logo cuts, the ant's place, the projection
#include <cmath>       // sin, cos

// ---- module state -----------------------------------------------------------------------
static Mesh3D *ant, *plant, *ground;
static float *perspective;          // the director's projection, shared with every scene
static float camera[16];            // view matrix of the current frame
static GLuint antshaders[3];        // vertex, fragment, geometry
static GLuint antprg;
static GLuint anttext, groundtext, grasstext;

// Where the camera looks in every frame (the ant's thorax) and which way is up.
static const float target[3] = {ANT_X, ANT_Y, ANT_Z};
static const float up[3] = {0.0f, 0.0f, 1.0f};

// ---- local helpers ----------------------------------------------------------------------

// Attaches the program's three inputs to a mesh's buffers (its vertex array is bound here).
static void bindMesh(Mesh3D *mesh)
{
    if (!mesh)
        return;
    glBindVertexArray(mesh->vao);
    bindVarToBuff(antprg, "vertex", mesh->vbo[0], 3);
    bindVarToBuff(antprg, "normal", mesh->vbo[1], 3);
    bindVarToBuff(antprg, "textcoord", mesh->vbo[3], 2);
}

// Draws a mesh that loaded; a mesh file that could not be read leaves nothing to draw.
static void drawIfLoaded(Mesh3D *mesh)
{
    if (mesh)
        drawMesh3D(mesh);
}

// Loads a texture of this scene with mipmaps: the soil runs to the horizon and the ant's chitin
// is seen from afar, and without them both would sparkle as the camera moves.
static GLuint loadMipmapped(const char *filename)
{
    return loadMipmappedPNGTexture(filename, GL_LINEAR_MIPMAP_LINEAR);
}

// ---- public functions -------------------------------------------------------------------

// Camera position for demo time t. Every window owns its opening instant: exactly at 7.4,
// 15.1, 22.43, 30.52, 38 and 45.5 s the window that starts there holds, so the cut lands on
// the frame where the old logo leaves and no single frame falls to the final rule.
int antCameraAt(double t, float *position, float *fov)
{
    const double tx = target[0], ty = target[1], tz = target[2];
    double x, y, z;
    if (t < TITLE_LOGO_TIME) {
        x = 0.29076; y = 0.673; z = 22.04142;
    } else if (t < CREDITS_LOGO_TIME) {
        x = 0.74392; y = 6.82751; z = 19.259;
    } else if (t < EVENT_LOGO_TIME) {
        x = -2; y = 4.863; z = 22;
    } else if (t < LOGOS_END_TIME) {
        x = 2; y = 4.863; z = 22;
    } else if (t < 38) {
        x = 0.29076; y = 0.673; z = 21.04142 - (t - LOGOS_END_TIME) / 1.5;
    } else if (t < 45.5) {
        x = tx + sin(t / 3) * (2.045 - tx);
        y = ty + cos(t / 3) * (2.5752 - ty);
        z = 18.027;
    } else if (t < 52.86) {
        x = 0.29076; y = t - 2.673 - 46.5; z = 17;
        position[0] = (float)x; position[1] = (float)y; position[2] = (float)z;
        *fov = (float)((t - 46.5) * 10 + 35);
        return 1;
    } else {
        // From 52.86 s on: back to 35 degrees, closing in from beyond the second viewpoint.
        float percent = (float)((t - 54.86) / (ANT_END_TIME - 52.86));
        const double px = 0.74392, py = 6.82751, pz = 19.259;
        x = px + percent * (tx - px);
        y = py + percent * (ty - py);
        z = pz + percent * (tz - pz);
        position[0] = (float)x; position[1] = (float)y; position[2] = (float)z;
        *fov = 35.0f;
        return 1;
    }
    position[0] = (float)x; position[1] = (float)y; position[2] = (float)z;
    return 0;
}

// Loads the meshes, keeps the shared projection, builds the program, binds the inputs and
// loads the textures, in that order.
void initAntScene(float *pmatrix)
{
    ant = loadOBJ("data/ant.obj");
    plant = loadOBJ("data/plant.obj");
    ground = loadOBJ("data/ground.obj");

    perspective = pmatrix;

    antshaders[0] = loadShader(GL_VERTEX_SHADER, "shaders/ant.vs");
    antshaders[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/ant.fs");
    antshaders[2] = loadShader(GL_GEOMETRY_SHADER, "shaders/ant.gs");
    antprg = createProgram(3, antshaders);

    bindMesh(ant);
    bindMesh(plant);
    bindMesh(ground);

    anttext = loadMipmapped("data/texture/hangya_textura.png");
    groundtext = loadMipmapped("data/texture/foldkep.png");
    grasstext = loadMipmapped("data/texture/fu_textura.png");
}

// One frame: the camera of the moment (and the projection where the path asks), then the draw.
void antScene(double time)
{
    if (!perspective)
        return;
    float position[3], fov;
    if (antCameraAt(time, position, &fov))
        perspectiveMatrix(perspective, fov, PICTURE_ASPECT, NEAR_PLANE, FAR_PLANE);
    lookAt(camera, position, target, up);
    commonDraw();
}

// Draws ant, plants, sky and ground with the current camera. Without a program (a shader
// that failed) only the sky is drawn.
void commonDraw()
{
    if (antprg) {
        glUseProgram(antprg);
        glUniformMatrix4fv(glGetUniformLocation(antprg, "pmatrix"), 1, GL_FALSE, perspective);
        glUniformMatrix4fv(glGetUniformLocation(antprg, "camera"), 1, GL_FALSE, camera);
        GLint tex = glGetUniformLocation(antprg, "tex");
        GLint clone = glGetUniformLocation(antprg, "clone");
        glActiveTexture(GL_TEXTURE0);

        glBindTexture(GL_TEXTURE_2D, anttext);
        glUniform1i(tex, 0);
        glUniform1i(clone, 0);
        drawIfLoaded(ant);

        glBindTexture(GL_TEXTURE_2D, grasstext);
        glUniform1i(clone, 1);
        drawIfLoaded(plant);
    }

    drawSky(perspective, camera, 1);

    if (antprg) {
        // The sky left its own program current; unit 0 is still the active unit.
        glUseProgram(antprg);
        glBindTexture(GL_TEXTURE_2D, groundtext);
        glUniform1i(glGetUniformLocation(antprg, "clone"), 0);
        drawIfLoaded(ground);
    }
}

// Releases the meshes and the program with its shaders; the textures stay with the context.
void freeAntScene()
{
    if (ant)
        freeMesh3D(ant);
    if (plant)
        freeMesh3D(plant);
    if (ground)
        freeMesh3D(ground);
    ant = plant = ground = nullptr;
    deleteProgram(antprg, 3, antshaders);
    antprg = 0;
    antshaders[0] = antshaders[1] = antshaders[2] = 0;
    perspective = nullptr;
}
