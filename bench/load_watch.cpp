// load_watch.cpp - the frame benchmarks' watch on what the demo loads: each shader, program,
// image, mesh and molecule that fails to load is counted (its loader has said which, on the
// line before), so that a benchmark never prints figures of a frame drawn without its files,
// as one started outside the run folder would (the repository's shaders/ are not yet spliced).
// The loaders are reached through the linker's --wrap (bench_watch_loads in CMakeLists.txt).
#include "load_watch.h"
#include "mesh3d.h"    // Mesh3D: an empty mesh is a file that did not load
#include "pdb.h"       // PDB
#include <cstdio>      // printf

static int failures = 0;   // loads that failed since the start

// Counts a failed load and hands the result on.
template <typename T>
static T counted(T result, bool failed)
{
    failures += failed;
    return result;
}

extern "C" {
GLuint __real__Z10loadShaderjPKc(GLenum type, const char *fn);
GLuint __real__Z13createProgramiPKj(int count, const GLuint *shaders);
GLuint __real__Z13relinkProgramj(GLuint prg);
GLuint __real__Z14loadPNGTexturePKc(const char *filename);
GLuint __real__Z23loadMipmappedPNGTexturePKcj(const char *filename, GLenum minfilter);
Mesh3D *__real__Z7loadOBJPKc(const char *filename);
int __real__Z7loadPDBP3PDBPKc(PDB *pdb, const char *filename);

GLuint __wrap__Z10loadShaderjPKc(GLenum type, const char *fn)
{
    GLuint shader = __real__Z10loadShaderjPKc(type, fn);
    return counted(shader, shader == 0);
}
GLuint __wrap__Z13createProgramiPKj(int count, const GLuint *shaders)
{
    GLuint prg = __real__Z13createProgramiPKj(count, shaders);
    return counted(prg, prg == 0);
}
GLuint __wrap__Z13relinkProgramj(GLuint prg)
{
    GLuint linked = __real__Z13relinkProgramj(prg);
    return counted(linked, linked == 0);
}
GLuint __wrap__Z14loadPNGTexturePKc(const char *filename)
{
    GLuint texture = __real__Z14loadPNGTexturePKc(filename);
    return counted(texture, texture == 0);
}
GLuint __wrap__Z23loadMipmappedPNGTexturePKcj(const char *filename, GLenum minfilter)
{
    GLuint texture = __real__Z23loadMipmappedPNGTexturePKcj(filename, minfilter);
    return counted(texture, texture == 0);
}
Mesh3D *__wrap__Z7loadOBJPKc(const char *filename)
{
    Mesh3D *mesh = __real__Z7loadOBJPKc(filename);
    return counted(mesh, !mesh || mesh->icount == 0);
}
int __wrap__Z7loadPDBP3PDBPKc(PDB *pdb, const char *filename)
{
    int rc = __real__Z7loadPDBP3PDBPKc(pdb, filename);
    return counted(rc, rc != 0);
}
}

bool benchLoaded(const char *program)
{
    if (failures == 0)
        return true;
    printf("%s: %d load%s of shaders or data failed (said above): run it from the build's run folder, "
           "build/run; no figures of a broken frame\n", program, failures, failures == 1 ? "" : "s");
    return false;
}
