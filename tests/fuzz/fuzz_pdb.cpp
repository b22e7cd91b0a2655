// fuzz_pdb.cpp - libFuzzer target for the PDB loader: any bytes as a file through loadPDB
// (no GL), then what every loaded molecule must satisfy, and a few spheres built from it on
// the CPU. Faults show as sanitizer reports or traps.
#include "pdb.h"
#include <cmath>       // std::isfinite
#include <cstdint>
#include <cstdio>      // snprintf
#include <cstdlib>     // free
#include <sys/mman.h>  // memfd_create
#include <unistd.h>    // ftruncate, pwrite

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One in-memory file for all inputs, opened by name as the loader wants.
    static int fd = memfd_create("pdb", 0);
    static char path[64];
    if (fd < 0)
        return 0;
    if (!path[0])
        snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size)
        return 0;

    PDB pdb = {};
    if (loadPDB(&pdb, path) != 0)
        __builtin_trap();
    if (pdb.atomnum > 10000 || !pdb.atoms || pdb.vertices || pdb.vcount || pdb.vmax)
        __builtin_trap();
    double sum[3] = {0, 0, 0};
    for (unsigned long i = 0; i < pdb.atomnum; i++) {
        const ATOM &a = pdb.atoms[i];
        if (!std::isfinite(a.px) || !std::isfinite(a.py) || !std::isfinite(a.pz))
            __builtin_trap();
        sum[0] += a.px, sum[1] += a.py, sum[2] += a.pz;
    }
    // Spheres of the first atoms, as generateMesh builds them (without the GL upload).
    unsigned long n = pdb.atomnum < 3 ? pdb.atomnum : 3;
    lazyRealloc(&pdb);
    for (unsigned long i = 0; i < n; i++)
        generateSpheres(&pdb, pdb.atoms[i].px, pdb.atoms[i].py, pdb.atoms[i].pz, 1, 0.5f);
    if (pdb.vcount != 273 * n || pdb.icount != 468 * n || pdb.vcount >= pdb.vmax)
        __builtin_trap();
    for (unsigned int i = 0; i < pdb.icount; i++)
        if (pdb.indices[i] >= pdb.vcount / 3)
            __builtin_trap();
    free(pdb.atoms);
    free(pdb.vertices);
    free(pdb.normals);
    free(pdb.colors);
    free(pdb.indices);
    return 0;
}
