// scene_test.h - what the scene tests share: a suite that sets up the director's GL state,
// the shared projection and the night sky around one scene, the name of a program's uniform
// at a location (to record uniform calls by name), and a scene's start-up in a folder
// without data/ and shaders/.
#pragma once
#include "glcontext.h"   // haveGLContext, the headless context
#include "test_util.h"   // makeTempDir, captureStdout
#include "matrix.h"      // perspectiveMatrix
#include "sky.h"         // initSky, freeSky
#include "offscreen.h"   // offscreenReadPixels
#include <vector>
#include <unistd.h>      // chdir, getcwd
#include <cstring>       // strchr
#include <string>

// The name of prg's active uniform at location, arrays without their index ("lightpos" for
// "lightpos[0]"); "?" when there is none.
inline std::string activeUniformName(GLuint prg, GLint location)
{
    GLint count = 0;
    glGetProgramiv(prg, GL_ACTIVE_UNIFORMS, &count);
    for (GLint u = 0; u < count; u++) {
        char name[64];
        GLint size;
        GLenum type;
        glGetActiveUniform(prg, (GLuint)u, sizeof name, nullptr, &size, &type, name);
        if (glGetUniformLocation(prg, name) == location) {
            if (char *bracket = strchr(name, '['))
                *bracket = '\0';
            return name;
        }
    }
    return "?";
}

// A suite around one scene: depth test and blending on as the director leaves them, the shared
// projection (35 degrees, 1.7777f, 0.1 to 1500), the sky, then the scene, initialised once
// with what it printed kept; scene and sky are released at the end.
template <void (*Init)(float *), void (*Free)()>
class SceneSuite : public ::testing::Test {
protected:
    static inline float projection[16];
    static inline std::string initOutput;
    static void SetUpTestSuite()
    {
        if (!haveGLContext())
            return;
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        perspectiveMatrix(projection, 35, 1.7777f, 0.1f, 1500);
        initSky();
        initOutput = captureStdout([] { Init(projection); });
    }
    static void TearDownTestSuite()
    {
        if (!haveGLContext())
            return;
        Free();
        freeSky();
    }
};

// Initialises the sky from the run folder (it is not under test), then a scene with
// `projection` in an empty folder, and comes back; what the scene printed.
inline std::string initWithoutFiles(void (*init)(float *), float *projection)
{
    perspectiveMatrix(projection, 35, 1.7777f, 0.1f, 1500);
    initSky();
    std::string dir = makeTempDir("scene");
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(dir.c_str()) != 0)
        abort();
    std::string said = captureStdout([&] { init(projection); });
    if (chdir(here) != 0)
        abort();
    return said;
}

// How often text occurs in said.
inline size_t occurrences(const std::string &said, const std::string &text)
{
    size_t n = 0;
    for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1))
        n++;
    return n;
}

// What `scene` draws at demo time t straight into the window (cleared to black first, depth
// too), read back as RGBA rows, top row first.
inline std::vector<uint8_t> drawnInWindow(void (*scene)(double), double t)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, GL_TEST_WIDTH, GL_TEST_HEIGHT);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene(t);
    return offscreenReadPixels(GL_TEST_WIDTH, GL_TEST_HEIGHT);
}
