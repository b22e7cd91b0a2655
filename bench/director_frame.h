// director_frame.h - one frame of the real director at a chosen demo time (the capture tool's
// clock), timed, for the benchmarks that play the director through a stretch of the timeline.
#pragma once
#include "bench_util.h"      // timeFrame
#include "capture_clock.h"   // setCaptureTime: the director's clock
#include "vandrel.h"         // PlayVandrel
#include "gl.h"              // glFinish

// One director frame at demo time t, finished before the clock stops.
inline FrameTime directorFrameAt(double t)
{
    setCaptureTime(t);
    return timeFrame([] {
        PlayVandrel();
        glFinish();
    });
}
