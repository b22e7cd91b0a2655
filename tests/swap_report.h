// swap_report.h - reads what `vandrel_swaps` (tests/swap_probe.cpp) prints at exit, on lines of
// its own (SWAP_REPORT_PREFIX): the
// instant the demo clock started, its speed and start, and per recorded frame its demo time,
// the instant its swap returned (CLOCK_MONOTONIC seconds, the time base of every process),
// how long the process waited for a core since the swap before, the clock's reading it was
// drawn from and when it was taken, and the music's position heard at the swap.
#pragma once
#include <sstream>
#include <string>
#include <vector>

struct SwapReport {
    double clockStart = 0;                 // demo time `from`, on the monotonic clock, at the end
    double speed = 1, from = 0;            // demo seconds per second, and where the clock began
    long presented = 0;                    // frames swapped in all (more than recorded on a long run)
    double longestGap = 0;                 // the longest wait between two swaps (less starved time)
    double gapEndDemo = 0;                 // demo time of the frame that ended it
    std::vector<double> demoTimes;         // what each recorded frame shows (for when it reaches the screen)
    std::vector<double> readings;          // the clock's reading it was drawn from
    std::vector<double> readInstants;      // when that reading was taken
    std::vector<double> swapped;           // when it reached the X server
    std::vector<double> starved;           // how long since the swap before a thread waited for a core
    std::vector<double> heard;             // the music's position heard then (-1: none)

    // The monotonic instant at which the clock, as it ran under frame i, read `demo` (its
    // origin follows the sound, so each frame has its own).
    double instantOf(size_t i, double demo) const { return readInstants[i] + (demo - readings[i]) / speed; }
};

// Every line of the report starts with this, so that a program's own lines, whatever words
// they hold, never mix into it.
#define SWAP_REPORT_PREFIX "swaps: "

// The report in a program's output; empty when there is none.
inline SwapReport readSwapReport(const std::string &output)
{
    SwapReport r;
    std::istringstream lines(output);
    std::string line, word;
    while (std::getline(lines, line)) {
        if (line.compare(0, sizeof SWAP_REPORT_PREFIX - 1, SWAP_REPORT_PREFIX) != 0)
            continue;
        std::istringstream in(line.substr(sizeof SWAP_REPORT_PREFIX - 1));
        in >> word;
        if (word == "clock") {
            in >> r.clockStart;
        } else if (word == "speed") {
            in >> r.speed >> word >> r.from;
        } else if (word == "frames") {
            in >> r.presented;
        } else if (word == "gap") {
            in >> r.longestGap >> r.gapEndDemo;
        } else if (word == "frame") {
            double demo = 0, swap = 0, starved = 0, read = 0, readAt = 0;
            in >> demo >> swap >> starved >> read >> readAt;
            r.demoTimes.push_back(demo);
            r.readings.push_back(read);
            r.readInstants.push_back(readAt);
            r.swapped.push_back(swap);
            r.starved.push_back(starved);
        } else if (word == "heard") {
            double heard = -1;
            in >> heard;
            r.heard.push_back(heard);
        }
    }
    return r;
}
