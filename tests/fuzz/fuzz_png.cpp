// fuzz_png.cpp - libFuzzer target for the PNG decoding step: any bytes through decodePNG (no
// GL), with a 1024-texel side limit so that huge headers are refused quickly.
#include "texture.h"
#include <cstdio>     // fmemopen
#include <cstdint>
#include <cstdlib>    // free

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FILE *fp = fmemopen((void *)data, size, "r");
    if (!fp)
        return 0;
    int w = 0, h = 0, c = 0;
    unsigned char *image = decodePNG(fp, "fuzz", 1024, &w, &h, &c);
    fclose(fp);
    if (image) {
        if (w < 1 || h < 1 || w > 1024 || h > 1024 || c < 1 || c > 4)
            __builtin_trap();
        // Read every byte: a block shorter than width x height x channels is an ASan report.
        unsigned sum = 0;
        for (size_t i = 0; i < (size_t)w * h * c; i++)
            sum += image[i];
        volatile unsigned sink = sum;
        (void)sink;
        free(image);
    }
    return 0;
}
