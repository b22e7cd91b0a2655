// test_vandrel_soak.cpp - the real program (`vandrel_swaps`, see tests/swap_probe.cpp) plays
// the whole timeline, 0 to 331 s, in a small window under Xvfb with the music through a
// PulseAudio null sink of this test's own: the sound never runs dry and is the soundtrack,
// and frames keep coming to the end. The test command plays it with the demo's clock eight
// times as fast (about 45 s; the music plays at its own rate, so its first 40 s or so are
// heard); `scripts/test --long` plays it in real time as well, five and a half minutes.
#include <gtest/gtest.h>
#include "x11_harness.h"     // Child
#include "swap_report.h"     // readSwapReport
#include "pulse_harness.h"   // PrivateSink, SinkRecorder, decodeAll, listen
#include "timeline.h"        // the scenes' windows

namespace {

// Lines the program prints when its sound fails in any way.
const char *const SOUND_FAILURES[] = {"update error", "Underrun", "Recover", "music: ",
                                      "software setting error", "snd_pcm_open error"};

// The timeline's stretches: each must be shown.
struct Stretch { const char *name; double from, to; };
const Stretch STRETCHES[] = {
    {"night and ant", 0, ANT_END_TIME},
    {"molecules", MOLECULES_START_TIME, MOLECULES_END_TIME},
    {"greetings tunnel", GREETINGS_START_TIME, ARCS_STOP_TIME},
    {"fractal wall", FRACTAL_START_TIME, DROP_TIME},
    {"fractal shaft", DROP_TIME, FRACTAL_END_TIME},
    {"atom", ATOM_START_TIME, ATOM_END_TIME},
    {"embryo", EMBRYO_START_TIME, EMBRYO_END_TIME},
};

const double UNTIL = EMBRYO_END_TIME + 1;

// Plays 0 to 331 s at `speed` into a sink of its own and records it; the program's output.
std::string playWholeTimeline(double speed, SwapReport &r, Hearing &heard)
{
    PrivateSink sink;
    EXPECT_TRUE(sink.load("soak")) << "PulseAudio did not load a null sink (scripts/with-services)";
    SinkRecorder recorder;
    EXPECT_TRUE(recorder.start(sink.name)) << "parec records nothing from " << sink.name;
    Child program;
    EXPECT_TRUE(program.start({VANDREL_SWAPS}, {"VANDREL_SIZE=320x180", "VANDREL_UNTIL=" + std::to_string(UNTIL),
                                               "VANDREL_SPEED=" + std::to_string(speed), "PULSE_SINK=" + sink.name}));
    EXPECT_EQ(program.finish(UNTIL / speed + 300), 0) << program.output();
    recorder.stop();
    std::string output = program.output();
    r = readSwapReport(output);
    // The music plays in real time whatever the clock's speed: as much of it as the run lasted.
    double lasted = r.swapped.empty() ? 0 : r.swapped.back() - r.clockStart;
    Pcm track = decodeAll("data/mantra.ogg", (size_t)((lasted + 5) * 44100));
    heard = listen(recorder.samples(), track);
    return output;
}

// What every run must show: frames in every stretch to the end, none half a second late,
// sound that is the soundtrack's and never a failure line.
void expectWholeShowWithSound(double speed)
{
    SwapReport r;
    Hearing heard;
    std::string output = playWholeTimeline(speed, r, heard);
    ASSERT_FALSE(r.demoTimes.empty()) << output;
    EXPECT_DOUBLE_EQ(r.speed, speed);
    EXPECT_GT(r.demoTimes.back(), UNTIL);
    for (const Stretch &w : STRETCHES) {
        int shown = 0;
        for (double t : r.demoTimes)
            shown += t > w.from && t < w.to;
        EXPECT_GT(shown, 0) << "no frame of the " << w.name << " (" << w.from << " to " << w.to << " s)";
    }
    // No wait between two swaps over half a second, less the time a busy machine kept the
    // program's threads from a core (the probe takes it from the kernel's schedstat).
    EXPECT_LT(r.longestGap, 0.5) << "no frame for " << r.longestGap << " s (not counting time starved of a core) before demo time "
                                 << r.gapEndDemo;
    for (const char *line : SOUND_FAILURES)
        EXPECT_EQ(output.find(line), std::string::npos) << line << "\n" << output.substr(0, 4000);

    // The sink played the soundtrack from its start while the frames came: the monitor may
    // miss the first moments and the last ones are still on their way as the program ends.
    double shown = r.swapped.back() - r.clockStart;
    EXPECT_GE(heard.streamEnd, (size_t)((shown - 3) * 44100))
        << "the sink played " << heard.streamEnd / 44100.0 << " s of the soundtrack in " << shown << " s of frames";
    EXPECT_GE(heard.heard, heard.streamEnd * 95 / 100) << "part of the soundtrack was not heard";
    EXPECT_LE(heard.foreign, heard.streamEnd / 100) << "the sink played something else";
    ::testing::Test::RecordProperty("frames", (int)r.presented);
    ::testing::Test::RecordProperty("longest_gap_ms", (int)(r.longestGap * 1000));
}

// The whole timeline in about 45 s: the demo's clock runs eight times as fast.
TEST(VandrelSoak, WholeTimelineAtEightTimesTheSpeedWithSound)
{
    expectWholeShowWithSound(8);
}

// The whole timeline in real time with its whole soundtrack (`scripts/test --long`).
TEST(VandrelSoak, WholeTimelineInRealTimeWithSound)
{
    expectWholeShowWithSound(1);
}

}  // namespace
