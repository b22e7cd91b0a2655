// test_glut.cpp - the GLUT program's part of the director with its sound layer, in process:
// the music through OpenAL Soft's wave writer, which mixes in real time and writes what it
// plays to a file (tests/glut.cmake configures it), read back against our own decoding; the
// clock against that audio as it is written, smooth and behind it by the latency OpenAL
// reports (and without the latency where the extension is missing); a feeder held up on
// purpose until the sound runs dry; the clock past the end of a short track; an exit during
// playback; broken tracks and a missing device; and, in a real freeglut window, the fifth logo
// on the overlay unit.
#include "vandrel.h"        // the hooks under test, InitVandrel, selectPostProcess, zerotex
#include "glut_sound.h"     // reportSoundHeard: the sound's reports to the clock
#include "sound_clock.h"    // soundClockTime: the clock without the frames' lead
#include "monoclock.h"      // monotonicSeconds
#include "gl.h"             // GL queries (GLEW: this core is the GLUT program's)
#include <GL/freeglut.h>    // the window the GL test draws in
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>       // ALC_DEVICE_LATENCY_SOFT: the latency the clock takes off
#include "ogg_fixtures.h"   // test tracks and their reference decoding
#include "test_util.h"      // makeTempDir, fileBytes, captureStdout
#include "pulse_harness.h"  // OwnPulseServer: a sound server the test stops

#include <fcntl.h>          // open: the track's pipe
#include <pthread.h>        // the feeder's start, which a test makes fail
#include <sys/stat.h>       // mkdir, stat, mkfifo
#include <time.h>           // the process's CPU time
#include <unistd.h>         // chdir, getcwd, usleep, write
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <thread>
#include <GL/glx.h>         // glXMakeCurrent: the context let go before the window goes (last:
#undef None                 // X11's macros would clash with GoogleTest's names)
#undef Bool

// OpenAL's answer for AL_SOFT_source_latency can be hidden, to run the clock without it
// (tests/glut.cmake wraps alIsExtensionPresent for this program).
static bool hideSourceLatency = false;
extern "C" ALboolean __real_alIsExtensionPresent(const ALchar *name);
extern "C" ALboolean __wrap_alIsExtensionPresent(const ALchar *name)
{
    if (hideSourceLatency && strcmp(name, "AL_SOFT_source_latency") == 0)
        return AL_FALSE;
    return __real_alIsExtensionPresent(name);
}

// The sound layer's feeder thread can be refused, as a process limit would (tests/glut.cmake
// wraps pthread_create for this program).
static bool refuseThreads = false;
extern "C" int __real_pthread_create(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
extern "C" int __wrap_pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*run)(void *), void *arg)
{
    if (refuseThreads)
        return EAGAIN;
    return __real_pthread_create(thread, attr, run, arg);
}

// The feeder's race with the mixer, made to happen at will (tests/glut.cmake wraps these four).
// The output can be a loopback device, which mixes only when the test renders; the feeder can
// be held at the start of each turn and let through one turn at a time; and the source's state
// can read playing after it has run dry, as OpenAL Soft's does in the instant between its mixer
// reaching the end of the queue and the source's state being updated (a buffer queued then
// never plays, and the source reports it processed).
static bool loopbackOutput = false;
static ALCdevice *loopback = nullptr;
extern "C" ALCdevice *__real_alcOpenDevice(const ALCchar *name);
extern "C" ALCdevice *__wrap_alcOpenDevice(const ALCchar *name)
{
    if (!loopbackOutput)
        return __real_alcOpenDevice(name);
    auto open = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
    loopback = open ? open(nullptr) : nullptr;
    return loopback;
}
extern "C" ALCcontext *__real_alcCreateContext(ALCdevice *device, const ALCint *attributes);
extern "C" ALCcontext *__wrap_alcCreateContext(ALCdevice *device, const ALCint *attributes)
{
    if (!device || device != loopback)
        return __real_alcCreateContext(device, attributes);
    ALCint rate = 44100;
    for (const ALCint *a = attributes; a && a[0]; a += 2)
        if (a[0] == ALC_FREQUENCY)
            rate = a[1];
    const ALCint loopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_SHORT_SOFT, ALC_FREQUENCY, rate, 0};
    return __real_alcCreateContext(device, loopbackAttributes);
}
static std::mutex gateLock;
static std::condition_variable gateMoved;
static bool gateArmed = false, feederAtGate = false;
static int turnsLet = 0, arrivals = 0;   // turns let through; times the feeder came to the gate
static std::thread::id testThread = std::this_thread::get_id();
extern "C" void __real_alcGetIntegerv(ALCdevice *, ALCenum, ALCsizei, ALCint *);
extern "C" void __wrap_alcGetIntegerv(ALCdevice *device, ALCenum param, ALCsizei size, ALCint *values)
{
    __real_alcGetIntegerv(device, param, size, values);
    if (param != ALC_CONNECTED || std::this_thread::get_id() == testThread)
        return;
    // The feeder asks first thing in each turn.
    std::unique_lock<std::mutex> lock(gateLock);
    feederAtGate = true;
    arrivals++;
    gateMoved.notify_all();
    gateMoved.wait(lock, [] { return !gateArmed || turnsLet > 0; });
    if (gateArmed)
        turnsLet--;
    feederAtGate = false;
}
static bool stateReadsPlaying = false;
static ALuint layerSource = 0;   // the source the sound layer asks about
extern "C" void __real_alGetSourcei(ALuint, ALenum, ALint *);
extern "C" void __wrap_alGetSourcei(ALuint source, ALenum param, ALint *value)
{
    __real_alGetSourcei(source, param, value);
    layerSource = source;
    if (param == AL_SOURCE_STATE && stateReadsPlaying)
        *value = AL_PLAYING;
}

