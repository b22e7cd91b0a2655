// shader.h - GLSL programs built from source files, with their diagnostics on standard output.
#pragma once
#include "gl.h"

// Compiles the source file fn; 0 (and "No shader for dinner") on any failure.
GLuint loadShader(GLenum shadertype, const char *fn);
// Compiles a NUL-terminated source text; 0 on failure, after printing the compile log.
GLuint createShader(GLenum shadertype, const char *source);
// Links the first count shaders in array order and validates the program; 0 on failure.
GLuint createProgram(int count, const GLuint *shaders);
// Links prg again (after its inputs or outputs were bound by name) and validates it; on failure
// prints the log, deletes the program and returns 0, as createProgram does.
GLuint relinkProgram(GLuint prg);
// Detaches and deletes the first count shaders, then the program.
void deleteProgram(GLuint prg, int count, const GLuint *shaders);
// Prints the info log of a program (type 1) or a shader (any other type).
void shaderError(GLuint obj, int type);
// Feeds the attribute varname of prg from buffer, size floats per vertex (into the bound VAO).
void bindVarToBuff(GLuint prg, const char *varname, GLuint buffer, int size);
