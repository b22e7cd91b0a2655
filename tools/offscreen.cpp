// offscreen.cpp - headless GL 4.1 core context on Mesa's surfaceless EGL platform, with a
// pbuffer surface so that framebuffer 0 exists (the renderer's second stage draws there).
#include "offscreen.h"

#include <EGL/egl.h>      // display, config, context, pbuffer
#include <EGL/eglext.h>   // EGL_PLATFORM_SURFACELESS_MESA, eglGetPlatformDisplayEXT
#include <png.h>          // PNG writer
#include <cerrno>         // errno: why a PNG cannot be written
#include <cstdio>         // FILE, printf
#include <cstring>        // strerror
#include "gl.h"           // glReadPixels

// Sets up one process-wide EGL display, pbuffer surface and context, and turns what is drawn into
// a PNG. offscreenCreate fills these three handles in order and makes the context current; on
// failure it undoes whatever it had built. The read-back needs that current context and yields
// tightly packed RGBA rows, top first, which is the layout the PNG writer takes. The writer itself
// uses only libpng and needs no context.
static EGLDisplay display = EGL_NO_DISPLAY;
static EGLSurface surface = EGL_NO_SURFACE;
static EGLContext context = EGL_NO_CONTEXT;

// Surfaceless Mesa first (no X server needed); the default display as a fallback.
static EGLDisplay openDisplay()
{
    // An extension function has to be looked up at run time; a null pointer here, or no display
    // from the call, leads to the default display.
    auto getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY)
            return d;
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

bool offscreenCreate(int width, int height)
{
    display = openDisplay();
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        puts("offscreen: no EGL display");
        // Resetting the handle makes a later offscreenDestroy return at once instead of
        // terminating a display that never initialized.
        display = EGL_NO_DISPLAY;
        return false;
    }
    const EGLint configAttribs[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count decides whether config was
    // filled in.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        puts("offscreen: no EGL pbuffer configuration");
        offscreenDestroy();
        return false;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    // This must precede eglCreateContext: EGL's initial API is OpenGL ES, for which the desktop
    // core-profile request would fail.
    eglBindAPI(EGL_OPENGL_API);
    const EGLint contextAttribs[] = {
        EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 1,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE, EGL_TRUE, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, surface, surface, context)) {
        puts("offscreen: no OpenGL 4.1 core context");
        offscreenDestroy();
        return false;
    }
    return true;
}

void offscreenDestroy()
{
    if (display == EGL_NO_DISPLAY)
        return;
    // A context or surface that is still current is only marked for deletion, so both are released
    // first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT)
        eglDestroyContext(display, context);
    if (surface != EGL_NO_SURFACE)
        eglDestroySurface(display, surface);
    eglTerminate(display);
    display = EGL_NO_DISPLAY;
    surface = EGL_NO_SURFACE;
    context = EGL_NO_CONTEXT;
}

std::vector<uint8_t> offscreenReadPixels(int width, int height)
{
    std::vector<uint8_t> rows((size_t)width * height * 4);
    std::vector<uint8_t> flipped(rows.size());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows must be packed without padding to fit the buffer: at width 3 a row is 12 bytes, which
    // an alignment of 8 would stretch to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const size_t stride = (size_t)width * 4;
    // With height 4, row 0 lands in row 3 and row 3 in row 0.
    for (int y = 0; y < height; y++)   // GL reads bottom row first
        std::copy(rows.begin() + y * stride, rows.begin() + (y + 1) * stride,
                  flipped.begin() + (height - 1 - y) * stride);
    return flipped;
}

bool offscreenWritePNG(const char *path, const std::vector<uint8_t> &rgba, int width, int height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // Cleared so that a non-zero value afterwards comes from this write; if it stays zero,
    // libpng's own message is printed.
    errno = 0;
    if (!png_image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr)) {
        printf("offscreen: cannot write %s (%s)\n", path, errno ? strerror(errno) : image.message);
        return false;
    }
    return true;
}
