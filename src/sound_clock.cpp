// sound_clock.cpp - the demo clock that follows the sound, one for both programs (see
// sound_clock.h). It runs on the monotonic clock and is told, report by report, which position
// of the track the listener hears at which instant; it never asks a device. The clock is one
// record as any player's clock is: the instant of demo time 0 (`origin`; demo time is now less
// it), or the time it stands at while the sound stands. Its rules, chosen once for both:
//
//  - Start: demo time 0 at the instant given, running. The first two reports in a row that
//    agree (within AGREE_SECONDS) on where the sound is place the clock there, wherever that
//    is; so again after a stall's end or a rejoin.
//  - Step: after that it steps only when the sound is more than STEP_SECONDS away, and again
//    only when two reports in a row agree on where it is. So one odd
//    report (a loaded sound server, a latency that changes for one answer) never moves the
//    picture, and a lasting change (a stream moved to another output) is followed at the
//    second report.
//  - Slew: otherwise the clock is pulled towards the sound by the error over FOLLOW_SECONDS,
//    at most FOLLOW_RATE seconds a second: the picture never visibly speeds up or slows down,
//    and a sound card 0.3 % off the system's clock is followed within a couple of ms.
//  - Hold: while the sound stands (a device run dry that goes on where it stopped) the clock
//    stands with it, and goes on from there at the next report.
//  - Run on: when the track has ended or its device is gone, no report comes any more and
//    the clock runs on the monotonic clock from where it is; so it does between reports and
//    while a device has nothing believable to say.
#include "sound_clock.h"
#include <cmath>   // std::fabs

static const double STEP_SECONDS = 0.020;   // beyond this from the sound the clock steps
static const double AGREE_SECONDS = 0.004;  // two reports agree when this close
static const double FOLLOW_SECONDS = 0.5;   // an error is taken up over this time ...
static const double FOLLOW_RATE = 0.005;    // ... at most this many seconds a second

static double origin = 0;          // the instant of demo time 0 while the clock runs
static bool standing = false;      // the sound stands: the clock reads `stood`
static double stood = 0;
static bool following = false;     // reports move the clock (started, not run on)
static bool placed = false;        // two agreeing reports have placed the clock since the (re)start
static bool havePrevious = false;  // a report came since the last (re)start ...
static double previous = 0;        // ... and gave this origin
static double lastReport = 0;      // when the clock last took a report

void soundClockStart(double now)
{
    origin = now;
    standing = false;
    following = true;
    soundClockRejoined(now);
}

void soundClockRejoined(double now)
{
    placed = false;
    havePrevious = false;
    lastReport = now;
}

void soundClockHeard(double now, double position)
{
    if (!following)
        return;
    if (standing) {   // the sound goes on: so does the clock, from where it stood
        origin = now - stood;
        standing = false;
        soundClockRejoined(now);
    }
    double heardOrigin = now - position;
    double ahead = heardOrigin - origin;   // how far the picture is ahead of the sound
    bool agrees = havePrevious && std::fabs(heardOrigin - previous) <= AGREE_SECONDS;
    if (!placed || std::fabs(ahead) > STEP_SECONDS) {
        if (agrees) {
            origin = heardOrigin;
            placed = true;
        }
    } else {
        double since = std::fmin(now - lastReport, FOLLOW_SECONDS);
        double pull = ahead * since / FOLLOW_SECONDS;
        origin += std::fmax(-FOLLOW_RATE * since, std::fmin(FOLLOW_RATE * since, pull));
    }
    previous = heardOrigin;
    havePrevious = true;
    lastReport = now;
}

void soundClockStalled(double now)
{
    if (!following || standing)
        return;
    stood = now - origin;
    standing = true;
}

void soundClockRunOn(double now)
{
    if (standing)
        origin = now - stood;
    standing = false;
    following = false;
}

void soundClockPlace(double instant)
{
    origin = instant;
    standing = false;
}

double soundClockTime(double now)
{
    return standing ? stood : now - origin;
}

double soundClockOrigin(double now)
{
    return now - soundClockTime(now);
}
