// texture.h - PNG images as 2D GL textures.
#pragma once
#include "gl.h"

// Loads a PNG file into a new RGBA texture (bottom row first, linear filter, repeat wrap)
// and leaves it bound; 0 and a line on standard output when the file cannot be used.
GLuint loadPNGTexture(const char *filename);

// Gives a loaded texture its mipmap chain and the minifying filter `minfilter`
// (GL_LINEAR_MIPMAP_NEAREST for one filtered read a pixel, GL_LINEAR_MIPMAP_LINEAR for smooth
// steps between levels) and leaves it bound; nothing for texture 0.
void mipmapTexture(GLuint texture, GLenum minfilter);

// Starts decoding the PNG files of `folder` on a second thread, so that loadPNGTexture of
// "folder/name.png" (named exactly so) finds the image decoded. Results, messages and the
// textures made are what they would be without it. endDecodingAhead stops the thread and
// frees what nobody asked for; call it once loading is over (and before the context goes).
void beginDecodingAhead(const char *folder);
void endDecodingAhead();

#include <cstdio>         // FILE for the decoding step

// The loader's decoding step: reads a PNG from fp (name only labels the messages) into
// 8-bit samples, bottom row first, rows tightly packed. Palettes and 1/2/4-bit samples are
// expanded, 16-bit samples reduced, transparency chunks become an alpha channel. Images
// wider or taller than maxsize, or above the loader's byte cap, are refused before any
// pixel memory is taken. nullptr and one line on standard output on failure; free() the result.
unsigned char *decodePNG(FILE *fp, const char *name, int maxsize, int *width, int *height,
                         int *channels);
