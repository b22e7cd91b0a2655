// scene_director.h - the director's side of a scene test: the GL state the director sets, the
// one shared projection (35 degrees, aspect 1.7777, 0.1 to 1500), the two-pass renderer, the
// night sky, and the scene under test initialised with that projection; made once per test
// program, on first use.
#pragma once
#include "glcontext.h"   // the headless context
#include "matrix.h"      // perspectiveMatrix
#include "renderer.h"    // createRenderer
#include "sky.h"         // initSky

struct SceneDirector {
    float pmatrix[16];
    Renderer render;
};

// The director's state with initScene(pmatrix) run after the sky, as InitVandrel does.
inline SceneDirector &sceneDirector(void (*initScene)(float *))
{
    static SceneDirector d;
    static bool ready = false;
    if (!ready) {
        glClearColor(0, 0, 0, 0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        perspectiveMatrix(d.pmatrix, 35, 1.7777f, 0.1f, 1500);
        d.render = createRenderer(2, 2, GL_TEST_WIDTH, GL_TEST_HEIGHT);
        initSky();
        initScene(d.pmatrix);
        ready = true;
    }
    return d;
}
