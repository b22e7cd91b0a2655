// The demo clock: zero at startTime, monotonic, immune to changes of the system clock; and
// the frames' pace that both programs add to their readings.
#include <gtest/gtest.h>
#include "bx_time.h"
#include "frame_pace.h"
#include <cmath>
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
            ahead = framePaceAhead(t);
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
