// texture.h - PNG images as 2D GL textures.
#pragma once
#include "gl.h"

// Loads a PNG file into a new RGBA texture (bottom row first, linear filter, repeat wrap)
// and leaves it bound; 0 and a line on standard output when the file cannot be used.
GLuint loadPNGTexture(const char *filename);

// Loads a PNG file as loadPNGTexture does, with its mipmap chain: the minifying filter
// `minfilter` (GL_LINEAR_MIPMAP_NEAREST for one filtered read a pixel, GL_LINEAR_MIPMAP_LINEAR
// for smooth steps between levels). The loader makes the chain (each texel samples the level
// above at its centre, as GL's linear blit does, rounded to nearest); the storage for every
// level is made at once where the context offers immutable storage.
GLuint loadMipmappedPNGTexture(const char *filename, GLenum minfilter);

// Starts decoding `files` (count names, null entries skipped) on a second thread, in that
// order, so that a load of one of them (named exactly so) finds the image decoded: hand them
// in the order they will be loaded. Results, messages and the textures made are what they
// would be without it. endDecodingAhead stops the thread and frees what nobody asked for and
// the loader's working memory; call it once loading is over (and before the context goes).
void beginDecodingAhead(const char *const *files, int count);
void endDecodingAhead();

#include <cstdio>         // FILE for the decoding step

// The loader's decoding step: reads a PNG from fp (name only labels the messages) into
// 8-bit samples, bottom row first, rows tightly packed. Palettes and 1/2/4-bit samples are
// expanded, 16-bit samples reduced, transparency chunks become an alpha channel. Images
// wider or taller than maxsize, or above the loader's byte cap, are refused before any
// pixel memory is taken. nullptr and one line on standard output on failure; free() the result.
unsigned char *decodePNG(FILE *fp, const char *name, int maxsize, int *width, int *height,
                         int *channels);
