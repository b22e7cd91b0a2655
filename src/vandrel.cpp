// vandrel.cpp - the director: the demo seen from above. It sets the global GL state, builds the
// two-pass renderer with its post-process program, the one projection that all scenes share,
// the overlay logos, the night-sky dome and the scenes; then, once per frame, it reads the demo
// time, lets every scene whose window holds that time draw off-screen, and composes the result
// with the logo of the moment into the window.
//
// What differs between the programs (clock, music, a fifth logo, GL entry points) lives in a
// small per-program module behind the hooks declared in vandrel.h.
#include "vandrel.h"

#include "gl.h"         // GL state, texture units, uniforms
#include "matrix.h"     // perspectiveMatrix
#include "shader.h"     // loadShader, createProgram
#include "texture.h"    // loadMipmappedPNGTexture, decoding ahead
#include "renderer.h"   // createRenderer and the two stages
#include "sky.h"        // initSky, freeSky
#include "antscene.h"   // the ant scene, t < 60
#include "molscene.h"   // the molecule scene, 60 < t < 120
#include "greetings.h"  // the greetings tunnel, 120 < t < 195
#include "fractal.h"    // the fractal wall and shaft, 180 < t < 255
#include "atomscene.h"  // the atom scene, 255 < t < 285
#include "embryo.h"     // the embryo and the earth, 285 < t < 330
#include "timeline.h"   // the scenes' windows, the logo cuts, the projection
#include <cstring>      // memcpy: the projection kept across the warm-up

Renderer render;
float pmatrix[16];
GLuint bxtex = 0;
GLuint titletex = 0;
GLuint crewtex = 0;
GLuint velgardtex = 0;
GLuint zerotex = 0;

// The second stage's sampler names for colour buffer 0, colour buffer 1 and the depth texture.
static const char *const stagenames[3] = {"color1", "color2", "depth"};

// Loads an overlay logo with its mipmap chain: logos are made for 1920 pixels across and must
// stay crisp when a smaller window shows them (the dialog offers 640 and up). Read from the
// nearest level: within a factor of 1.4 of the picture, crisp, and for one filtered read
// (blending two levels would cost a software rasteriser a second one in every pixel).
static GLuint loadLogo(const char *filename)
{
    return loadMipmappedPNGTexture(filename, GL_LINEAR_MIPMAP_NEAREST);
}

// The overlay logos in the order they load: maker group, credits, event, title.
static const char *const logoFiles[4] = {"data/texture/brellix.png", "data/texture/korrindax.png",
                                         "data/texture/velgard_2013.png", "data/texture/vandrel.png"};

// The images the sky and the scenes load, in the order InitVandrel reaches them (a test holds
// this list to the loads): the night sky; the ant's chitin, ground and plants; the eight
// greetings; the earth.
static const char *const sceneImageFiles[] = {
    "data/texture/night_sky.png", "data/texture/hangya_textura.png", "data/texture/foldkep.png",
    "data/texture/fu_textura.png", "data/texture/ostrel.png", "data/texture/vintaro.png",
    "data/texture/kelmspar.png", "data/texture/drubbin.png", "data/texture/tamsk.png",
    "data/texture/plonder.png", "data/texture/wextide.png", "data/texture/zorbel.png",
    "data/texture/earth.png"};

// Has the second thread decode every image of the show in loading order, the logos first,
// then this program's fallback logo (none: left out), then the sky's and the scenes'.
static void decodeImagesAhead(const char *fallback)
{
    const int logos = 4, scenes = sizeof sceneImageFiles / sizeof sceneImageFiles[0];
    const char *files[logos + 1 + scenes];
    for (int i = 0; i < logos; i++)
        files[i] = logoFiles[i];
    files[logos] = fallback;
    for (int i = 0; i < scenes; i++)
        files[logos + 1 + i] = sceneImageFiles[i];
    beginDecodingAhead(files, logos + 1 + scenes);
}

// The instants where what a frame draws changes: the logo cuts, the scenes' windows and the
// turns inside them. The warm-up draws one frame between every two neighbours.
static const double timelineCuts[] = {
    0.0, TITLE_LOGO_TIME, CREDITS_LOGO_TIME, EVENT_LOGO_TIME, LOGOS_END_TIME, ANT_END_TIME,
    MOLECULES_END_TIME, ARCS_STOP_TIME, GREETINGS_END_TIME, DROP_TIME, FRACTAL_END_TIME,
    ATOM_END_TIME, EMBRYO_STOP_TIME, EMBRYO_END_TIME};

// The two stages of a frame at `time`: the scenes draw off-screen, the post-process composes.
static void composeFrame(double time)
{
    renderFirstStage(render);
    selectScene(time);
    renderSecondStage(render, stagenames);
    selectPostProcess(time);
    // Drawing without a program is undefined in a core context: without the post-process
    // program (already reported) the frame stays as the second stage cleared it, black.
    if (render.screen_prg)
        drawQuad(render);
}

