// allocator.cpp - glibc's allocator tuned for the demo's memory: hundreds of megabytes
// touched once while loading (decoded images and the GL driver's copies of them), and the
// driver's per-frame scratch memory freed and taken back every frame.
//
// In 4 KB pages, a start-up at 1280x720 takes some 48,000 page faults, and a fifth of its time
// goes to them on the machines the demo is built on; with huge pages, 7,500. glibc asks for
// huge pages when its tunable "glibc.malloc.hugetlb" is 1, and reads its tunables only as a
// process starts, from GLIBC_TUNABLES: so the program starts itself once more with it set.
#include "allocator.h"
#include <malloc.h>    // mallopt
#include <unistd.h>    // execv
#include <cstdio>      // fopen, fgets
#include <cstdlib>     // getenv, setenv
#include <cstring>     // strstr
#include <string>

// The tunable and the value that asks for huge pages (madvise on every block the allocator maps).
static const char HUGE_PAGES_TUNABLE[] = "glibc.malloc.hugetlb";

// True when the kernel gives transparent huge pages to memory that asks for them.
static bool hugePagesOnRequest()
{
    FILE *f = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f)
        return false;
    char line[128] = "";
    bool offered = fgets(line, sizeof line, f) && !strstr(line, "[never]");
    fclose(f);
    return offered;
}

void keepFreedMemory()
{
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);   // the largest the allocator accepts
}

void tuneAllocator(char **argv)
{
    keepFreedMemory();

#if defined(__SANITIZE_ADDRESS__)
    (void)argv;   // the sanitizer's allocator replaces glibc's: nothing to tune
#else
    // Already set, by the first start or by whoever ran the program: that choice stands.
    const char *set = getenv("GLIBC_TUNABLES");
    if ((set && strstr(set, HUGE_PAGES_TUNABLE)) || !argv || !argv[0] || !hugePagesOnRequest())
        return;
    const std::string before = set ? set : "";
    std::string value = before.empty() ? "" : before + ":";
    value += std::string(HUGE_PAGES_TUNABLE) + "=1";
    if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // The executable cannot be started again (gone, or no /proc): go on as we are, and
    // leave the environment as it was for anything this process starts.
    if (set)
        setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
#endif
}
