// allocator.cpp - glibc's allocator set for the demo's memory: the GL driver frees its
// per-frame scratch memory and takes it again every frame, and returning it to the kernel and
// faulting it back in cost up to 40 % of a vertex-heavy frame on a software rasteriser.
//
// glibc's tunables (huge pages for the whole heap among them) are read only as a process
// starts; the programs never start themselves again to set them. A launcher may set them in
// the environment it starts the demo with (scripts/demo does).
#include "allocator.h"
#include <malloc.h>   // mallopt

void keepFreedMemory()
{
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);   // the largest the allocator accepts
}
