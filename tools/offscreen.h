// offscreen.h - a headless OpenGL 4.1 core context with a default framebuffer (EGL pbuffer),
// and read-back of what was drawn. Serves the frame-capture tool, the tests and the benchmarks.
#pragma once
#include <cstdint>
#include <vector>

// Creates the context with a width x height pbuffer and makes it current; false with a
// line on standard output when EGL or GL 4.1 core cannot be had.
bool offscreenCreate(int width, int height);
// Releases the context and the EGL display; safe to call twice.
void offscreenDestroy();
// Reads the bound framebuffer's back buffer as RGBA8 rows, top row first.
std::vector<uint8_t> offscreenReadPixels(int width, int height);
// Writes RGBA8 rows (top row first) as a PNG file; false if the file cannot be written.
bool offscreenWritePNG(const char *path, const std::vector<uint8_t> &rgba, int width, int height);
