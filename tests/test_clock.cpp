// The demo clock: zero at startTime, monotonic, immune to changes of the system clock; the
// rules of the clock that follows the sound, on sequences of reports; and the frames' pace
// that both programs add to their readings.
#include <gtest/gtest.h>
#include "bx_time.h"
#include "frame_pace.h"
#include "sound_clock.h"
#include <climits>
#include <cmath>
#include <functional>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <vector>

// The monotonic clock in seconds, read by the test around the demo clock's readings: every
// comparison with real time is bracketed by two of these, so a busy machine that stops the
// test between readings cannot fail it.
static double monotonic()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The demo clock reads whole microseconds: a reading may lie up to one below the true time.
static const double TICK = 1e-6;

TEST(Clock, IsAboutZeroRightAfterStartTime)
{
    double from = monotonic();
    startTime();
    double t = getTimeInterval();
    double to = monotonic();
    EXPECT_GE(t, 0.0);
    EXPECT_LE(t, to - from + TICK);
}

TEST(Clock, NeverRunsBackAndFollowsRealTime)
{
    startTime();
    double previous = getTimeInterval();
    for (int i = 0; i < 100000; i++) {
        double t = getTimeInterval();
        ASSERT_GE(t, previous) << "reading " << i;
        previous = t;
    }
    double m0 = monotonic();
    double before = getTimeInterval();
    double m1 = monotonic();
    usleep(20000);
    double m2 = monotonic();
    double after = getTimeInterval();
    double m3 = monotonic();
    EXPECT_GE(after - before, 0.020);
    // The demo time passed is the real time passed between the two readings.
    EXPECT_GE(after - before, m2 - m1 - TICK);
    EXPECT_LE(after - before, m3 - m0 + TICK);
}

// The start instant is a reading of the monotonic clock (seconds since boot), not of the
// wall clock (seconds since 1970), so setting the system time cannot move the demo time.
TEST(Clock, ReadsTheMonotonicClockWithMicrosecondResolution)
{
    double from = monotonic();
    startTime();
    double to = monotonic();
    EXPECT_GE(bx_start_time, from - TICK);
    EXPECT_LE(bx_start_time, to);

    timeval wall;
    gettimeofday(&wall, NULL);
    EXPECT_GT(std::abs((double)wall.tv_sec - bx_start_time), 3600.0);

    // Microseconds, as a gettimeofday reading would give them: no finer digits.
    double micros = bx_start_time * 1e6;
    EXPECT_NEAR(micros, std::round(micros), 0.01);
}

// The music player places time 0 where the first sample is heard: in the past or the future.
TEST(Clock, TimeZeroCanBePlacedAtAnyInstant)
{
    timespec mono;
    clock_gettime(CLOCK_MONOTONIC, &mono);
    double now = mono.tv_sec + mono.tv_nsec / 1e9;
    placeStartTime(now - 2.0);
    EXPECT_NEAR(getTimeInterval(), 2.0, 0.05);
    placeStartTime(now + 0.25);
    EXPECT_NEAR(getTimeInterval(), -0.25, 0.05);
}

// The clock that follows the sound, fed frame by frame (every 16 ms for 5 s from its start)
// with what a sound layer reports, against where the picture should be. The sound's first
// sample is heard 50 ms after the start; events fall at 2 s.
namespace {
enum Kind { HEARD, NOTHING, STALLED, RUN_ON };
struct Report {
    Kind kind;
    double position;
};
const double FRAME = 0.016, START = 1000.0, EVENT = 2.0;   // no frame falls on EVENT + 1
double steady(double t) { return t - 0.05; }
Report heard(double position) { return {HEARD, position}; }
bool atEvent(double t) { return std::fabs(t - EVENT) < FRAME / 2; }   // the frame of the event
bool fromEvent(double t) { return t > EVENT - FRAME / 2; }             // that frame and later
bool pastEvent(double t) { return t > EVENT + FRAME / 2; }             // the frames after it
}  // namespace

