// test_allocator.cpp - keepFreedMemory, seen from a probe program that makes it its own: a
// large block that is freed stays in the process (glibc's defaults give it back), and the
// program runs as itself, once, with the environment it was given (no re-start that renames
// it or adds glibc tunables for its children).
#include <gtest/gtest.h>
#include "x11_harness.h"   // Child
#include <sstream>

// The probe's report: "comm C", "tunables T", "kept_kb K".
struct ProbeReport {
    std::string comm, tunables;
    long keptKb = -1;
};

static ProbeReport runProbe(const char *mode, const std::vector<std::string> &set, const std::vector<std::string> &unset)
{
    Child probe;
    ProbeReport r;
    EXPECT_TRUE(probe.start({ALLOCATOR_PROBE, mode}, set, unset));
    EXPECT_EQ(probe.finish(30), 0);
    std::istringstream out(probe.output());
    std::string key;
    while (out >> key) {
        if (key == "comm") out >> r.comm;
        else if (key == "tunables") out >> r.tunables;
        else if (key == "kept_kb") out >> r.keptKb;
    }
    return r;
}

TEST(Allocator, FreedMemoryStaysAndTheProgramRunsAsItself)
{
    struct Case { const char *mode; std::vector<std::string> set, unset; const char *tunables; bool kept; };
    const Case cases[] = {
        {"keep", {}, {"GLIBC_TUNABLES"}, "(unset)", true},
        {"keep", {"GLIBC_TUNABLES=glibc.malloc.arena_max=2"}, {}, "glibc.malloc.arena_max=2", true},
        {"plain", {}, {"GLIBC_TUNABLES"}, "(unset)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.tunables);
        ProbeReport r = runProbe(c.mode, c.set, c.unset);
        EXPECT_EQ("allocator_probe", r.comm);
        EXPECT_EQ(c.tunables, r.tunables);
#if defined(__SANITIZE_ADDRESS__)
        (void)c.kept;   // the sanitizer's allocator replaces glibc's: nothing to keep or give back
#else
        if (c.kept)
            EXPECT_GE(r.keptKb, 20 * 1024) << "the freed 24 MB went back to the kernel";
        else
            EXPECT_LT(r.keptKb, 4 * 1024) << "glibc's defaults give a freed 24 MB block back";
#endif
    }
}
