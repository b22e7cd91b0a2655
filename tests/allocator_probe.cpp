// allocator_probe.cpp - a program that tunes its allocator as the demo's programs do, then
// reports what came of it: how many times main began (a re-start counts twice), the
// GLIBC_TUNABLES it runs with, and how much of a freshly touched 64 MB block sits in huge
// pages ("huge_kb", from /proc/self/smaps_rollup).
#include "allocator.h"   // tuneAllocator
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int, char **argv)
{
    const char *starts = getenv("PROBE_STARTS");
    setenv("PROBE_STARTS", std::to_string((starts ? atoi(starts) : 0) + 1).c_str(), 1);
    tuneAllocator(argv);

    const size_t bytes = (size_t)64 << 20;
    char *block = (char *)malloc(bytes);
    if (!block)
        return 1;
    memset(block, 1, bytes);
    long huge = -1;
    if (FILE *f = fopen("/proc/self/smaps_rollup", "r")) {
        char line[256];
        while (fgets(line, sizeof line, f))
            if (sscanf(line, "AnonHugePages: %ld kB", &huge) == 1)
                break;
        fclose(f);
    }
    const char *tunables = getenv("GLIBC_TUNABLES");
    printf("starts %s\ntunables %s\nhuge_kb %ld\n", getenv("PROBE_STARTS"), tunables ? tunables : "(unset)", huge);
    free(block);
    return 0;
}