namespace {

// Lets the held feeder through one turn and waits until it is held again.
bool feederTurn()
{
    std::unique_lock<std::mutex> lock(gateLock);
    gateArmed = true;
    if (!gateMoved.wait_for(lock, std::chrono::seconds(10), [] { return feederAtGate; }))
        return false;
    int came = arrivals;
    turnsLet = 1;
    gateMoved.notify_all();
    return gateMoved.wait_for(lock, std::chrono::seconds(10), [&] { return arrivals > came; });
}

// Opens the gate for good: the feeder runs free.
void releaseFeeder()
{
    std::lock_guard<std::mutex> lock(gateLock);
    gateArmed = false;
    gateMoved.notify_all();
}

// Starts the demo's clock as the program does, in a scratch folder of its own whose
// "data/mantra.ogg" is made by `makeTrack` (given its path). Returns what it said.
template <typename F>
std::string startDemoIn(F makeTrack)
{
    std::string dir = makeTempDir("glut");
    mkdir((dir + "/data").c_str(), 0755);
    makeTrack(dir + "/data/mantra.ogg");
    char cwd[4096];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(chdir(dir.c_str()), 0);
    std::string said = captureStdout([] { StartShow(); });
    EXPECT_EQ(chdir(cwd), 0);
    return said;
}

// The same with `trackBytes` as the track's file, or no file at all.
std::string startDemoWith(const std::string &trackBytes, bool withTrack = true)
{
    return startDemoIn([&](const std::string &path) {
        if (withTrack)
            std::ofstream(path, std::ios::binary) << trackBytes;
    });
}

// A chirp track's bytes and its reference decoding.
struct Track {
    std::string bytes;
    Pcm pcm;
};
Track chirpTrack(int channels, long rate, double seconds)
{
    std::string path = makeTempDir("glut-track") + "/t.ogg";
    writeChirp(path, channels, rate, seconds);
    return {fileBytes(path), decodeAll(path)};
}

// What the wave writer wrote: its format and its samples.
struct Wave {
    int channels = 0, bits = 0;
    long rate = 0;
    size_t dataOffset = 0;
    std::vector<int16_t> samples;
};
Wave readWave(const std::string &path)
{
    Wave w;
    std::string b = fileBytes(path);
    auto u32 = [&](size_t at) { uint32_t v; memcpy(&v, &b[at], 4); return v; };
    auto u16 = [&](size_t at) { uint16_t v; memcpy(&v, &b[at], 2); return v; };
    if (b.size() < 12 || b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE"))
        return w;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = u32(at + 4);
        if (!b.compare(at, 4, "fmt ")) {
            w.channels = u16(at + 10);
            w.rate = u32(at + 12);
            w.bits = u16(at + 22);
        } else if (!b.compare(at, 4, "data")) {
            w.dataOffset = at + 8;
            size_t n = std::min((size_t)size, b.size() - w.dataOffset) / 2;
            w.samples.resize(n);
            memcpy(w.samples.data(), &b[w.dataOffset], n * 2);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

// The first frame with a sample other than zero, or the frame count.
size_t firstSound(const std::vector<int16_t> &s, int channels)
{
    for (size_t i = 0; i < s.size(); i++)
        if (s[i] != 0)
            return i / channels;
    return s.size() / channels;
}

// Reads the demo time frame by frame (one frame every 15 ms) until it passes `until` seconds.
std::vector<double> framesUntil(double until, double timeout = 20)
{
    std::vector<double> times;
    double end = monotonicSeconds() + timeout;
    while (monotonicSeconds() < end) {
        times.push_back(ReadDemoClock());
        if (times.back() > until)
            break;
        usleep(15000);
    }
    return times;
}

// One reading of the sound layer's clock, bracketed by the monotonic clock before and after,
// with the size of the wave writer's file before and after.
struct Reading {
    double before, time, after;
    long long bytesBefore, bytesAfter;
};

long long fileSize(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? (long long)st.st_size : -1;
}

Reading readClock()
{
    Reading r;
    r.bytesBefore = fileSize(WAVE_OUT);
    r.before = monotonicSeconds();
    double now = monotonicSeconds();
    reportSoundHeard(now);
    r.time = soundClockTime(now);
    r.after = monotonicSeconds();
    r.bytesAfter = fileSize(WAVE_OUT);
    return r;
}

// Reads the clock every `every` seconds until it passes `until` seconds (or 20 s go by).
std::vector<Reading> readingsUntil(double until, double every)
{
    std::vector<Reading> readings;
    double end = monotonicSeconds() + 20;
    while (monotonicSeconds() < end) {
        readings.push_back(readClock());
        if (readings.back().time > until)
            break;
        usleep((useconds_t)(every * 1e6));
    }
    return readings;
}

// Checks that the clock advanced between two readings at the pace of the monotonic clock,
// within the share `slack` (the sound layer pulls its clock by at most 10 %).
bool pacedLikeTheClock(const Reading &a, const Reading &b, double slack)
{
    double dt = b.time - a.time;
    return dt >= (b.before - a.after) * (1 - slack) - 1e-9 && dt <= (b.after - a.before) * (1 + slack) + 1e-9;
}

// The latency OpenAL reports for the current output: what lies between mixing and hearing.
double outputLatency()
{
    ALCdevice *device = alcGetContextsDevice(alcGetCurrentContext());
    auto get = (LPALCGETINTEGER64VSOFT)alcGetProcAddress(device, "alcGetInteger64vSOFT");
    ALCint64SOFT ns = 0;
    if (device && get)
        get(device, ALC_DEVICE_LATENCY_SOFT, 1, &ns);
    return (double)ns * 1e-9;
}

// Where the track starts in the wave writer's output, in frames, and the bytes before it.
struct Placement {
    long long trackStart;   // output frame of the track's first frame
    size_t dataOffset;
};
Placement placeTrack(const Wave &out, const Pcm &track)
{
    return {(long long)firstSound(out.samples, 2) - (long long)firstSound(track.samples, 2), out.dataOffset};
}

// The track's seconds mixed when the writer's file had `bytes` bytes (16-bit stereo).
double mixedSeconds(long long bytes, const Placement &p, long rate)
{
    return (double)((bytes - (long long)p.dataOffset) / 4 - p.trackStart) / (double)rate;
}

// How far a reading is from the sound heard. The wave writer mixes periods of 512 frames
// (tests/glut.cmake) and writes them through a 4096-byte stdio buffer, so its file lags what
// it has mixed by one or two periods, and the clock carries the last mixed position forward
// by up to one more: at the reading, the sound layer's mixed position lies between the file's
// size before it plus one period and its size after plus three. The reading is held against
// the middle of that span less the latency OpenAL reports; `halfWidth` gets half the span.
const int WRITER_PERIOD = 512;
double offTheSound(const Reading &r, const Placement &p, long rate, double latency, double *halfWidth)
{
    double lo = mixedSeconds(r.bytesBefore, p, rate) + (double)WRITER_PERIOD / rate;
    double hi = mixedSeconds(r.bytesAfter, p, rate) + 3.0 * WRITER_PERIOD / rate;
    *halfWidth = (hi - lo) / 2;
    return r.time - ((lo + hi) / 2 - latency);
}

TEST(GlutSound, WhatPlaysIsTheDecodedTrackThenSilence)
{
    struct Case { long rate; double seconds; };
    for (Case c : {Case{44100, 1.5}, Case{22050, 1.0}}) {
        SCOPED_TRACE(c.rate);
        Track track = chirpTrack(2, c.rate, c.seconds);
        ASSERT_EQ(track.pcm.frames(), (size_t)(c.rate * c.seconds));
        EXPECT_EQ(startDemoWith(track.bytes), "");
        framesUntil(c.seconds + 0.3);
        EndShow();

        Wave out = readWave(WAVE_OUT);
        EXPECT_EQ(out.rate, c.rate) << "the mixer runs at the track's rate";
        ASSERT_EQ(out.channels, 2);
        ASSERT_EQ(out.bits, 16);
        size_t at = firstSound(out.samples, 2), ref = firstSound(track.pcm.samples, 2);
        ASSERT_GE(at, ref);
        size_t start = (at - ref) * 2, n = track.pcm.samples.size();
        ASSERT_GE(out.samples.size(), start + n) << "the track did not play to its end";
        size_t differ = 0;
        for (size_t i = 0; i < n; i++)
            differ += std::abs(out.samples[start + i] - track.pcm.samples[i]) > 1;
        EXPECT_EQ(differ, 0u) << "of " << n << " samples";
        size_t after = 0;
        for (size_t i = start + n; i < out.samples.size(); i++)
            after += out.samples[i] != 0;
        EXPECT_EQ(after, 0u) << "the track plays once: silence after its end";
    }
}

// The clock, read at 200 frames a second, against the audio as the wave writer writes it:
// smooth (a clock that steps with the mixer stands still for some frames and then jumps),
// never back, and as far behind what is mixed as the output latency that OpenAL reports,
// or level with it where AL_SOFT_source_latency is missing.
TEST(GlutSound, DemoTimeFollowsTheSoundSmoothlyLessTheOutputLatency)
{
    Track track = chirpTrack(2, 44100, 3.0);
    for (bool extension : {true, false}) {
        SCOPED_TRACE(extension ? "with AL_SOFT_source_latency" : "without AL_SOFT_source_latency");
        hideSourceLatency = !extension;
        startDemoWith(track.bytes);
        double latency = extension ? outputLatency() : 0;
        std::vector<Reading> readings = readingsUntil(2.8, 0.005);
        EndShow();
        hideSourceLatency = false;
        if (extension) {
            EXPECT_GT(latency, 0.005) << "the wave writer reports all but one of its periods as latency";
        }

        Wave out = readWave(WAVE_OUT);
        ASSERT_EQ(out.rate, 44100);
        Placement place = placeTrack(out, track.pcm);
        // The wave writer is a thread like any other: where the machine held it back, its file
        // grew late, the sound itself was late, and a clock that runs on at the pace of real
        // time is right to lead it. A reading is held against the sound only where the writer
        // was on time: its file at most 40 ms later against the monotonic clock than at its
        // most punctual reading (its 4096-byte buffer and 512-frame periods alone make up to
        // 35 ms).
        auto writerLag = [&](const Reading &r) { return r.before - mixedSeconds(r.bytesBefore, place, 44100); };
        double punctual = 1e9;
        for (const Reading &r : readings)
            if (r.time >= 0.5 && r.time <= 2.7)
                punctual = std::min(punctual, writerLag(r));
        std::vector<double> off;
        int paced = 0, steady = 0, pairs = 0, far = 0;
        for (size_t i = 0; i < readings.size(); i++) {
            const Reading &r = readings[i];
            if (i > 0) {
                EXPECT_GE(r.time, readings[i - 1].time) << "the demo time never steps back";
            }
            if (r.time < 0.5 || r.time > 2.7)
                continue;   // the device's start and the track's end are not steady
            steady++;
            paced += pacedLikeTheClock(readings[i - 1], r, 0.1);
            if (writerLag(r) > punctual + 0.040)
                continue;
            double halfWidth = 0, d = offTheSound(r, place, 44100, latency, &halfWidth);
            off.push_back(d);
            far += std::fabs(d) > halfWidth + 0.030;
            pairs++;
        }
        ASSERT_GT(steady, 200);
        ASSERT_GT(pairs, steady / 2) << "readings while the writer was on time, of " << steady;
        std::sort(off.begin(), off.end());
        double median = off[off.size() / 2];
        EXPECT_NEAR(median, 0, 0.008) << "the clock's median distance from the sound heard";
        EXPECT_LE(far, pairs / 50) << "readings more than 30 ms off the sound, of " << pairs;
        EXPECT_GE(paced, steady * 95 / 100) << "frames that advanced at the pace of real time, of " << steady;
    }
}

// A track fed through a pipe that stalls after 2.5 s of sound, so that the feeder waits for
// data until the source has run dry; 1.5 s later the rest comes. What plays is the whole track
// once with one pause in it (nothing played twice), the demo time stands during the pause
// and follows the sound again after it.
TEST(GlutSound, ASourceThatRanDryGoesOnWhereItStoppedAndTheClockWaitsForIt)
{
    Track track = chirpTrack(2, 44100, 5.0);
    size_t firstPart = 0;
    {   // the stream's bytes up to 2.5 s of sound
        std::string path = makeTempDir("glut-part") + "/t.ogg";
        std::ofstream(path, std::ios::binary) << track.bytes;
        FILE *file = fopen(path.c_str(), "rb");
        OggVorbis_File vf;
        ASSERT_EQ(ov_open(file, &vf, nullptr, 0), 0);
        ASSERT_EQ(ov_pcm_seek(&vf, 44100 * 5 / 2), 0);
        firstPart = (size_t)ov_raw_tell(&vf);
        ov_clear(&vf);
    }
    std::atomic<bool> resume{false};
    std::thread writer;
    std::string said = startDemoIn([&](const std::string &path) {
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        writer = std::thread([&, path] {
            int fd = open(path.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            if (write(fd, track.bytes.data(), firstPart)) {}
            while (!resume)
                usleep(1000);
            if (write(fd, track.bytes.data() + firstPart, track.bytes.size() - firstPart)) {}
            close(fd);
        });
    });
    EXPECT_EQ(said, "");
    double latency = outputLatency();
    double started = monotonicSeconds(), resumedAt = 1e30;
    std::vector<Reading> readings;
    while (monotonicSeconds() < started + 20) {
        readings.push_back(readClock());
        if (!resume && readings.back().before > started + 4.0) {
            resumedAt = monotonicSeconds();   // the source has been dry for more than a second
            resume = true;
        }
        if (readings.back().time > 5.2)
            break;
        usleep(10000);
    }
    resume = true;
    writer.join();
    EndShow();

    Wave out = readWave(WAVE_OUT);
    ASSERT_EQ(out.channels, 2);
    const std::vector<int16_t> &ref = track.pcm.samples;
    Placement place = placeTrack(out, track.pcm);
    size_t start = (size_t)place.trackStart;
    // The pause: the longest run of silent frames after the track's start.
    size_t gapFrom = 0, gapTo = 0;
    for (size_t f = start, run = 0; f < out.samples.size() / 2; f++) {
        bool silent = out.samples[2 * f] == 0 && out.samples[2 * f + 1] == 0;
        run = silent ? run + 1 : 0;
        if (run > gapTo - gapFrom) {
            gapFrom = f + 1 - run;
            gapTo = f + 1;
        }
    }
    double pause = (double)(gapTo - gapFrom) / 44100;
    ASSERT_GT(pause, 0.5) << "the source never ran dry";
    // Before the pause, the track from its start; after it, the rest of the track; nothing else.
    size_t before = gapFrom - start;
    ASSERT_LE(before, track.pcm.frames());
    size_t skipped = 0;   // silent frames of the track itself that the pause took in
    while (before + skipped < track.pcm.frames() && ref[2 * (before + skipped)] == 0 && ref[2 * (before + skipped) + 1] == 0)
        skipped++;
    size_t rest = track.pcm.frames() - before - skipped;
    ASSERT_GE(out.samples.size() / 2, gapTo + rest) << "the track did not play to its end";
    size_t differ = 0;
    for (size_t i = 0; i < 2 * before; i++)
        differ += std::abs(out.samples[2 * start + i] - ref[i]) > 1;
    for (size_t i = 0; i < 2 * rest; i++)
        differ += std::abs(out.samples[2 * gapTo + i] - ref[2 * (before + skipped) + i]) > 1;
    EXPECT_EQ(differ, 0u) << "the track, once, around a pause of " << pause << " s";
    size_t after = 0;
    for (size_t i = 2 * (gapTo + rest); i < out.samples.size(); i++)
        after += out.samples[i] != 0;
    EXPECT_EQ(after, 0u) << "nothing played again after the track's end";

    // Until the rest came, the clock stood where the sound stopped; after the pause it follows
    // the sound again (the output's seconds now run ahead of the track's by the pause).
    double paused = (double)before / 44100;
    long long shift = (long long)(gapTo - gapFrom) * 4;
    int standing = 0, followed = 0, checked = 0;
    for (const Reading &r : readings) {
        double output = mixedSeconds(r.bytesBefore, place, 44100);
        if (r.after < resumedAt) {
            EXPECT_LE(r.time, paused + 0.05) << "the demo time ran on while the sound was dry";
            standing += output > paused + 0.3 && r.time > paused - 0.1;
            continue;
        }
        if (output < paused + pause + 0.5 || r.time > 4.9)
            continue;
        Reading shifted = r;
        shifted.bytesBefore -= shift;
        shifted.bytesAfter -= shift;
        double halfWidth = 0, d = offTheSound(shifted, place, 44100, latency, &halfWidth);
        followed += std::fabs(d) <= halfWidth + 0.010;
        checked++;
    }
    EXPECT_GT(standing, 40) << "readings that stood at the pause while the source was dry";
    EXPECT_GT(checked, 40);
    EXPECT_GE(followed, checked * 9 / 10) << "readings that followed the sound after the pause";
}

// The feeder's race with the mixer, turn by turn on a loopback output the test renders: the
// source runs dry (all its 8 chunks mixed) and the feeder's next turn refills the queue in the
// instant in which the state still reads playing. Those chunks never played and the source
// then stops; OpenAL counts them processed. Taken off as played (the feeder once took every
// processed buffer), 1.5 s of the track were skipped and the clock jumped with them; they must
// play next, from the frame where the sound broke off.
TEST(GlutSound, ChunksQueuedAsTheSourceRunsDryPlayNext)
{
    Track track = chirpTrack(2, 44100, 6.0);
    std::string path = makeTempDir("glut-race") + "/t.ogg";
    std::ofstream(path, std::ios::binary) << track.bytes;
    const int chunk = 8192, queue = 8;   // the sound layer's chunk and queue
    loopbackOutput = true;
    ASSERT_TRUE(openSoundDevice());
    loopbackOutput = false;
    ASSERT_NE(loopback, nullptr);
    ASSERT_TRUE(alcIsExtensionPresent(loopback, "ALC_EXT_disconnect")) << "the feeder asks ALC_CONNECTED each turn";
    auto render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(loopback, "alcRenderSamplesSOFT");
    ASSERT_NE(render, nullptr);
    loadSoundTrack(path.c_str());
    startMusicAndClock();
    std::vector<int16_t> heard;
    auto mix = [&](size_t frames) {
        std::vector<int16_t> out(frames * 2);
        render(loopback, out.data(), (ALCsizei)frames);
        heard.insert(heard.end(), out.begin(), out.end());
    };
    // Playing inside its queue: the turn takes the first chunk off and queues the ninth.
    mix(chunk + 100);
    ASSERT_TRUE(feederTurn());
    // The rest of the queue: the source runs dry.
    mix((queue + 1) * chunk - (chunk + 100));
    ALint state = 0;
    __real_alGetSourcei(layerSource, AL_SOURCE_STATE, &state);
    ASSERT_EQ(state, AL_STOPPED);
    // The turn in the instant the state still reads playing: it refills the queue.
    stateReadsPlaying = true;
    ASSERT_TRUE(feederTurn());
    stateReadsPlaying = false;
    // The next sees the source stopped.
    ASSERT_TRUE(feederTurn());
    mix(4410);
    releaseFeeder();
    freeSoundTrack();
    closeSoundDevice();
    loopback = nullptr;

    // What was mixed: the track from its first frame, and on without a gap where it ran dry.
    size_t frames = heard.size() / 2;
    ASSERT_EQ(frames, (size_t)(queue + 1) * chunk + 4410);
    size_t wrong = 0, firstWrong = frames;
    for (size_t f = 0; f < frames; f++)
        if (heard[2 * f] != track.pcm.samples[2 * f] || heard[2 * f + 1] != track.pcm.samples[2 * f + 1]) {
            wrong++;
            firstWrong = std::min(firstWrong, f);
        }
    long playedOnAt = -1;   // the track's frame the mix went on with after running dry
    for (size_t k = 0; k + 4410 <= track.pcm.frames() && playedOnAt < 0; k++)
        if (!memcmp(&heard[2 * (frames - 4410)], &track.pcm.samples[2 * k], 4410 * 4))
            playedOnAt = (long)k;
    EXPECT_EQ(wrong, 0u) << "the mix differs from the track from frame " << firstWrong << " (the source ran dry at "
                         << (queue + 1) * chunk << "); it went on with frame " << playedOnAt;
}

TEST(GlutSound, DemoTimeKeepsRisingPastTheEndOfTheTrack)
{
    Track track = chirpTrack(2, 44100, 0.5);
    startDemoWith(track.bytes);
    std::vector<double> times = framesUntil(1.0);
    ASSERT_GT(times.back(), 1.0) << "the time stood still at the end of the track";
    for (size_t i = 1; i < times.size(); i++)
        EXPECT_GE(times[i], times[i - 1]) << "frame " << i;
    // Past the end the clock runs at the pace of real time.
    Reading a = readClock();
    usleep(200000);
    Reading b = readClock();
    EXPECT_TRUE(pacedLikeTheClock(a, b, 0)) << b.time - a.time << " s in " << b.before - a.after << " to "
                                            << b.after - a.before << " s";
    EndShow();
}

// The director's reading runs one frame interval ahead of the sound layer's clock: the
// frame reaches the screen about that much later. The clock is read for the instant just
// before the director's reading, so that the comparison needs no slack for a busy machine.
TEST(GlutSound, EachFrameShowsTheSoundOfTheMomentItReachesTheScreen)
{
    Track track = chirpTrack(2, 44100, 2.0);
    startDemoWith(track.bytes);
    double shortest = 1, longest = 0, previousBefore = 0, previousAfter = 0, last = -1;
    for (int frame = 0; frame < 60; frame++) {
        double before = monotonicSeconds();
        double shown = ReadDemoClock();
        double after = monotonicSeconds();
        double heard = soundClockTime(before);
        EXPECT_GE(shown, last) << "frame " << frame;
        last = shown;
        if (frame > 0) {
            shortest = std::min(shortest, before - previousAfter);
            longest = std::max(longest, after - previousBefore);
        }
        if (frame >= 30 && heard > 0.1) {
            EXPECT_TRUE(shown - heard >= shortest && shown - heard <= longest + (after - before))
                << "frame " << frame << ": " << shown - heard << " s ahead, frames " << shortest << " to " << longest << " s apart";
        }
        previousBefore = before;
        previousAfter = after;
        usleep(10000);
    }
    EndShow();
}

// A process that ends while the music plays ends as it asked, however its feeder stands.
TEST(GlutSoundDeathTest, AnExitDuringPlaybackEndsTheProcessCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Track track = chirpTrack(2, 44100, 3.0);
    EXPECT_EXIT(
        {
            startDemoWith(track.bytes);
            usleep(300000);
            exit(3);
        },
        testing::ExitedWithCode(3), "");
}

// The demo without its music: one line says why, and the demo time runs at the pace of real
// time from 0.
void expectClockOnItsOwn(const std::string &said, const std::vector<std::string> &words, const char *what)
{
    for (const std::string &w : words)
        EXPECT_NE(said.find(w), std::string::npos) << what << ": " << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << what << ": " << said;
    Reading a = readClock();
    usleep(150000);
    Reading b = readClock();
    EXPECT_GE(a.time, 0) << what;
    EXPECT_LT(a.time, 0.1) << what << ": the clock starts at 0 when the music would have";
    EXPECT_TRUE(pacedLikeTheClock(a, b, 0)) << what << ": " << b.time - a.time << " s";
    EndShow();
}

TEST(GlutSound, WithoutItsMusicTheDemoRunsSilentlyOnAClock)
{
    Track good = chirpTrack(2, 44100, 0.5);
    Track surround = chirpTrack(6, 44100, 0.3);
    const std::vector<std::string> badTrack = {"SOUND: [data/mantra.ogg]", "the demo runs silently"};
    struct Case { const char *what; std::string bytes; bool exists, threads; std::vector<std::string> words; };
    const Case cases[] = {
        {"text", "this is not music at all", true, true, badTrack},
        {"cut inside the headers", good.bytes.substr(0, 200), true, true, badTrack},
        {"missing", "", false, true, badTrack},
        {"six channels", surround.bytes, true, true, badTrack},
        {"no thread to stream it", good.bytes, true, false,
         {"SOUND: [data/mantra.ogg] no thread", "the music could not be played"}},
    };
    for (const Case &c : cases) {
        refuseThreads = !c.threads;
        std::string said = startDemoWith(c.bytes, c.exists);
        refuseThreads = false;
        expectClockOnItsOwn(said, c.words, c.what);
    }
}

// With ALSOFT_CONF pointing at an output that cannot open (tests/glut.cmake).
TEST(NoSoundDevice, DemoRunsSilentlyOnAClock)
{
    Track track = chirpTrack(2, 44100, 0.5);
    expectClockOnItsOwn(startDemoWith(track.bytes), {"SOUND: no sound device"}, "no device");
}

// With ALSOFT_CONF naming PulseAudio (tests/glut.cmake): a sound server of the test's own,
// stopped in the middle of the music, as a server that dies or an output unplugged. One line
// says so; the demo time goes on at the pace of real time (no frame holds it for longer than
// a frame), and the sound layer does not decode the rest of the track at full speed.
TEST(LostOutput, TheDemoGoesOnSilentlyWhenTheSoundServerStops)
{
    OwnPulseServer server;
    ASSERT_TRUE(server.start(makeTempDir("glut-pulse"))) << "PulseAudio did not start";
    setenv("PULSE_SERVER", server.address().c_str(), 1);
    Track track = chirpTrack(2, 44100, 40.0);
    std::string said = startDemoWith(track.bytes);
    std::vector<double> times = framesUntil(1.5);
    ASSERT_GT(times.back(), 1.5) << "the music did not start: " << said;

    server.kill();
    timespec cpu0;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    testing::internal::CaptureStdout();
    double from = monotonicSeconds(), previousAt = from, previous = ReadDemoClock(), longestHold = 0;
    while (monotonicSeconds() < from + 5) {
        usleep(15000);
        double at = monotonicSeconds(), t = ReadDemoClock();
        if (t <= previous)
            longestHold = std::max(longestHold, at - previousAt);
        else
            previousAt = at;
        previous = t;
    }
    double lastAt = monotonicSeconds(), last = ReadDemoClock();
    timespec cpu1;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    std::string afterLoss = testing::internal::GetCapturedStdout();
    EndShow();
    unsetenv("PULSE_SERVER");

    EXPECT_EQ(afterLoss, "SOUND: the sound output is gone (OpenAL lost its device); the rest of the show plays silently\n");
    EXPECT_LE(longestHold, 0.05) << "the picture held";
    EXPECT_NEAR(last - times.back(), lastAt - from, 0.25) << "the demo time did not go on at the pace of real time";
    double cpu = (double)(cpu1.tv_sec - cpu0.tv_sec) + (double)(cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
    EXPECT_LT(cpu, 0.25) << "seconds of CPU time in 5 s after the loss";
}

// Width of a PNG from its header.
int pngWidth(const std::string &path)
{
    std::string b = fileBytes(path);
    if (b.size() < 24)
        return -1;
    return ((unsigned char)b[16] << 24) | ((unsigned char)b[17] << 16) | ((unsigned char)b[18] << 8) |
           (unsigned char)b[19];
}

TEST(GlutDirector, OverlayHoldsTheZeroLogoWheneverNoOtherLogoIsDue)
{
    static bool toolkitStarted = false;   // freeglut refuses a second glutInit in one process
    if (!toolkitStarted) {
        int argc = 1;
        char name[] = "test_glut", *argv[] = {name, nullptr};
        glutInit(&argc, argv);
        toolkitStarted = true;
    }
    glutInitContextVersion(4, 1);   // the program's context
    glutInitContextProfile(GLUT_CORE_PROFILE);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 360);
    int window = glutCreateWindow("test_glut");
    captureStdout([] { InitVandrel(640, 360); });

    ASSERT_NE(zerotex, 0u);
    for (GLuint logo : {bxtex, titletex, crewtex, velgardtex})
        EXPECT_NE(zerotex, logo);
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, zerotex);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, pngWidth("data/texture/zero.png")) << "zerotex is data/texture/zero.png";

    struct Row { double t; GLuint expected; };
    const Row rows[] = {{3, bxtex},      {7.4, zerotex},  {10, titletex},   {15.1, zerotex},
                        {22.43, zerotex}, {25, velgardtex}, {30.52, zerotex}, {30.521, zerotex},
                        {100, zerotex},   {330, zerotex},   {1000, zerotex}};
    for (const Row &r : rows) {
        glUseProgram(render.screen_prg);
        selectPostProcess(r.t);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((GLuint)bound, r.expected) << "t = " << r.t;
    }
    FreeVandrel();
    // freeglut destroys a context that is still current, and Mesa would keep the window's
    // drawable: the program's close callback lets go of it first, and so does this.
    glXMakeCurrent(glXGetCurrentDisplay(), 0, nullptr);
    glutDestroyWindow(window);
}

}  // namespace
