// allocator_probe.cpp - a program that sets its allocator up as the demo's programs do (with
// the argument "keep"; "plain" leaves glibc's defaults), then reports what came of it: its
// process name, the GLIBC_TUNABLES it runs with, and how much of a 24 MB block, touched and
// freed, is still resident ("kept_kb", from /proc/self/statm).
#include "allocator.h"   // keepFreedMemory
#include <unistd.h>      // sysconf
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Resident memory of this process in kB.
static long residentKb()
{
    long pages = 0, resident = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (!f || fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    if (f)
        fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int main(int argc, char **argv)
{
    if (argc > 1 && !strcmp(argv[1], "keep"))
        keepFreedMemory();

    const size_t bytes = (size_t)24 << 20;
    long before = residentKb();
    char *volatile block = (char *)malloc(bytes);
    if (!block)
        return 1;
    memset(block, 1, bytes);
    free(block);
    long kept = residentKb() - before;

    char comm[64] = "";
    if (FILE *f = fopen("/proc/self/comm", "r")) {
        if (!fgets(comm, sizeof comm, f))
            comm[0] = '\0';
        fclose(f);
    }
    comm[strcspn(comm, "\n")] = '\0';
    const char *tunables = getenv("GLIBC_TUNABLES");
    printf("comm %s\ntunables %s\nkept_kb %ld\n", comm, tunables ? tunables : "(unset)", kept);
    return 0;
}
