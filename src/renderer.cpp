// renderer.cpp - the two-pass frame: scenes draw into an off-screen framebuffer (colour
// textures plus a depth texture, a 16:9 picture as wide as the window), then one screen
// quad runs the post-process program into the window, letterboxed to the same picture.
#include "renderer.h"
#include "timeline.h"   // PICTURE_ASPECT
#include <cstdio>     // puts
#include <cstdlib>    // calloc, free

// The screen quad: corners in normalised device coordinates, drawn as a triangle fan.
static const float kQuad[8] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};

// The 16:9 letterbox: full window width, height width/1.7777, centred vertically.
void calcViewDim(Renderer *renderer, int width, int height)
{
    int newheight = (int)((double)(float)width / PICTURE_ASPECT);
    renderer->fviewport[0] = 0;
    renderer->fviewport[1] = 0;
    renderer->fviewport[2] = width;
    renderer->fviewport[3] = newheight;
    renderer->vviewport[0] = 0;
    renderer->vviewport[1] = (height - newheight) / 2;
    renderer->vviewport[2] = width;
    renderer->vviewport[3] = newheight;
}

// The second stage in a window of another size than the one chosen (a window manager made it
// full screen at a resolution the screen was not switched to): the largest centred 16:9
// picture the window holds. The first stage keeps its size; the screen quad scales it.
void fitSecondStage(Renderer *renderer, int width, int height)
{
    int w = width;
    int h = (int)((double)(float)w / PICTURE_ASPECT);
    if (h > height) {   // a window wider than 16:9: bars left and right instead
        h = height;
        w = (int)(h * PICTURE_ASPECT);
    }
    renderer->vviewport[0] = (width - w) / 2;
    renderer->vviewport[1] = (height - h) / 2;
    renderer->vviewport[2] = w;
    renderer->vviewport[3] = h;
}

// The quad's vertex array and buffer, fed to attribute location 0 as 2 floats per corner.
void initQuad(GLuint *screenvao, GLuint *screenvbo)
{
    glGenVertexArrays(1, screenvao);
    glBindVertexArray(*screenvao);
    glGenBuffers(1, screenvbo);
    glBindBuffer(GL_ARRAY_BUFFER, *screenvbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glBindVertexArray(0);
}

// Builds the framebuffer with its depth and colour textures; "Not complete" if GL refuses it.
Renderer createRenderer(GLuint colorbuffernum, GLuint screenshadernum, int width, int height)
{
    Renderer r = {};
    r.colorbuffernum = colorbuffernum;
    r.screenshadernum = screenshadernum;
    // calloc of at least one entry: the arrays are never null, even for a count of 0.
    r.colorbuffers = (GLuint *)calloc(colorbuffernum ? colorbuffernum : 1, sizeof(GLuint));
    r.bufferids = (GLenum *)calloc(colorbuffernum ? colorbuffernum : 1, sizeof(GLenum));
    r.screen_shaders = (GLuint *)calloc(screenshadernum ? screenshadernum : 1, sizeof(GLuint));
    if (!r.colorbuffers || !r.bufferids || !r.screen_shaders) {
        puts("Not enough memory for the renderer");
        free(r.colorbuffers);
        free(r.bufferids);
        free(r.screen_shaders);
        r.colorbuffers = nullptr;
        r.bufferids = nullptr;
        r.screen_shaders = nullptr;
        r.colorbuffernum = 0;
        r.screenshadernum = 0;
    }

    initQuad(&r.screenvao, &r.screenvbo);
    calcViewDim(&r, width, height);
    GLsizei w = r.fviewport[2];
    GLsizei h = r.fviewport[3];

    glGenFramebuffers(1, &r.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, r.framebuffer);

    // Depth as a texture, so the post-process pass can read plain depth values.
    glGenTextures(1, &r.depthbuffer);
    glBindTexture(GL_TEXTURE_2D, r.depthbuffer);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, w, h, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    // Clamped like the colour textures: no wrapped depth at the picture's edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, r.depthbuffer, 0);

    if (r.colorbuffernum > 0)
        glGenTextures((GLsizei)r.colorbuffernum, r.colorbuffers);
    for (GLuint i = 0; i < r.colorbuffernum; i++) {
        glBindTexture(GL_TEXTURE_2D, r.colorbuffers[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenerateMipmap(GL_TEXTURE_2D);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                               r.colorbuffers[i], 0);
        r.bufferids[i] = GL_COLOR_ATTACHMENT0 + i;
    }

    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        puts("Not complete");
    return r;
}

// First stage: the off-screen framebuffer, cleared, with all colour textures as targets.
void renderFirstStage(Renderer renderer)
{
    glBindFramebuffer(GL_FRAMEBUFFER, renderer.framebuffer);
    glViewport(renderer.fviewport[0], renderer.fviewport[1], renderer.fviewport[2],
               renderer.fviewport[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawBuffers((GLsizei)renderer.colorbuffernum, renderer.bufferids);
}

// Second stage: the window, cleared, the post-process program current and the colour and
// depth textures on units 0 .. colorbuffernum under the names in varname.
void renderSecondStage(Renderer renderer, const char *const *varname)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(renderer.vviewport[0], renderer.vviewport[1], renderer.vviewport[2],
               renderer.vviewport[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(renderer.screen_prg);
    for (GLuint i = 0; i <= renderer.colorbuffernum; i++) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, i == renderer.colorbuffernum ? renderer.depthbuffer
                                                                  : renderer.colorbuffers[i]);
        if (varname && varname[i])
            glUniform1i(glGetUniformLocation(renderer.screen_prg, varname[i]), (GLint)i);
    }
}

// One screen-filling fan of four corners.
void drawQuad(Renderer renderer)
{
    glBindVertexArray(renderer.screenvao);
    glBindBuffer(GL_ARRAY_BUFFER, renderer.screenvbo);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

// Deletes quad buffer, colour textures, depth texture, quad VAO, framebuffer; frees the arrays.
void freeRenderer(Renderer renderer)
{
    glDeleteBuffers(1, &renderer.screenvbo);
    if (renderer.colorbuffernum > 0 && renderer.colorbuffers)
        glDeleteTextures((GLsizei)renderer.colorbuffernum, renderer.colorbuffers);
    glDeleteTextures(1, &renderer.depthbuffer);
    glDeleteVertexArrays(1, &renderer.screenvao);
    glDeleteFramebuffers(1, &renderer.framebuffer);
    free(renderer.colorbuffers);
    free(renderer.bufferids);
    free(renderer.screen_shaders);
}