TEST(SoundClock, FollowsTheReportsByItsRules)
{
    struct Case {
        const char *what;
        std::function<Report(double)> report;    // what the layer says at t seconds from the start
        std::function<double(double)> picture;   // where the clock should be at t
        double from, within;                     // from when, and how close
    };
    const Case cases[] = {
        {"steady", [](double t) { return heard(steady(t)); }, steady, 1.0, 0.0005},
        {"a card 0.3 % fast", [](double t) { return heard(steady(t) * 1.003); },
         [](double t) { return steady(t) * 1.003; }, 1.5, 0.003},
        {"a card 0.3 % slow", [](double t) { return heard(steady(t) * 0.997); },
         [](double t) { return steady(t) * 0.997; }, 1.5, 0.003},
        {"one report 80 ms off", [](double t) { return heard(steady(t) + (atEvent(t) ? 0.08 : 0)); }, steady, 1.0,
         0.0005},
        {"a lasting change of 80 ms, followed at the second report",
         [](double t) { return heard(steady(t) - (fromEvent(t) ? 0.08 : 0)); },
         [](double t) { return steady(t) - (pastEvent(t) ? 0.08 : 0); }, 1.0, 0.0005},
        {"reports that stop for a second (the clock runs on)",
         [](double t) { return fromEvent(t) && t < EVENT + 1 ? Report{NOTHING, 0} : heard(steady(t)); }, steady, 1.0,
         0.0005},
        {"a stall of a second and its end: the clock stands, then goes on with the sound",
         [](double t) {
             bool stalled = fromEvent(t) && t < EVENT + 1;
             return stalled ? Report{STALLED, 0} : heard(steady(t > EVENT ? t - 1 : t));
         },
         // it goes on from where it stood at the first report, and is placed at the second
         [](double t) { return t > EVENT + 1 + FRAME ? steady(t - 1) : steady(fromEvent(t) ? EVENT : t); }, 1.0,
         0.0005},
        {"the end of the track", [](double t) { return fromEvent(t) ? Report{RUN_ON, 0} : heard(steady(t)); }, steady,
         1.0, 0.0005},
        {"a lost device: a stopped source for a frame, then nothing more",
         [](double t) { return !fromEvent(t) ? heard(steady(t)) : Report{pastEvent(t) ? RUN_ON : STALLED, 0}; },
         [](double t) { return steady(t) - (pastEvent(t) ? FRAME : 0); }, 1.0, 0.0005},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        soundClockStart(START);
        int off = 0, checked = 0;
        double worst = 0, worstAt = 0;
        for (double t = 0; t < 5.0; t += FRAME) {
            double now = START + t;
            Report r = c.report(t);
            if (r.kind == HEARD)
                soundClockHeard(now, r.position);
            else if (r.kind == STALLED)
                soundClockStalled(now);
            else if (r.kind == RUN_ON)
                soundClockRunOn(now);
            if (t < c.from)
                continue;
            double error = soundClockTime(now) - c.picture(t);
            checked++;
            off += std::fabs(error) > c.within;
            if (std::fabs(error) > std::fabs(worst))
                worst = error, worstAt = t;
        }
        EXPECT_GT(checked, 200);
        EXPECT_EQ(off, 0) << "frames off the picture by more than " << c.within * 1e3 << " ms; the worst "
                          << worst * 1e3 << " ms at " << worstAt << " s";
    }
}

// Before its reports settle the clock runs from 0 on the monotonic clock; one report alone
// does not place it, two that agree do, wherever they say the sound is.
TEST(SoundClock, TwoAgreeingReportsPlaceItAtTheStart)
{
    soundClockStart(START);
    EXPECT_NEAR(soundClockTime(START + 0.1), 0.1, 1e-9);
    soundClockHeard(START + 0.1, -0.2);
    EXPECT_NEAR(soundClockTime(START + 0.1), 0.1, 1e-9) << "one report moved the clock";
    soundClockHeard(START + 0.116, -0.184);
    EXPECT_NEAR(soundClockTime(START + 0.116), -0.184, 1e-9) << "two agreeing reports did not place it";
    soundClockPlace(START + 5);
    EXPECT_NEAR(soundClockTime(START + 6), 1.0, 1e-9);
    EXPECT_NEAR(soundClockOrigin(START + 6), START + 5, 1e-9);
}

