// bench_args.h - what every benchmark's command line shares: --help (or -h) prints its usage
// line and ends with status 0; a benchmark that takes no arguments refuses any with it.
#pragma once
#include <cstdio>    // puts
#include <cstring>   // strcmp

// -1 to go on; otherwise the exit status after printing `usage`: 0 when help was asked for,
// 2 for an argument to a benchmark that takes none (`takesArguments` false).
inline int benchUsage(int argc, char **argv, const char *usage, bool takesArguments = true)
{
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
            puts(usage);
            return 0;
        }
    if (!takesArguments && argc > 1) {
        puts(usage);
        return 2;
    }
    return -1;
}
