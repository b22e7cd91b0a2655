// test_warmstart.cpp - the real program (`vandrel_swaps`: the real main, director, scenes and
// music, the dialog answered, frames timestamped) under Xvfb with sound through PulseAudio:
// the first presented frame shows the opening's first instant, and every frame the instant it
// reaches the screen.
#include <gtest/gtest.h>
#include "x11_harness.h"   // Child
#include "swap_report.h"   // readSwapReport
#include <algorithm>       // nth_element
#include <cmath>           // fabs
#include <vector>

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
// within 50 ms of demo time 0, less the time the machine kept it waiting for a core (it takes
// about 1 ms), and every frame after it reads the clock
// after the frame before it reached the X server and before it did itself, and shows a later
// instant. A frame shows the moment it is expected to reach the screen (its reading plus the
// frames' pace), not its reading: on the median frame, what it shows lies nearer its swap
// than its reading does. The music plays through the test services' PulseAudio sink, with
// none of the lines of a silent run.
TEST(WarmStart, FirstPresentedFrameShowsTheOpeningsFirstInstant)
{
    std::string output;
    SwapReport r = run(2.0, 300, output);
    ASSERT_GE(r.demoTimes.size(), 10u) << output;
    EXPECT_GT(r.clockStart, 0);
    EXPECT_GE(r.demoTimes[0], 0.0);
    // Time the machine took (a thread of the process waiting for a core since the clock
    // started) is not the program's, as for the gap between frames.
    EXPECT_LT(r.demoTimes[0] - r.starved[0], 0.050) << "the opening's first instants are never shown (starved "
                                                    << r.starved[0] << " s of it)";
    EXPECT_EQ(r.demoTimes[0], r.readings[0]) << "the first frame has no pace to go by";
    // The report gives instants to the microsecond.
    const double tick = 2e-6;
    EXPECT_LE(r.readInstants[0], r.swapped[0] + tick) << "the first frame shows a later instant";
    std::vector<double> shownOff, readOff;   // |instant - swap| from the sixth frame on
    for (size_t i = 1; i < r.demoTimes.size(); i++) {
        EXPECT_GT(r.demoTimes[i], r.demoTimes[i - 1]) << "frame " << i;
        EXPECT_GE(r.demoTimes[i], r.readings[i]) << "frame " << i << " shows an instant before its reading";
        EXPECT_LE(r.demoTimes[i], r.readings[i] + 0.25 + tick) << "frame " << i;
        EXPECT_GE(r.readInstants[i], r.swapped[i - 1] - tick) << "frame " << i << " read the clock before the last swap";
        EXPECT_LE(r.readInstants[i], r.swapped[i] + tick) << "frame " << i << " read the clock after its own swap";
        if (i >= 5) {
            shownOff.push_back(std::fabs(r.instantOf(i, r.demoTimes[i]) - r.swapped[i]));
            readOff.push_back(r.swapped[i] - r.readInstants[i]);
        }
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    EXPECT_LT(median(shownOff), median(readOff)) << "frames show their reading, not the moment they reach the screen";
    for (const char *silent : {"snd_pcm_open error", "music: ", "software setting error"})
        EXPECT_EQ(output.find(silent), std::string::npos) << "a run without sound: " << output;
}

// The report is read from its own lines only: a line of the program's that holds the report's
// words changes nothing.
TEST(WarmStart, SwapReportReadsItsOwnLinesOnly)
{
    const std::string report = SWAP_REPORT_PREFIX "clock 5.000000\n" SWAP_REPORT_PREFIX "speed 1.000000 from 0.000000\n"
        SWAP_REPORT_PREFIX "frames 1\n" SWAP_REPORT_PREFIX "gap 0.020000 0.500000\n"
        SWAP_REPORT_PREFIX "frame 0.001000 5.002000 0.000000 0.001000 5.001000\n" SWAP_REPORT_PREFIX "heard -1\n";
    SwapReport r = readSwapReport("music: frame 3 arrived late, gap 9 9 clock 7 heard 2\n" + report +
                                  "frames 9\nframe 1 2 3 4 5\n");
    EXPECT_EQ(r.clockStart, 5.0);
    EXPECT_EQ(r.presented, 1);
    EXPECT_EQ(r.longestGap, 0.02);
    EXPECT_EQ(r.demoTimes, std::vector<double>{0.001});
    EXPECT_EQ(r.heard, std::vector<double>{-1});
}