// The frames' pace: how far ahead of its reading a frame is shown, for readings at the given
// instants: nothing before the second reading, then the median of the last five intervals,
// unmoved by one stall, following a run of slower frames within three, never over 0.25 s.
TEST(FramePace, IsTheMedianOfTheLastFiveFrameIntervals)
{
    struct Case {
        const char *what;
        std::vector<double> readings;
        double ahead;   // after the last reading
    };
    const Case cases[] = {
        {"the first frame", {5.0}, 0.0},
        {"a second frame", {5.0, 5.02}, 0.02},
        {"three intervals", {0.0, 0.01, 0.04, 0.06}, 0.02},
        {"a stall among steady frames", {0.0, 0.02, 0.04, 0.06, 3.06, 3.08}, 0.02},
        {"slower frames for three", {0.0, 0.02, 0.04, 0.06, 0.10, 0.14, 0.18}, 0.04},
        {"a slide show", {0.0, 1.0, 2.0, 3.0}, 0.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        resetFramePace();
        double ahead = -1;
        for (double t : c.readings)
            ahead = recordFramePace(t);
        EXPECT_NEAR(ahead, c.ahead, 1e-9);
    }
}

// What a frame shows: its reading plus the pace, and a later instant than the frame before
// showed, also when the reading steps back (a clock origin moved): then the picture
// goes on at half the speed of time until the reading catches up, but never further ahead
// of its reading than a quarter of a second (beyond that it holds).
TEST(FramePace, AFrameShowsItsReadingPlusThePaceNeverGoingBack)
{
    resetFramePace();
    EXPECT_NEAR(frameShows(1.0, 10.0), 1.0, 1e-9) << "the first frame has no pace";
    EXPECT_NEAR(frameShows(1.1, 10.1), 1.2, 1e-9) << "a pace of 0.1";
    EXPECT_NEAR(frameShows(1.05, 10.2), 1.25, 1e-9) << "a reading that stepped back: half speed";
    EXPECT_NEAR(frameShows(1.3, 10.3), 1.4, 1e-9) << "caught up";
    EXPECT_NEAR(frameShows(1.0, 10.4), 1.4, 1e-9) << "a step back of more than a quarter second holds";
}

// The slow first frames leave the pace: rather than show an instant twice, the lead shrinks
// at half the speed of time until it meets the new pace. A clock that stands still holds the
// picture.
TEST(FramePace, AShrinkingPaceSlowsThePictureAndAStillClockHoldsIt)
{
    struct Frame {
        double reading, now, shows;
    };
    const Frame frames[] = {
        {0.00, 0.00, 0.00}, {0.50, 0.50, 0.75}, {0.55, 0.55, 0.80},   // a pace of 0.5, at most 0.25
        {0.60, 0.60, 0.825}, {0.65, 0.65, 0.85}, {0.70, 0.70, 0.875}, // the pace is 0.05 now
        {0.70, 0.75, 0.875}, {0.70, 0.80, 0.875},                     // the clock stands still
    };
    resetFramePace();
    for (const Frame &f : frames)
        EXPECT_NEAR(frameShows(f.reading, f.now), f.shows, 1e-9) << "read " << f.reading << " at " << f.now;
    double shown = 0.875;
    double t = 0;
    for (int k = 17; k <= 39; k++) {   // read 0.85 s to 1.95 s, 0.1 s after each
        t = k * 0.05;
        double next = frameShows(t, t + 0.1);
        EXPECT_GT(next, shown) << "read " << t;
        EXPECT_LE(next, t + 0.25);
        shown = next;
    }
    EXPECT_NEAR(shown, t + 0.05, 1e-9) << "the lead has met the pace";
}

// A demo left playing for weeks: after more frames than a 32-bit count holds, the pace still
// takes its median from the last five intervals, and nothing is written outside its ring (the
// sanitizer build would stop here).
TEST(FramePace, HoldsAfterMoreFramesThanACountCanHold)
{
    const long long frames = (long long)INT_MAX + 3;
    const double pace = 0.001, now = 1e6;
    framePaceAfter(frames, pace, now);
    EXPECT_NEAR(recordFramePace(now + pace), pace, 1e-9);
    for (int i = 1; i <= 10; i++) {
        double ahead = recordFramePace(now + pace + 0.01 * i);
        if (i >= 3) {
            EXPECT_NEAR(ahead, 0.01, 1e-9) << "after " << i << " slower frames";
        }
    }
}
