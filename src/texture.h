// texture.h - PNG images as 2D GL textures.
#pragma once
#include "gl.h"

// Loads a PNG file into a new RGBA texture (bottom row first, linear filter, repeat wrap)
// and leaves it bound; 0 and a line on standard output when the file cannot be used.
GLuint loadPNGTexture(const char *filename);
