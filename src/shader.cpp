// shader.cpp - GLSL programs built from source files under shaders/.
//
// Compile and link failures print the GL info log on standard output and answer with the
// name 0; the demo carries on with 0 in place of the failed object. A missing or empty
// source never reaches GL: there is no text to hand over, so no null string is passed.
#include "shader.h"
#include <cstdio>     // fopen, fread, printf, puts
#include <cstdlib>    // malloc, free

// Reads the whole file as text with one NUL after it; nullptr if missing, empty or unreadable.
static char *readSource(const char *fn)
{
    if (!fn)
        return nullptr;
    FILE *fp = fopen(fn, "rt");
    if (!fp)
        return nullptr;
    char *text = nullptr;
    long size = -1;
    if (fseek(fp, 0, SEEK_END) == 0)
        size = ftell(fp);
    // A directory or a pipe reports no usable size; larger than 64 MB is not a shader.
    if (size >= 1 && size <= (64L << 20) && fseek(fp, 0, SEEK_SET) == 0) {
        text = (char *)malloc((size_t)size + 1);
        if (text) {
            size_t got = fread(text, 1, (size_t)size, fp);
            text[got] = '\0';
            if (got == 0) {
                free(text);
                text = nullptr;
            }
        }
    }
    fclose(fp);
    return text;
}

// Compiles the source file fn; "No shader for dinner" and 0 on any failure.
GLuint loadShader(GLenum shadertype, const char *fn)
{
    char *text = readSource(fn);
    GLuint shader = text ? createShader(shadertype, text) : 0;
    if (shader == 0)
        puts("No shader for dinner");
    free(text);
    return shader;
}

// Compiles one NUL-terminated source; prints the compile log and deletes the shader on failure.
GLuint createShader(GLenum shadertype, const char *source)
{
    if (!source)
        return 0;
    GLuint shader = glCreateShader(shadertype);
    if (shader == 0)
        return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return shader;
    shaderError(shader, 2);
    glDeleteShader(shader);
    return 0;
}

// Attaches the shaders in array order, links, then validates at once; 0 on either failure.
GLuint createProgram(int count, const GLuint *shaders)
{
    // A failed stage is name 0. The remaining stages may still link (a vertex stage alone is a
    // complete program to GL) and would then draw undefined colours: no program instead.
    for (int i = 0; i < count; i++)
        if (shaders[i] == 0) {
            puts("Program not linked: one of its shaders did not compile");
            return 0;
        }
    GLuint prg = glCreateProgram();
    if (prg == 0)
        return 0;
    for (int i = 0; i < count; i++)
        glAttachShader(prg, shaders[i]);
    return relinkProgram(prg);
}

// Links prg with what is attached to it and validates it; on either failure prints the log,
// deletes the program and answers 0.
GLuint relinkProgram(GLuint prg)
{
    if (prg == 0)
        return 0;
    glLinkProgram(prg);
    GLint status = GL_FALSE;
    glGetProgramiv(prg, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        shaderError(prg, 1);
        glDeleteProgram(prg);
        return 0;
    }
    glValidateProgram(prg);
    status = GL_FALSE;
    glGetProgramiv(prg, GL_VALIDATE_STATUS, &status);
    if (status != GL_TRUE) {
        shaderError(prg, 1);
        glDeleteProgram(prg);
        return 0;
    }
    return prg;
}

// Detaches and deletes the first count shaders in order, then the program.
void deleteProgram(GLuint prg, int count, const GLuint *shaders)
{
    for (int i = 0; i < count; i++) {
        if (shaders[i] == 0)
            continue;           // a stage that never compiled has nothing to release
        if (prg != 0)
            glDetachShader(prg, shaders[i]);
        glDeleteShader(shaders[i]);
    }
    if (prg != 0)
        glDeleteProgram(prg);
}

// Prints the info log of a program (type 1) or a shader (any other type), then a newline.
void shaderError(GLuint obj, int type)
{
    GLint length = 0;
    if (type == 1)
        glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return;                 // an empty log prints nothing
    char *log = (char *)malloc((size_t)length);
    if (!log) {
        puts("No have enough memory for error message (except this one)");
        return;
    }
    log[0] = '\0';
    if (type == 1)
        glGetProgramInfoLog(obj, length, nullptr, log);
    else
        glGetShaderInfoLog(obj, length, nullptr, log);
    log[length - 1] = '\0';
    printf("%s\n", log);
    free(log);
}

// Points the named attribute of prg at buffer (size floats per vertex) in the bound VAO.
void bindVarToBuff(GLuint prg, const char *varname, GLuint buffer, int size)
{
    GLint location = glGetAttribLocation(prg, varname);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (location < 0)
        return;                 // not active in this program: nothing to point
    glVertexAttribPointer((GLuint)location, size, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray((GLuint)location);
}
