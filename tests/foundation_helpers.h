// foundation_helpers.h - small helpers shared by the foundation tests: a scratch directory
// for fixtures written on the fly, and standard-output capture around a call.
#pragma once
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// A fresh directory under /tmp, removed with its files at the end of the test program.
inline const std::string &scratchDir()
{
    static std::string dir;
    if (dir.empty()) {
        char templ[] = "/tmp/vandrel-foundation-XXXXXX";
        const char *made = mkdtemp(templ);
        if (!made)
            abort();
        dir = made;
        static struct Cleanup {
            ~Cleanup() { std::string cmd = "rm -rf '" + dir + "'"; if (system(cmd.c_str())) {} }
        } cleanup;
    }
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

// Reads a whole file; empty when it cannot be read.
inline std::string readWhole(const std::string &path)
{
    std::string bytes;
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp)
        return bytes;
    char block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, fp)) > 0)
        bytes.append(block, got);
    fclose(fp);
    return bytes;
}

// Runs f and returns what it wrote on standard output.
template <typename F>
std::string captureStdout(F f)
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
