// fuzz_obj.cpp - libFuzzer target for the OBJ parser: any bytes through readOBJ (no GL), then
// the layout every mesh must keep. Faults show as sanitizer reports or traps.
#include "mesh3d.h"
#include <cstdio>     // fmemopen
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;    // fmemopen refuses an empty buffer; the unit tests cover empty files
    FILE *fp = fmemopen((void *)data, size, "r");
    if (!fp)
        return 0;
    // The stream reads through a buffer of the target's own, not one taken from the heap for
    // every input.
    static char streamBuffer[1 << 13];
    setvbuf(fp, streamBuffer, _IOFBF, sizeof streamBuffer);
    Mesh3D *mesh = readOBJ(fp, "fuzz");
    fclose(fp);
    if (!mesh)
        __builtin_trap();
    uint32_t f = mesh->icount / 3;
    if (mesh->icount % 3 || mesh->vcount != 9 * f || mesh->ncount != 9 * f ||
        mesh->ccount != 12 * f || mesh->tcount != 6 * f)
        __builtin_trap();
    // Touch the last element of every array: a short allocation is an ASan report.
    if (f > 0) {
        volatile float sink = mesh->vertices[mesh->vcount - 1] + mesh->normals[mesh->ncount - 1] +
                              mesh->colors[mesh->ccount - 1] + mesh->texcoords[mesh->tcount - 1];
        (void)sink;
        if (mesh->indices[mesh->icount - 1] != mesh->icount - 1)
            __builtin_trap();
    }
    freeMesh3D(mesh);
    return 0;
}
