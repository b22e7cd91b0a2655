// test_warmstart.cpp - the real program (`vandrel_swaps`: the real main, director, scenes and
// music, the dialog answered, frames timestamped) under Xvfb with sound through PulseAudio:
// the first presented frame shows the opening's first instant.
#include <gtest/gtest.h>
#include "x11_harness.h"   // Child
#include "swap_report.h"   // readSwapReport

// Runs the program at a small size until `seconds` of demo time; its report and output.
static SwapReport run(double seconds, double timeout, std::string &output)
{
    Child program;
    EXPECT_TRUE(program.start({VANDREL_SWAPS}, {"VANDREL_SIZE=320x180", "VANDREL_UNTIL=" + std::to_string(seconds)}));
    EXPECT_EQ(program.finish(timeout), 0) << program.output();
    EXPECT_FALSE(program.timed_out);
    output = program.output();
    return readSwapReport(output);
}

// Everything is loaded, compiled and warmed before the clock starts, the sound device is
// opened before it, and the first top-up is small: the first frame the viewer sees is drawn
// within 50 ms of demo time 0 (it takes about 1 ms), and every frame after it shows a later
// instant. The music plays through the test services' PulseAudio sink.
TEST(WarmStart, FirstPresentedFrameShowsTheOpeningsFirstInstant)
{
    std::string output;
    SwapReport r = run(2.0, 300, output);
    ASSERT_GE(r.demoTimes.size(), 2u) << output;
    EXPECT_GT(r.clockStart, 0);
    EXPECT_GE(r.demoTimes[0], 0.0);
    EXPECT_LT(r.demoTimes[0], 0.050) << "the opening's first instants are never shown";
    for (size_t i = 1; i < r.demoTimes.size(); i++) {
        EXPECT_GT(r.demoTimes[i], r.demoTimes[i - 1]) << "frame " << i;
        EXPECT_GT(r.swapped[i], r.clockStart + r.demoTimes[i]) << "frame " << i;
    }
    EXPECT_EQ(output.find("snd_pcm_open error"), std::string::npos) << "no sound device: " << output;
}
