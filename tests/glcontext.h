// glcontext.h - one headless GL 4.1 core context per test program, made on first use.
#pragma once
#include <gtest/gtest.h>
#include "offscreen.h"
#include "gl.h"

// Size of the pbuffer behind framebuffer 0.
constexpr int GL_TEST_WIDTH = 1280;
constexpr int GL_TEST_HEIGHT = 720;

inline bool haveGLContext()
{
    static int state = -1;
    if (state < 0)
        state = offscreenCreate(GL_TEST_WIDTH, GL_TEST_HEIGHT) ? 1 : 0;
    return state == 1;
}

// Use at the top of every test that needs GL: fails the test (never skips it) without a context.
#define REQUIRE_GL() ASSERT_TRUE(haveGLContext()) << "no headless OpenGL 4.1 core context"

#include <string>

// The name of the active uniform of a program at a location ("?" for none): for tests that
// record the uniforms a scene sets.
inline std::string activeUniformName(GLuint program, GLint location)
{
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint u = 0; u < count; u++) {
        char name[64];
        GLint size;
        GLenum type;
        glGetActiveUniform(program, (GLuint)u, sizeof name, nullptr, &size, &type, name);
        if (glGetUniformLocation(program, name) == location)
            return name;
    }
    return "?";
}