// Draws every stretch of the timeline once before the clock starts, so each program is
// compiled for the state it draws with and each texture and buffer is resident: no frame
// of the show pays for a first draw. The tunnel carries its arcs from frame to frame and
// renews them only before 180 s, so its stretch is warmed after that (where the fractal
// joins it) and its state comes out as without the warm-up; the ant scene's zoom rewrites
// the shared projection, which is put back.
//
// Each stretch is drawn into one pixel, so the rasteriser does next to nothing; nothing is
// presented. The shaft alone is drawn whole: the heaviest frame of the timeline, it grows
// a software driver's memory for binned triangles to its full size now. Drawn into one
// pixel like the rest, the first frames after 180 and 197 s took 2.3 to 2.6 times their
// stretch's median; warmed this way, 0.9 to 1.7 times, for about 0.15 s more loading.
static void warmUp()
{
    float projection[16];
    memcpy(projection, pmatrix, sizeof projection);
    glScissor(0, 0, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    composeFrame(0.0);   // the first frame's own instant
    const size_t cuts = sizeof timelineCuts / sizeof timelineCuts[0];
    for (size_t i = 0; i + 1 < cuts; i++) {
        double time = 0.5 * (timelineCuts[i] + timelineCuts[i + 1]);
        if (time > GREETINGS_START_TIME && time < ARCS_STOP_TIME)
            continue;
        bool whole = time > DROP_TIME && time < FRACTAL_END_TIME;
        if (whole)
            glDisable(GL_SCISSOR_TEST);
        composeFrame(time);
        glEnable(GL_SCISSOR_TEST);
    }
    glDisable(GL_SCISSOR_TEST);
    glFinish();       // the driver's compiles and uploads happen now, not in the first frame
    memcpy(pmatrix, projection, sizeof projection);
    // The first frame begins where createRenderer left things: off-screen framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, render.framebuffer);
}

// GL state, renderer and post-process program, projection, logos, sky, scenes; a warm-up
// frame of every stretch of the timeline; then the clock.
void InitVandrel(int w, int h)
{
    PrepareVandrel();
    const char *fallback = FallbackLogoFile();
    decodeImagesAhead(fallback);    // the images decode on a second thread meanwhile
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);             // with GL's default factors (1, 0): blending changes nothing

    render = createRenderer(2, 2, w, h);
    if (render.screen_shaders) {    // null only when the renderer ran out of memory
        render.screen_shaders[0] = loadShader(GL_VERTEX_SHADER, "shaders/post.vs");
        render.screen_shaders[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/post.fs");
        // Without both stages there is no post-process program, and the frames stay black.
        render.screen_prg = createProgram(2, render.screen_shaders);
    }

    // The aspect is 1.7777 as a float, not 16/9: the picture's aspect as the renderer computes it.
    perspectiveMatrix(pmatrix, FIELD_OF_VIEW, PICTURE_ASPECT, NEAR_PLANE, FAR_PLANE);

    bxtex = loadLogo(logoFiles[0]);
    crewtex = loadLogo(logoFiles[1]);
    velgardtex = loadLogo(logoFiles[2]);
    titletex = loadLogo(logoFiles[3]);
    zerotex = fallback ? loadLogo(fallback) : 0;

    // The sky before the scenes; the scenes in the order ant, molecule, greetings, fractal,
    // embryo, atom (embryo before atom), each handed the one shared projection.
    initSky();
    initAntScene(pmatrix);
    initMolScene(pmatrix);
    initGreetings(pmatrix);
    initFractalScene(pmatrix);
    initEmbryoScene(pmatrix);
    initAtomScene(pmatrix);
    endDecodingAhead();

    warmUp();
    StartShow();
}

// Draws the scenes whose windows hold `time`. Every row is tested on its own, in this order,
// with strict bounds: an instant on a boundary belongs to neither neighbour, and where two
// windows overlap both scenes draw, the earlier row first.
void selectScene(double time)
{
    if (time < ANT_END_TIME) antScene(time);
    if (time > MOLECULES_START_TIME && time < MOLECULES_END_TIME) molScene(time);
    if (time > GREETINGS_START_TIME && time < GREETINGS_END_TIME) greetingsScene(time);
    if (time > FRACTAL_START_TIME && time < FRACTAL_END_TIME) fractalScene(time);
    if (time > ATOM_START_TIME && time < ATOM_END_TIME) atomScene(time);
    if (time > EMBRYO_START_TIME && time < EMBRYO_END_TIME) embryoScene(time);
}

// The overlay logo of the moment; the first matching row wins.
static GLuint overlayAt(double time)
{
    if (time < TITLE_LOGO_TIME) return bxtex;
    if (time > TITLE_LOGO_TIME && time < CREDITS_LOGO_TIME) return titletex;
    if (time > CREDITS_LOGO_TIME && time < EVENT_LOGO_TIME) return crewtex;
    if (time > EVENT_LOGO_TIME && time < LOGOS_END_TIME) return velgardtex;
    return zerotex;
}

// Binds the overlay on the unit after the renderer's buffers and points "text" at it; the
// post-process program is current (the second stage made it so).
void selectPostProcess(double time)
{
    GLint unit = (GLint)render.colorbuffernum + 1;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, overlayAt(time));
    glUniform1i(glGetUniformLocation(render.screen_prg, "text"), unit);
}

// One frame: the time is read once, the scenes draw off-screen, the post-process composes.
void PlayVandrel()
{
    double time = ReadDemoClock();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    composeFrame(time);
}

// Releases what InitVandrel made, in order; logos and programs end with the process.
void FreeVandrel()
{
    freeRenderer(render);
    freeSky();
    EndShow();
    // The scenes in the order they were initialised.
    freeAntScene();
    freeMolScene();
    freeGreetings();
    freeFractalScene();
    freeEmbryoScene();
    freeAtomScene();
}

// The window the viewer got differs from the one asked for: the second stage fills it (16:9,
// letterboxed), the first stage keeps rendering at the chosen size.
void ResizeVandrel(int width, int height)
{
    fitSecondStage(&render, width, height);
}
