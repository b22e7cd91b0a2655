// foundation_helpers.h - small helpers shared by the foundation tests: a scratch directory
// for fixtures written on the fly; file reading and output capture come from test_util.h.
#pragma once
#include "test_util.h"   // makeTempDir, fileBytes, captureStdout
#include <cstdio>
#include <cstdlib>
#include <string>

// One directory under /tmp for the whole test program, removed with its files at the end.
inline const std::string &scratchDir()
{
    static const std::string dir = makeTempDir("foundation");
    return dir;
}

// Writes bytes to a file in the scratch directory and returns its path.
inline std::string writeScratch(const std::string &name, const std::string &bytes)
{
    std::string path = scratchDir() + "/" + name;
    FILE *fp = fopen(path.c_str(), "wb");
    if (!fp)
        abort();
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
    return path;
}
