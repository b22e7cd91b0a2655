// renderer.h - the two-pass frame: an off-screen framebuffer and a post-process screen quad.
#pragma once
#include "gl.h"

// The largest side of a picture the renderer is asked to build: at 8192 x 4608 its three
// buffers take 450 MB, and a software rasteriser still draws a frame in seconds, not minutes.
constexpr int MAX_PICTURE_SIDE = 8192;

struct Renderer {
    GLuint framebuffer;         // the off-screen framebuffer object
    GLuint depthbuffer;         // its depth texture
    GLuint *colorbuffers;       // colorbuffernum colour textures
    GLuint colorbuffernum;
    GLint fviewport[4];         // first stage: x, y, width, height
    GLenum *bufferids;          // GL_COLOR_ATTACHMENT0 + i
    GLuint screenvao;
    GLuint screenvbo;
    GLuint screen_prg;          // the post-process program, stored by the owner
    GLuint *screen_shaders;     // its shaders, filled by the owner
    GLuint screenshadernum;
    GLint vviewport[4];         // second stage: the 16:9 letterbox in the window
};

Renderer createRenderer(GLuint colorbuffernum, GLuint screenshadernum, int width, int height);
void calcViewDim(Renderer *renderer, int width, int height);
// The second stage letterboxed to 16:9 in a window of width x height; the first stage stays.
void fitSecondStage(Renderer *renderer, int width, int height);
void initQuad(GLuint *screenvao, GLuint *screenvbo);
void renderFirstStage(Renderer renderer);
void renderSecondStage(Renderer renderer, const char *const *varname);
void drawQuad(Renderer renderer);
void freeRenderer(Renderer renderer);
