// test_vandrel_soak.cpp - the real program (`vandrel_swaps`, see tests/swap_probe.cpp) plays
// the whole timeline, 0 to 330 s, in a small window under Xvfb with the music through the
// test services' PulseAudio null sink: the sound never runs dry, and frames keep coming to
// the end. Real time: five and a half minutes.
#include <gtest/gtest.h>
#include "x11_harness.h"   // Child
#include "swap_report.h"   // readSwapReport

TEST(VandrelSoak, WholeTimelineWithSoundAndNoUnderrun)
{
    Child program;
    ASSERT_TRUE(program.start({VANDREL_SWAPS}, {"VANDREL_SIZE=320x180", "VANDREL_UNTIL=330.5"}));
    ASSERT_EQ(program.finish(600), 0) << program.output();
    std::string output = program.output();
    SwapReport r = readSwapReport(output);
    ASSERT_FALSE(r.demoTimes.empty()) << output;
    EXPECT_GT(r.demoTimes.back(), 330.0);
    // Every second of the timeline was shown by at least one frame.
    std::vector<int> shown(331, 0);
    for (double t : r.demoTimes)
        if (t >= 0 && t < 331)
            shown[(int)t]++;
    for (int s = 0; s < 331; s++)
        EXPECT_GT(shown[s], 0) << "no frame in second " << s;
    for (const char *line : {"update error", "Underrun", "Recover", "snd_pcm_open error"})
        EXPECT_EQ(output.find(line), std::string::npos) << line;
}
