// gl.h - the one place that decides how the demo reaches OpenGL.
//
// The Linux program calls the GL 4.1 entry points that the system's libGL exports;
// the GLUT program loads them at run time with GLEW. The same sources serve both:
// the build compiles the core once per program, with or without VANDREL_GLEW.
#pragma once

#ifdef VANDREL_GLEW
#include <GL/glew.h>      // entry points loaded by glewInit()
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>        // GL 1.x core types and functions
#include <GL/glext.h>     // GL 2.0 to 4.x entry points, exported by libGL
#endif
