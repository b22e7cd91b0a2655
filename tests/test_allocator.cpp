// test_allocator.cpp - tuneAllocator: where the kernel gives transparent huge pages on
// request, the program starts once more with glibc's "glibc.malloc.hugetlb=1" added to
// whatever GLIBC_TUNABLES held, and its large blocks then sit in huge pages; a setting of
// that tunable made by whoever ran the program is kept as it is, without a re-start.
#include <gtest/gtest.h>
#include "x11_harness.h"   // Child
#include <fstream>

// The probe's report: "starts N", "tunables T", "huge_kb K".
struct ProbeReport {
    int starts = 0;
    std::string tunables;
    long hugeKb = -1;
};

static ProbeReport runProbe(const std::vector<std::string> &set, const std::vector<std::string> &unset)
{
    Child probe;
    ProbeReport r;
    EXPECT_TRUE(probe.start({ALLOCATOR_PROBE}, set, unset));
    EXPECT_EQ(probe.finish(30), 0);
    std::istringstream out(probe.output());
    std::string key;
    while (out >> key) {
        if (key == "starts") out >> r.starts;
        else if (key == "tunables") out >> r.tunables;
        else if (key == "huge_kb") out >> r.hugeKb;
    }
    return r;
}

// True when this kernel hands out transparent huge pages to memory that asks for them.
static bool hugePagesOnRequest()
{
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(f, line) && line.find("[never]") == std::string::npos;
}

TEST(Allocator, HugePagesAskedForOnceAndOtherTunablesKept)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator replaces glibc's; nothing is tuned";
#endif
    if (!hugePagesOnRequest())
        GTEST_SKIP() << "this kernel gives no transparent huge pages";
    struct Case { std::vector<std::string> set, unset; int starts; std::string tunables; };
    const Case cases[] = {
        {{}, {"GLIBC_TUNABLES"}, 2, "glibc.malloc.hugetlb=1"},
        {{"GLIBC_TUNABLES=glibc.malloc.arena_max=2"}, {}, 2, "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {{"GLIBC_TUNABLES="}, {}, 2, "glibc.malloc.hugetlb=1"},
        {{"GLIBC_TUNABLES=glibc.malloc.hugetlb=0"}, {}, 1, "glibc.malloc.hugetlb=0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tunables);
        ProbeReport r = runProbe(c.set, c.unset);
        EXPECT_EQ(r.starts, c.starts);
        EXPECT_EQ(r.tunables, c.tunables);
        if (c.starts == 2) {
            EXPECT_GE(r.hugeKb, 2048) << "the 64 MB block got no huge page";
        }
    }
}
