// swap_report.h - reads what `vandrel_swaps` (tests/swap_probe.cpp) prints at exit: the
// instant the demo clock started and, per presented frame, its demo time and the instant
// its swap returned (CLOCK_MONOTONIC seconds, the time base of every process), and the
// music's position heard at that instant.
#pragma once
#include <sstream>
#include <string>
#include <vector>

struct SwapReport {
    double clockStart = 0;                 // demo time 0
    std::vector<double> demoTimes;         // what each presented frame shows
    std::vector<double> swapped;           // when it reached the X server
    std::vector<double> heard;             // the music's position heard then (-1: none)
};

// The report in a program's output; empty when there is none.
inline SwapReport readSwapReport(const std::string &output)
{
    SwapReport r;
    std::istringstream in(output);
    std::string word;
    while (in >> word) {
        if (word == "clock") {
            in >> r.clockStart;
        } else if (word == "frame") {
            double demo = 0, swap = 0;
            in >> demo >> swap;
            r.demoTimes.push_back(demo);
            r.swapped.push_back(swap);
        } else if (word == "heard") {
            double heard = -1;
            in >> heard;
            r.heard.push_back(heard);
        }
    }
    return r;
}
