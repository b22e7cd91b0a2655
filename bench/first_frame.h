// first_frame.h - what the start-up benchmarks read from a program into which
// bench/firstswap.c is preloaded: the moment of its first buffer swap, with the page faults,
// CPU time and peak resident memory it took to get there; and a run that waits for that swap
// and ends the program with Escape.
#pragma once
#include "x11_harness.h"   // Child, typeEscape
#include "bench_util.h"    // benchNow
#include <cstdio>          // sscanf
#include <string>

// The program's state at its first swap, as the preloaded library wrote it.
struct FirstFrame {
    double at = -1;          // monotonic seconds; -1: no swap yet
    long minorFaults = -1;   // page faults of the whole process until then
    long majorFaults = -1;
    double cpu = -1;         // user and system CPU seconds of all its threads until then
    long peakKb = -1;        // the most memory resident until then
};

// What the preloaded library said about the program's first swap (at -1 if nothing yet).
inline FirstFrame firstFrameOf(const Child &program)
{
    FirstFrame f;
    std::string out = program.output();
    size_t at = out.find("first swap ");
    if (at != std::string::npos &&
        sscanf(out.c_str() + at, "first swap %lf faults %ld %ld cpu %lf peak %ld", &f.at, &f.minorFaults,
               &f.majorFaults, &f.cpu, &f.peakKb) < 1)
        f.at = -1;
    return f;
}

// Waits for the first swap of the program whose window is w, ends it with Escape, and returns
// what it took from `start` (at in milliseconds from `start`; -1 when there was no window or
// no frame).
inline FirstFrame untilFirstFrame(Child &program, Window w, double start)
{
    double end = benchNow() + 60;
    FirstFrame f;
    while (w != None && (f = firstFrameOf(program)).at < 0 && benchNow() < end)
        usleep(5000);
    if (w != None)
        typeEscape(w);
    program.finish(60);
    f.at = f.at < 0 ? -1 : (f.at - start) * 1e3;
    return f;
}
