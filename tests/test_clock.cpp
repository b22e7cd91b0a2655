// The demo clock: zero at startTime, monotonic, immune to changes of the system clock.
#include <gtest/gtest.h>
#include "bx_time.h"
#include <cmath>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

TEST(Clock, IsAboutZeroRightAfterStartTime)
{
    startTime();
    double t = getTimeInterval();
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 0.05);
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
    double before = getTimeInterval();
    usleep(20000);
    double after = getTimeInterval();
    EXPECT_GE(after - before, 0.020);
    EXPECT_LT(after - before, 1.0);
}

// The start instant is a reading of the monotonic clock (seconds since boot), not of the
// wall clock (seconds since 1970), so setting the system time cannot move the demo time.
TEST(Clock, ReadsTheMonotonicClockWithMicrosecondResolution)
{
    timespec mono;
    clock_gettime(CLOCK_MONOTONIC, &mono);
    startTime();
    double monoSeconds = mono.tv_sec + mono.tv_nsec / 1e9;
    EXPECT_GE(bx_start_time, monoSeconds - 1e-6);
    EXPECT_LT(bx_start_time, monoSeconds + 0.05);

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
