// glut_swap_probe.cpp - linked with the real glut_main, GLUT director, scenes and sound layer
// into `vandrel_glut_swaps`, the program bench_sync_glut plays: `vandrel_glut` with every
// frame's demo time and the moment of its buffer swap recorded, and beside each swap the
// position of the music being heard at that moment, read from OpenAL's own device clock with
// the output latency taken off. That reference does not go through the sound layer's own
// counting: the track's first sample is placed on the device clock once, from the source's
// offset/clock pairs until a buffer comes off its queue, and from then on the heard position is
// (device clock - latency - that origin).
//   VANDREL_FROM=S   the track starts S seconds in (the decoder is moved there as it opens),
//                    and the demo time reads S + the music's position;
//   VANDREL_UNTIL=T  the run ends like an Escape once the demo time passes T.
// At exit it prints "frame DEMO_TIME SWAPPED HEARD READ" per presented frame (HEARD -1 while
// the origin is not known; READ is when the frame read its demo time), and "restarts N" (how often the source was started again after it ran dry,
// which would move the reference).
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>           // AL_SAMPLE_OFFSET_CLOCK_SOFT, ALC_DEVICE_CLOCK_LATENCY_SOFT
#include <GL/freeglut.h>        // glutLeaveMainLoop
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>  // ov_pcm_seek
#include <algorithm>
#include <cstdio>
#include <cstdlib>              // getenv, atexit
#include <vector>
#include "monoclock.h"          // monotonicSeconds

// The wrapped functions by their linker names.
extern "C" double __real__Z13ReadDemoClockv();
extern "C" void __real_glutSwapBuffers();
extern "C" int __real_ov_open(FILE *, OggVorbis_File *, const char *, long);
extern "C" ALCdevice *__real_alcOpenDevice(const ALCchar *);
extern "C" void __real_alGenSources(ALsizei, ALuint *);
extern "C" void __real_alSourcePlay(ALuint);
extern "C" void __real_alSourceUnqueueBuffers(ALuint, ALsizei, ALuint *);

struct Frame { double demo, swapped, heard, read; };
static std::vector<Frame> frames;
static double from = 0, until = 1e9, demoTime = 0, readAt = 0;
static long trackRate = 0;
static ALCdevice *device = nullptr;
static ALuint source = 0;
static int plays = 0;
static bool unqueued = false;         // a buffer has come off the queue: offsets no longer count from the start
static std::vector<double> origins;   // device-clock seconds of the track's first sample
static LPALGETSOURCEI64VSOFT getSourcei64 = nullptr;
static LPALCGETINTEGER64VSOFT getDeviceInt64 = nullptr;

// Everything recorded, once the program has shut down.
static void report()
{
    for (const Frame &f : frames)
        printf("frame %.6f %.6f %.6f %.6f\n", f.demo, f.swapped, f.heard, f.read);
    printf("restarts %d\n", plays > 1 ? plays - 1 : 0);
    fflush(stdout);
}

// Reads the settings once, before the program's first call into the sound layer.
static void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (const char *f = getenv("VANDREL_FROM"))
        from = atof(f);
    if (const char *u = getenv("VANDREL_UNTIL"))
        until = atof(u);
    frames.reserve(1 << 18);
    atexit(report);
}

// The sound layer's device, kept for the clock queries.
extern "C" ALCdevice *__wrap_alcOpenDevice(const ALCchar *name)
{
    setUp();
    device = __real_alcOpenDevice(name);
    if (device && alcIsExtensionPresent(device, "ALC_SOFT_device_clock"))
        getDeviceInt64 = (LPALCGETINTEGER64VSOFT)alcGetProcAddress(device, "alcGetInteger64vSOFT");
    return device;
}

// The music's source.
extern "C" void __wrap_alGenSources(ALsizei n, ALuint *names)
{
    __real_alGenSources(n, names);
    source = n > 0 ? names[0] : 0;
    if (alIsExtensionPresent("AL_SOFT_source_latency"))
        getSourcei64 = (LPALGETSOURCEI64VSOFT)alGetProcAddress("alGetSourcei64vSOFT");
}

// Starts counted: a second start means the source ran dry.
extern "C" void __wrap_alSourcePlay(ALuint s)
{
    plays++;
    __real_alSourcePlay(s);
}

// From the first buffer taken off the queue, the source's offset no longer counts from the
// track's start.
extern "C" void __wrap_alSourceUnqueueBuffers(ALuint s, ALsizei n, ALuint *names)
{
    unqueued = true;
    __real_alSourceUnqueueBuffers(s, n, names);
}

// The track, opened as the layer opens it, then moved to VANDREL_FROM.
extern "C" int __wrap_ov_open(FILE *file, OggVorbis_File *vf, const char *initial, long ibytes)
{
    setUp();
    int r = __real_ov_open(file, vf, initial, ibytes);
    if (r == 0) {
        trackRate = ov_info(vf, -1)->rate;
        if (from > 0)
            ov_pcm_seek(vf, (ogg_int64_t)(from * (double)trackRate));
    }
    return r;
}

// The frame's demo time; past VANDREL_UNTIL the loop ends after this frame, as on Escape.
extern "C" double __wrap__Z13ReadDemoClockv()
{
    setUp();
    readAt = monotonicSeconds();
    demoTime = from + __real__Z13ReadDemoClockv();
    if (demoTime > until)
        glutLeaveMainLoop();
    return demoTime;
}

// Seconds of the track being heard now, or -1 while the origin is not known.
static double heardNow()
{
    if (!device || !source || !getSourcei64 || !getDeviceInt64 || trackRate <= 0)
        return -1;
    // While the first buffer plays, the source's offset counts from the track's start.
    ALint64SOFT pair[2] = {0, 0};
    getSourcei64(source, AL_SAMPLE_OFFSET_CLOCK_SOFT, pair);
    double offset = (double)pair[0] / 4294967296.0;
    if (plays == 1 && !unqueued && offset > 0 && origins.size() < 64)
        origins.push_back((double)pair[1] * 1e-9 - offset / (double)trackRate);
    if (origins.empty())
        return -1;
    ALCint64SOFT clock[2] = {0, 0};
    getDeviceInt64(device, ALC_DEVICE_CLOCK_LATENCY_SOFT, 2, clock);
    std::vector<double> o = origins;
    std::nth_element(o.begin(), o.begin() + o.size() / 2, o.end());
    return from + (double)(clock[0] - clock[1]) * 1e-9 - o[o.size() / 2];
}

// The frame goes to the screen; its moment and the sound heard then are noted.
extern "C" void __wrap_glutSwapBuffers()
{
    __real_glutSwapBuffers();
    double now = monotonicSeconds();
    frames.push_back({demoTime, now, heardNow(), readAt});
}
