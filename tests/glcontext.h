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

// The size in bytes of a buffer's store, bound to target to ask (-1 if GL does not answer).
inline GLint bufferSize(GLenum target, GLuint buffer)
{
    GLint size = -1;
    glBindBuffer(target, buffer);
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    return size;
}

