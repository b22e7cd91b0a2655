// test_glut.cpp - the GLUT program's part of the director with its sound layer, in process:
// the music through OpenAL Soft's wave writer, which mixes in real time and writes what it
// plays to a file (tests/glut.cmake configures it), read back against our own decoding; the
// demo time that the director reads frame by frame against that audio and past the end of a
// short track; broken tracks and a missing device; and, in a real freeglut window, the fifth
// logo on the overlay unit.
#include "vandrel.h"        // the hooks under test, InitVandrel, selectPostProcess, zerotex
#include "gl.h"             // GL queries (GLEW: this core is the GLUT program's)
#include <GL/freeglut.h>    // the window the GL test draws in
#include "ogg_fixtures.h"   // test tracks and their reference decoding
#include "test_util.h"      // makeTempDir, fileBytes, captureStdout

#include <sys/stat.h>       // mkdir, stat
#include <time.h>           // clock_gettime
#include <unistd.h>         // chdir, getcwd, usleep
#include <fstream>

namespace {

// Seconds on the monotonic clock.
double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Starts the demo's clock as the program does, with `track` (a file, or nothing when empty)
// as its "data/mantra.ogg": in a scratch folder of its own. Returns what it said.
std::string startDemoWith(const std::string &trackBytes, bool withTrack = true)
{
    std::string dir = makeTempDir("glut");
    mkdir((dir + "/data").c_str(), 0755);
    if (withTrack)
        std::ofstream(dir + "/data/mantra.ogg", std::ios::binary) << trackBytes;
    char cwd[4096];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(chdir(dir.c_str()), 0);
    std::string said = captureStdout([] { StartDemoClock(); });
    EXPECT_EQ(chdir(cwd), 0);
    return said;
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
    double end = now() + timeout;
    while (now() < end) {
        times.push_back(ReadDemoClock());
        if (times.back() > until)
            break;
        usleep(15000);
    }
    return times;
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
        StopDemoClock();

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

TEST(GlutSound, DemoTimeFollowsTheAudioAsItIsWritten)
{
    Track track = chirpTrack(2, 44100, 3.0);
    startDemoWith(track.bytes);
    // Each frame: the demo time, and how much sound the device has written at that moment.
    struct Reading { double time; long long bytes; };
    std::vector<Reading> readings;
    double end = now() + 20;
    while (now() < end) {
        struct stat st;
        double t = ReadDemoClock();
        long long bytes = stat(WAVE_OUT, &st) == 0 ? (long long)st.st_size : -1;
        readings.push_back({t, bytes});
        if (t > 2.8)
            break;
        usleep(15000);
    }
    StopDemoClock();

    Wave out = readWave(WAVE_OUT);
    ASSERT_EQ(out.rate, 44100);
    long long trackStart = (long long)firstSound(out.samples, 2) - (long long)firstSound(track.pcm.samples, 2);
    int checked = 0;
    double last = -1;
    for (const Reading &r : readings) {
        EXPECT_GE(r.time, last) << "the demo time never steps back";
        last = r.time;
        if (r.time < 0.3 || r.time > 2.7)
            continue;   // the device's start and the track's end are not steady
        double heard = (double)((r.bytes - (long long)out.dataOffset) / 4 - trackStart) / 44100.0;
        EXPECT_NEAR(r.time, heard, 0.030) << "demo time against the audio written";
        checked++;
    }
    EXPECT_GT(checked, 50);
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
    double t0 = ReadDemoClock(), c0 = now();
    usleep(200000);
    double t1 = ReadDemoClock(), c1 = now();
    EXPECT_NEAR(t1 - t0, c1 - c0, 0.005);
    StopDemoClock();
}

// Starts the demo with a bad track: one line names the file, and the demo time runs.
void expectSilentDemoOnAClock(const std::string &said, const char *what)
{
    EXPECT_NE(said.find("SOUND: [data/mantra.ogg]"), std::string::npos) << what << ": " << said;
    EXPECT_NE(said.find("the demo runs silently"), std::string::npos) << what << ": " << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << what << ": " << said;
    double t0 = ReadDemoClock(), c0 = now();
    usleep(150000);
    double t1 = ReadDemoClock(), c1 = now();
    EXPECT_GE(t0, 0) << what;
    EXPECT_LT(t0, 0.1) << what << ": the clock starts at 0 when the music would have";
    EXPECT_NEAR(t1 - t0, c1 - c0, 0.005) << what;
    StopDemoClock();
}

TEST(GlutSound, BrokenOrMissingTrackRunsTheDemoSilentlyOnAClock)
{
    Track good = chirpTrack(2, 44100, 0.5);
    expectSilentDemoOnAClock(startDemoWith("this is not music at all"), "text");
    expectSilentDemoOnAClock(startDemoWith(good.bytes.substr(0, 200)), "cut inside the headers");
    expectSilentDemoOnAClock(startDemoWith("", false), "missing");
    Track surround = chirpTrack(6, 44100, 0.3);
    expectSilentDemoOnAClock(startDemoWith(surround.bytes), "six channels");
}

// With ALSOFT_CONF pointing at an output that cannot open (tests/glut.cmake).
TEST(NoSoundDevice, DemoRunsSilentlyOnAClock)
{
    Track track = chirpTrack(2, 44100, 0.5);
    std::string said = startDemoWith(track.bytes);
    EXPECT_NE(said.find("SOUND: no sound device"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    double t0 = ReadDemoClock(), c0 = now();
    usleep(150000);
    double t1 = ReadDemoClock(), c1 = now();
    EXPECT_LT(t0, 0.1);
    EXPECT_NEAR(t1 - t0, c1 - c0, 0.005);
    StopDemoClock();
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
    int argc = 1;
    char name[] = "test_glut", *argv[] = {name, nullptr};
    glutInit(&argc, argv);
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
    glutDestroyWindow(window);
}

}  // namespace
