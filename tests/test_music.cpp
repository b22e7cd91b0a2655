// test_music.cpp - the music player against real ALSA devices: PulseAudio's null sink playing
// in real time (what it played is recorded from its monitor), ALSA's file plugin for
// byte-exact checks of what one top-up writes, and a "default" that cannot be opened.
// Fixture streams come from Debian's sound theme and from our own encoder.
#include "bx_music.h"        // the module under test
#include "bx_time.h"         // the demo clock the music follows
#include "monoclock.h"       // monotonicSeconds
#include "ogg_fixtures.h"    // fixture streams of any shape, the reference decoding
#include "pulse_harness.h"   // SinkRecorder, listen
#include "test_util.h"       // fileBytes
#include "timeline.h"        // EMBRYO_END_TIME: the end of the timeline
#include "vorbis_pcm.h"     // vorbisErrorText

#include <gtest/gtest.h>
#include <alsa/asoundlib.h>   // snd_config_update_free_global, parameter queries
#include <dirent.h>           // the process's open descriptors
#include <fcntl.h>            // fcntl: is a descriptor still open
#include <sys/stat.h>         // stat
#include <unistd.h>           // usleep, getpid, readlink

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>         // removing the scratch folder
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string scratch;        // this run's scratch folder
std::string pulseConfig;    // ALSA_CONFIG_PATH as the test command set it (tests/alsa-pulse.conf)

// A valid Ogg page whose stream is not Vorbis (an Opus identification header).
std::string oggWithoutVorbis()
{
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    unsigned char head[19] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2, 0, 0, 0x80, 0xbb, 0, 0, 0, 0, 0};
    ogg_packet packet = {head, sizeof head, 1, 0, 0, 0};
    ogg_stream_packetin(&os, &packet);
    ogg_page page;
    std::string bytes;
    while (ogg_stream_flush(&os, &page))
        bytes += std::string((char *)page.header, page.header_len) + std::string((char *)page.body, page.body_len);
    ogg_stream_clear(&os);
    return bytes;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A chirp stream (ogg_fixtures.h) in the scratch folder.
std::string makeStream(const std::string &name, int channels, long rate, double seconds,
                       float level = 0.5f)
{
    std::string path = scratch + "/" + name;
    writeChirp(path, channels, rate, seconds, level);
    return path;
}

// Makes `definition` ALSA's whole configuration. Without alsa.conf, whose hooks would route
// "default" to PulseAudio whenever a server runs, "default" is what the test says.
void useAlsa(const std::string &definition)
{
    static int count = 0;
    std::string path = scratch + "/alsa-" + std::to_string(count++) + ".conf";
    writeFile(path, definition);
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    snd_config_update_free_global();
}

// Back to the test command's routing: "default" is PulseAudio.
void usePulse()
{
    setenv("ALSA_CONFIG_PATH", pulseConfig.c_str(), 1);
    snd_config_update_free_global();
}

// "default" as ALSA's file plugin in front of the test device (tests/alsa_testdev.c), which
// consumes at once like a file would: every byte written lands in `out`. `device` adds the
// test device's fields (buffer_frames, period_frames, xrun_after, channels).
void useFileDevice(const std::string &out, const std::string &device = "buffer_frames 4096")
{
    useAlsa("pcm_type.vandrel_test { lib \"" VANDREL_TESTDEV "\" }\n"
            "pcm.!default { type file slave.pcm { type vandrel_test " + device + " } file \"" + out +
            "\" format \"raw\" }\n");
}

// The rate and channels the device was configured with.
void deviceLayout(unsigned &channels, unsigned &rate)
{
    snd_pcm_hw_params_t *hw;
    snd_pcm_hw_params_alloca(&hw);
    ASSERT_GE(snd_pcm_hw_params_current(bx_audio, hw), 0);
    snd_pcm_hw_params_get_channels(hw, &channels);
    int dir = 0;
    snd_pcm_hw_params_get_rate(hw, &rate, &dir);
}

// Checks what a file device received against the decoded stream: whole chunks only, the
// stream byte for byte, then nothing but silence.
void expectStreamThenSilence(const std::string &written, const Pcm &ref, size_t chunkBytes)
{
    size_t streamBytes = ref.samples.size() * 2;
    ASSERT_GT(streamBytes, 0u);
    ASSERT_GT(chunkBytes, 0u);
    ASSERT_EQ(written.size() % chunkBytes, 0u) << "a partial chunk was written";
    ASSERT_GE(written.size(), streamBytes) << "the stream did not reach the device";
    EXPECT_EQ(0, memcmp(written.data(), ref.samples.data(), streamBytes)) << "the device got other samples";
    size_t nonzero = 0;
    for (size_t i = streamBytes; i < written.size(); i++)
        nonzero += written[i] != 0;
    EXPECT_EQ(nonzero, 0u) << "after the end of the stream the device must get silence";
}

// Where `bytes` (from byte `from` on) continues `ref`: the stream frame whose next 256
// frames it repeats exactly, searched from frame `first` to `last`; -1 if none.
long continuesAt(const std::string &bytes, size_t from, const Pcm &ref, long first, long last)
{
    size_t frameBytes = 2 * ref.channels, length = 256 * frameBytes;
    if (bytes.size() < from + length)
        return -1;
    for (long k = std::max(0L, first); k <= last && (size_t)k + 256 <= ref.frames(); k++)
        if (memcmp(bytes.data() + from, ref.samples.data() + k * ref.channels, length) == 0)
            return k;
    return -1;
}

// The descriptors this process holds open on `path`, or on anything when `path` is empty.
int openDescriptors(const std::string &path = "")
{
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int own = dirfd(dir);
    while (dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.' || atoi(e->d_name) == own) continue;
        char target[4096];
        ssize_t n = readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), target, sizeof target - 1);
        if (n < 0) continue;
        target[n] = '\0';
        count += path.empty() || path == target;
    }
    closedir(dir);
    return count;
}

struct Played {
    std::string written;     // what the device received
    std::string said;        // what the player printed
    size_t chunkBytes = 0;
    snd_pcm_uframes_t frames = 0, buffer = 0, threshold = 0;
    bool deviceAfterInit = false;   // InitMusic kept the device open
    int musicAfterInit = 0;         // descriptors on the music file once InitMusic returned
    int descriptorsLeft = 0;        // descriptors opened by the run and still open after FreeMusic
};

// Plays `path` on the file device through `topUps` frames of the loop and releases it; the
// demo clock starts with InitMusic, and `beforeTopUp(i)` runs before top-up i.
Played playToFile(const std::string &path, int topUps, const std::string &device = "buffer_frames 4096",
                  const std::function<void(int)> &beforeTopUp = nullptr)
{
    Played run;
    std::string out = scratch + "/device.raw";
    remove(out.c_str());
    useFileDevice(out, device);
    testing::internal::CaptureStdout();
    int before = openDescriptors();
    InitMusic(path.c_str());
    startTime();
    run.deviceAfterInit = bx_audio != nullptr;
    run.musicAfterInit = openDescriptors(std::filesystem::weakly_canonical(path).string());
    if (bx_audio) {
        run.chunkBytes = (size_t)bx_audio_buffer_size;
        run.frames = bx_frames;
        snd_pcm_uframes_t period = 0;
        snd_pcm_get_params(bx_audio, &run.buffer, &period);
        snd_pcm_sw_params_t *sw;
        snd_pcm_sw_params_alloca(&sw);
        if (snd_pcm_sw_params_current(bx_audio, sw) >= 0)
            snd_pcm_sw_params_get_start_threshold(sw, &run.threshold);
    }
    for (int i = 0; i < topUps; i++) {
        if (beforeTopUp)
            beforeTopUp(i);
        SyncPlay();
    }
    FreeMusic();
    run.descriptorsLeft = openDescriptors() - before;
    fflush(stdout);
    run.said = testing::internal::GetCapturedStdout();
    run.written = fileBytes(out);
    return run;
}

// Top-ups a stream of `frames` needs on a device of `buffer` frames, with room to spare.
int topUpsFor(size_t frames, size_t buffer)
{
    return (int)(frames / buffer) + 3;
}

// Removes the scratch folder when the suite is done.
class ScratchCleanup : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!scratch.empty())
            std::filesystem::remove_all(scratch);
        scratch.clear();   // a repeated run makes a new one
    }
};
::testing::Environment *const cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

class Music : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (scratch.empty()) {
            char dir[] = "/tmp/vandrel-music-XXXXXX";
            ASSERT_NE(mkdtemp(dir), nullptr);
            scratch = dir;
            const char *env = getenv("ALSA_CONFIG_PATH");
            pulseConfig = env ? env : "/usr/share/alsa/alsa.conf:" VANDREL_SOURCE_DIR "/tests/alsa-pulse.conf";
        }
    }
    void TearDown() override
    {
        FreeMusic();
        usePulse();
    }
};

// PulseAudio: a private null sink for this process (the sink of the test services may be
// shared with other tests), and parec recording its monitor.
class MusicPulse : public Music {
protected:
    PrivateSink own;
    std::string sink;
    SinkRecorder recorder;

    void SetUp() override
    {
        Music::SetUp();
        ASSERT_NE(getenv("PULSE_SERVER"), nullptr) << "run the tests with scripts/with-services";
        ASSERT_TRUE(own.load("music")) << "PulseAudio did not load a null sink";
        sink = own.name;
        setenv("PULSE_SINK", sink.c_str(), 1);
        usePulse();
    }
    void TearDown() override
    {
        recorder.stop();
        Music::TearDown();
        own.unload();
        unsetenv("PULSE_SINK");
    }
};

// Through PulseAudio in real time: what the sink played is the decoded stream, to its end,
// followed by silence (no last chunk repeated after the end).
TEST_F(MusicPulse, PlaysTheDecodedStreamThenSilence)
{
    std::string path = makeStream("chirp.ogg", 2, 44100, 1.5);
    Pcm ref = decodeAll(path);
    ASSERT_EQ(ref.frames(), 66150u);

    ASSERT_TRUE(recorder.start(sink)) << "parec records nothing";
    InitMusic(path.c_str());
    ASSERT_NE(bx_audio, nullptr);
    EXPECT_EQ(bx_frames, 256u);
    EXPECT_EQ(bx_audio_buffer_size, 2 * 256 * 2);
    // The start threshold counts frames: the first top-up, one second in whole chunks.
    snd_pcm_sw_params_t *sw;
    snd_pcm_sw_params_alloca(&sw);
    ASSERT_GE(snd_pcm_sw_params_current(bx_audio, sw), 0);
    snd_pcm_uframes_t threshold = 0, buffer = 0, period = 0;
    snd_pcm_sw_params_get_start_threshold(sw, &threshold);
    snd_pcm_get_params(bx_audio, &buffer, &period);
    EXPECT_EQ(threshold, 44032u);
    EXPECT_LE(threshold, buffer);

    // Play until the recording holds the stream's end and half a second after it: the
    // sink's monitor delivers what was played with a lag of its own.
    Hearing h;
    std::vector<int16_t> recording;
    for (double deadline = pulseNow() + 12; pulseNow() < deadline;) {
        for (int i = 0; i < 10; i++) {
            SyncPlay();
            usleep(10000);
        }
        recording = recorder.samples();
        h = listen(recording, ref);
        if (h.streamEnd == ref.frames() && recording.size() / 2 >= h.endAt + 22050) break;
    }
    FreeMusic();
    recorder.stop();
    writeFile(scratch + "/recorded.raw", std::string((const char *)recording.data(), recording.size() * 2));

    EXPECT_LE(h.foreign, ref.frames() / 100) << "the sink played something that is not the decoded stream";
    ASSERT_EQ(h.streamEnd, ref.frames()) << "the stream's end was not heard";
    // The monitor may miss the first moments (the sink re-renders what it had rendered
    // ahead when the stream arrived).
    EXPECT_GE(h.heard, ref.frames() * 95 / 100) << "part of the stream was not heard";
    RecordProperty("heard_percent", (int)(100 * h.heard / ref.frames()));
    RecordProperty("foreign_frames", (int)h.foreign);
    ASSERT_GE(recording.size() / 2, h.endAt + 22050);
    int after = 0;
    for (size_t i = 2 * h.endAt; i < 2 * (h.endAt + 22050); i++)
        after = std::max(after, std::abs((int)recording[i]));
    EXPECT_EQ(after, 0) << "the device played something after the end of the stream";
}

// PulseAudio offers a buffer of many seconds. The first top-up queues one second (44100
// frames at 44.1 kHz: 172 whole chunks of 256, 44032 frames), so the first frame waits for a
// few milliseconds of decoding, not for the whole buffer; the device starts only once all of
// it is queued, so it never runs dry as it starts (started after its first chunk, the demo's
// device did, in two runs of three); later top-ups keep ahead of what plays and bring the queue to two seconds
// (88200 frames), never more.
TEST_F(MusicPulse, TheQueueStartsAtOneSecondAndGrowsToTwo)
{
    std::string path = makeStream("queue.ogg", 2, 44100, 8.0);
    InitMusic(path.c_str());
    ASSERT_NE(bx_audio, nullptr);
    snd_pcm_uframes_t buffer = 0, period = 0;
    snd_pcm_get_params(bx_audio, &buffer, &period);
    ASSERT_GT(buffer, 88200u) << "the sink's buffer is too small for this test";
    auto queued = [&] { return buffer - (snd_pcm_uframes_t)snd_pcm_avail_update(bx_audio); };

    // A top-up and the queue read after it; the device plays on meanwhile, so what the read
    // misses of the queue the top-up left is at most what played between the two (a busy
    // machine may stop the test there): `left` adds that back, `seen` is the queue as read.
    struct Queue { snd_pcm_uframes_t seen, left; };
    auto topUp = [&] {
        double from = pulseNow();
        SyncPlay();
        snd_pcm_uframes_t seen = queued();
        return Queue{seen, seen + (snd_pcm_uframes_t)((pulseNow() - from) * 44100)};
    };

    testing::internal::CaptureStdout();
    Queue first = topUp();
    EXPECT_EQ(snd_pcm_state(bx_audio), SND_PCM_STATE_RUNNING) << "the first top-up did not start the device";
    EXPECT_LE(first.seen, 44032u);
    EXPECT_GE(first.left, 44032u - 4410) << "less than 0.9 s queued after the first top-up";
    snd_pcm_uframes_t most = 0, least = buffer;
    for (int i = 0; i < 60; i++) {
        usleep(50000);
        Queue q = topUp();
        most = std::max(most, q.seen);
        if (i >= 40)
            least = std::min(least, q.left);
    }
    EXPECT_EQ(snd_pcm_state(bx_audio), SND_PCM_STATE_RUNNING);
    FreeMusic();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the device ran dry";
    EXPECT_LE(most, 88200u);
    EXPECT_GE(least, 88200u - 4410) << "the queue did not reach two seconds";
}

// A frame loop held up for three seconds: PulseAudio's two seconds run dry. The frame after
// the stall reports the underrun once, queues one top-up (one second, not the two a full
// queue holds) and the sound comes back at the frame the clock shows, the frames lost
// skipped: what the sink played next is the stream from there.
TEST_F(MusicPulse, AfterAStallTheSoundRejoinsTheClock)
{
    std::string path = makeStream("stall.ogg", 2, 44100, 10.0);
    Pcm ref = decodeAll(path);
    ASSERT_TRUE(recorder.start(sink)) << "parec records nothing";
    InitMusic(path.c_str());
    ASSERT_NE(bx_audio, nullptr);
    startTime();
    snd_pcm_uframes_t buffer = 0, period = 0;
    snd_pcm_get_params(bx_audio, &buffer, &period);
    auto playFor = [](double seconds) {
        for (double end = monotonicSeconds() + seconds; monotonicSeconds() < end;) {
            SyncPlay();
            usleep(10000);
        }
    };
    testing::internal::CaptureStdout();
    playFor(1.0);
    size_t recordedBeforeStall = recorder.frames();
    usleep(3000000);
    double resumed = getTimeInterval();
    SyncPlay();
    snd_pcm_uframes_t queued = buffer - (snd_pcm_uframes_t)snd_pcm_avail_update(bx_audio);
    playFor(1.5);
    FreeMusic();
    std::string said = testing::internal::GetCapturedStdout();
    recorder.stop();

    EXPECT_EQ(said, "update error: Broken pipe\n");
    EXPECT_LE(queued, 44100u) << "the frame after the stall queued more than one top-up";
    EXPECT_GE(queued, 44100u / 2);
    // The sound after the gap: the first sounding frame after a stretch of silence.
    std::vector<int16_t> rec = recorder.samples();
    size_t frames = rec.size() / 2, silent = 0, back = 0;
    for (size_t r = recordedBeforeStall; r < frames && !back; r++) {
        bool quiet = rec[2 * r] == 0 && rec[2 * r + 1] == 0;
        if (!quiet && silent > 22050)
            back = r;
        silent = quiet ? silent + 1 : 0;
    }
    ASSERT_GT(back, 0u) << "no sound came back after the stall";
    ASSERT_LE(back + 256, frames);
    std::string heard((const char *)&rec[2 * back], 256 * 4);
    long at = continuesAt(heard, 0, ref, 0, (long)ref.frames());
    ASSERT_GE(at, 0) << "what came back is not the stream";
    // The clock read 4 s as the loop resumed; the device had played about 2 s.
    EXPECT_NEAR(at / 44100.0, resumed, 0.1) << "the sound did not rejoin the clock";
}

// Real streams of other shapes open PulseAudio with their own channel count and rate.
TEST_F(MusicPulse, StreamsOpenWithTheirChannelsAndRate)
{
    struct Shape { std::string path; unsigned channels, rate; };
    const std::string theme = "/usr/share/sounds/freedesktop/stereo/";
    std::vector<Shape> shapes = {
        {theme + "phone-outgoing-busy.oga", 1, 8000},
        {theme + "service-login.oga", 2, 22050},
        {theme + "suspend-error.oga", 1, 44100},
        {theme + "audio-test-signal.oga", 1, 48000},
        {theme + "screen-capture.oga", 2, 96000},
        {makeStream("surround.ogg", 6, 44100, 0.4), 6, 44100},
    };
    for (const Shape &s : shapes) {
        SCOPED_TRACE(s.path);
        struct stat st;
        ASSERT_EQ(stat(s.path.c_str(), &st), 0) << "missing fixture (package sound-theme-freedesktop)";
        InitMusic(s.path.c_str());
        ASSERT_NE(bx_audio, nullptr);
        unsigned channels = 0, rate = 0;
        deviceLayout(channels, rate);
        EXPECT_EQ(channels, s.channels);
        EXPECT_EQ(rate, s.rate);
        EXPECT_EQ(bx_audio_buffer_size, (int)(s.channels * bx_frames * 2));
        FreeMusic();
    }
}

// A device that consumes at once never fills: each top-up stops at one buffer's worth of
// whole chunks, and what arrives is the stream byte for byte, then silence.
TEST_F(Music, TopUpsOfAnInstantDeviceAreBoundedAndExact)
{
    std::string path = makeStream("bounded.ogg", 2, 44100, 1.0);
    Pcm ref = decodeAll(path);

    Played one = playToFile(path, 1);
    ASSERT_EQ(one.buffer, 4096u);
    EXPECT_EQ(one.written.size(), 4096u * 4) << "one top-up must fill exactly the buffer";
    EXPECT_EQ(0, memcmp(one.written.data(), ref.samples.data(), one.written.size()));

    int topUps = topUpsFor(ref.frames(), 4096);
    Played all = playToFile(path, topUps);
    EXPECT_EQ(all.written.size(), (size_t)topUps * 4096 * 4);
    expectStreamThenSilence(all.written, ref, all.chunkBytes);
    EXPECT_EQ(all.said, "");
    EXPECT_TRUE(all.deviceAfterInit);
    EXPECT_EQ(all.musicAfterInit, 1) << "the decoder reads the music file";
    EXPECT_EQ(all.descriptorsLeft, 0) << "FreeMusic closes the device and the music file";
}

// Streams of every shape reach the device byte for byte, in whole chunks of their own
// frame size, then silence.
TEST_F(Music, EveryShapeReachesTheDeviceExactly)
{
    struct Shape { std::string path; int channels; };
    const std::string theme = "/usr/share/sounds/freedesktop/stereo/";
    std::vector<Shape> shapes = {
        {theme + "phone-outgoing-busy.oga", 1},
        {theme + "service-login.oga", 2},
        {theme + "screen-capture.oga", 2},
        {makeStream("mono22.ogg", 1, 22050, 0.6), 1},
        {makeStream("quad48.ogg", 4, 48000, 0.3), 4},
    };
    for (const Shape &s : shapes) {
        SCOPED_TRACE(s.path);
        Pcm ref = decodeAll(s.path);
        ASSERT_EQ(ref.channels, s.channels);
        Played run = playToFile(s.path, topUpsFor(ref.frames(), 8192),
                             "buffer_frames 8192 channels " + std::to_string(s.channels));
        EXPECT_EQ(run.chunkBytes, (size_t)s.channels * 256 * 2);
        expectStreamThenSilence(run.written, ref, run.chunkBytes);
    }
}

// Chunk and start threshold follow the device: a fixed period sets the chunk, and on a
// buffer smaller than a chunk the chunk shrinks to it; the threshold is the first top-up,
// whole chunks within the buffer (and within two seconds), so playback still starts.
TEST_F(Music, ChunkAndThresholdFitTheDevice)
{
    struct Case { std::string device; snd_pcm_uframes_t chunk, buffer, threshold; };
    const Case cases[] = {
        {"buffer_frames 8192", 256, 8192, 8192},
        {"buffer_frames 4096 period_frames 1024", 1024, 4096, 4096},
        {"buffer_frames 1000", 256, 1000, 768},
        {"buffer_frames 100", 100, 100, 100},
    };
    std::string path = makeStream("fit.ogg", 2, 44100, 0.3);
    Pcm ref = decodeAll(path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        Played run = playToFile(path, topUpsFor(ref.frames(), c.threshold), c.device);
        EXPECT_EQ(run.buffer, c.buffer);
        EXPECT_EQ(run.frames, c.chunk);
        EXPECT_EQ(run.threshold, c.threshold) << "the start threshold counts frames: the first top-up";
        EXPECT_LE(run.threshold, run.buffer);
        expectStreamThenSilence(run.written, ref, run.chunkBytes);
    }
}

// An underrun reported by the device: the line, the device made ready again, and the stream
// skips the frames lost to the one the demo clock shows (here 1.5 s), where a recovery
// without it went on where the decoder stopped and stayed behind the picture for the rest
// of the show. Everything before is the stream, everything after it the stream from there.
TEST_F(Music, AfterAnUnderrunTheStreamRejoinsTheClock)
{
    std::string path = makeStream("underrun.ogg", 2, 44100, 3.0);
    Pcm ref = decodeAll(path);
    const double clockAtUnderrun = 1.5;
    // Five top-ups of the 4096-frame buffer are consumed before the device reports its
    // underrun, at the sixth; the clock reads 1.5 s from the fifth on.
    Played run = playToFile(path, 30, "buffer_frames 4096 xrun_after 20000", [&](int i) {
        if (i == 4)
            placeStartTime(monotonicSeconds() - clockAtUnderrun);
    });
    EXPECT_EQ(run.said, "update error: Broken pipe\n");
    // The stream up to the underrun (its top-up broke off at the device's report), in chunks.
    size_t before = 0;
    while (before + run.chunkBytes <= run.written.size() && before < ref.samples.size() * 2 &&
           memcmp(run.written.data() + before, (const char *)ref.samples.data() + before, run.chunkBytes) == 0)
        before += run.chunkBytes;
    EXPECT_GE(before, 4u * 4096 * 4) << "the stream before the underrun";
    EXPECT_LE(before, 5u * 4096 * 4);
    long rejoined = continuesAt(run.written, before, ref, 0, (long)ref.frames());
    ASSERT_GE(rejoined, 0) << "after the underrun the device got something that is not the stream";
    EXPECT_GE(rejoined, (long)(clockAtUnderrun * 44100)) << "the stream did not skip the frames lost";
    EXPECT_LE(rejoined, (long)((clockAtUnderrun + 0.1) * 44100)) << "the stream skipped too far";
    // From there on: the stream to its end, then silence.
    Pcm rest = ref;
    rest.samples.erase(rest.samples.begin(), rest.samples.begin() + rejoined * 2);
    expectStreamThenSilence(run.written.substr(before), rest, run.chunkBytes);
}

// A device that is gone (unplugged): recovery fails, whether the position query or a write
// meets it. One line names the module and the device, the device is closed, and the demo
// plays on silently: no line per frame.
TEST_F(Music, AVanishedDeviceGivesOneLineAndASilentRun)
{
    std::string path = makeStream("vanish.ogg", 2, 44100, 2.0);
    Pcm ref = decodeAll(path);
    const std::string gone = "music: sound device \"default\" is gone (No such device); the demo plays on without sound\n";
    struct Case { const char *name; bool write; std::string said; };
    const Case cases[] = {
        {"position query", false, "update error: Broken pipe\n" + gone},
        {"write", true, "Recover\nUnderrun No such device\n" + gone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // After 8192 frames the device is gone; then 30 frames of the loop.
        Played run = playToFile(path, 32, "buffer_frames 4096 gone_after 8192", [&](int i) {
            if (i == 2 && c.write && bx_audio)
                PlayingMusic(bx_audio);   // the write comes first
            if (i == 3) {
                EXPECT_EQ(bx_audio, nullptr) << "the device stays open";
            }
        });
        EXPECT_EQ(run.said, c.said);
        EXPECT_EQ(run.descriptorsLeft, 0);
        ASSERT_GE(run.written.size(), 8192u * 4);
        EXPECT_LE(run.written.size(), 8192u * 4 + run.chunkBytes);
        EXPECT_EQ(0, memcmp(run.written.data(), ref.samples.data(), 8192 * 4));
    }
}

// The stream's rate, exactly: a device that offers only 48 kHz refuses a 44.1 kHz stream
// (taking the nearest rate, it played 9 % fast, a semitone and a half high): one line that
// names the device, and a silent run. A device that offers the stream's rate plays it.
TEST_F(Music, TheStreamPlaysAtItsOwnRateOrNotAtAll)
{
    std::string path = makeStream("rate.ogg", 2, 44100, 0.5);
    Played refused = playToFile(path, 3, "buffer_frames 4096 rate 48000");
    EXPECT_EQ(refused.said, "music: sound device \"default\" cannot play the stream's 44100 Hz (Invalid "
                            "argument); the demo runs without sound\n");
    EXPECT_FALSE(refused.deviceAfterInit);
    EXPECT_EQ(refused.musicAfterInit, 0) << "the music file stays open";
    EXPECT_EQ(refused.descriptorsLeft, 0);
    EXPECT_EQ(refused.written.size(), 0u);

    Played exact = playToFile(path, topUpsFor(22050, 4096), "buffer_frames 4096 rate 44100");
    EXPECT_EQ(exact.said, "");
    EXPECT_TRUE(exact.deviceAfterInit);
    expectStreamThenSilence(exact.written, decodeAll(path), exact.chunkBytes);

}

// The first and one past the last frame of `samples` (interleaved, `channels`) that is not
// silence, and its mean square.
struct Extent { size_t first = 0, end = 0; double power = 0; };
Extent soundExtent(const int16_t *samples, size_t frames, int channels)
{
    Extent e;
    bool any = false;
    double sum = 0;
    for (size_t f = 0; f < frames; f++)
        for (int c = 0; c < channels; c++) {
            int s = samples[f * channels + c];
            sum += (double)s * s;
            if (s != 0) {
                if (!any) e.first = f;
                any = true;
                e.end = f + 1;
            }
        }
    e.power = e.end > e.first ? sum / ((double)(e.end - e.first) * channels) : 0;
    return e;
}

// ALSA resamples where the device needs it: the soundtrack (44.1 kHz) through a `plug` in
// front of a device that plays only 48 kHz, with ALSA's default converter and its linear one.
// No line is said, and the device gets the whole track at its own rate: as many 48 kHz frames
// from the first sound to the last as the track's 44.1 kHz frames last, within a period, at
// the track's loudness. (The device consumes at once: the whole track takes seconds.)
TEST_F(Music, APlugResamplesTheTrackForA48kHzDevice)
{
    const char *track = "data/mantra.ogg";
    Pcm ref = decodeAll(track);
    ASSERT_EQ(ref.rate, 44100);
    Extent heard = soundExtent(ref.samples.data(), ref.frames(), ref.channels);
    double seconds = (double)(heard.end - heard.first) / 44100;
    ASSERT_GT(seconds, 300.0);
    for (const char *converter : {"", "rate_converter \"linear\""}) {
        SCOPED_TRACE(*converter ? converter : "the default converter");
        std::string out = scratch + "/resampled.raw";
        remove(out.c_str());
        useAlsa("pcm_type.vandrel_test { lib \"" VANDREL_TESTDEV "\" }\n"
                "pcm.!default { type plug " + std::string(converter) +
                " slave.pcm { type file slave.pcm { type vandrel_test buffer_frames 48000 period_frames 960 rate 48000 }"
                " file \"" + out + "\" format \"raw\" } }\n");
        testing::internal::CaptureStdout();
        InitMusic(track);
        ASSERT_NE(bx_audio, nullptr) << testing::internal::GetCapturedStdout();
        snd_pcm_uframes_t buffer = 0, period = 0;
        snd_pcm_get_params(bx_audio, &buffer, &period);
        // The whole track, then a second of the silence that follows it.
        int topUps = topUpsFor(ref.frames() + 44100, buffer);
        for (int i = 0; i < topUps; i++)
            SyncPlay();
        FreeMusic();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        std::string written = fileBytes(out);
        ASSERT_EQ(written.size() % 4, 0u);
        Extent got = soundExtent((const int16_t *)written.data(), written.size() / 4, 2);
        double periodSeconds = (double)period / 44100;
        EXPECT_NEAR((double)(got.end - got.first) / 48000, seconds, periodSeconds)
            << "frames from the first sound to the last: " << got.end - got.first;
        EXPECT_NEAR((double)got.first / 48000, (double)heard.first / 44100, periodSeconds);
        EXPECT_NEAR(got.power / heard.power, 1.0, 0.05) << "not the track's loudness";
        RecordProperty(*converter ? "linear_frames" : "default_frames", (int)(got.end - got.first));
    }
}

// "default" as the test device playing in real time (tests/alsa_testdev.c), with its fields.
void useRealtimeDevice(const std::string &fields)
{
    useAlsa("pcm_type.vandrel_test { lib \"" VANDREL_TESTDEV "\" }\n"
            "pcm.!default { type vandrel_test buffer_frames 16384 " + fields + " }\n");
}

// Opens `path` on that device with `fields`, and starts the demo clock as the program does.
void startOnRealtimeDevice(const std::string &path, const std::string &fields)
{
    useRealtimeDevice(fields);
    InitMusic(path.c_str());
    ASSERT_NE(bx_audio, nullptr);
    startTime();
}

// Picture minus sound now: the clock's reading less the stream's position heard (the end of
// what was written less the device's delay), both read within half a millisecond of each
// other, so that a test stopped between the two readings by a busy machine is not misread.
double pictureAhead()
{
    double ahead = 0;
    for (int tries = 0; tries < 50; tries++) {
        double from = monotonicSeconds();
        snd_pcm_sframes_t delay = 0;
        EXPECT_GE(snd_pcm_delay(bx_audio, &delay), 0);
        ahead = getTimeInterval() - (double)(ov_pcm_tell(&bx_music) - delay) / 44100.0;
        if (monotonicSeconds() - from < 0.0005)
            break;
    }
    return ahead;
}

// The frame loop for `seconds`: a top-up every 5 ms.
void playFor(double seconds)
{
    for (double end = monotonicSeconds() + seconds; monotonicSeconds() < end;) {
        SyncPlay();
        usleep(5000);
    }
}

// Demo time 0 is the moment the first sample is heard: a device playing in real time that
// reports a fifth of a second between the end of its queue and the listener hears the first
// sample that long after it starts (at the end of the first top-up), and its second report
// places the clock there. A device that reports no delay at all (everything heard at once,
// which no device can) leaves the clock where it started.
TEST_F(Music, TheClockStartsWhenTheFirstSampleIsHeard)
{
    std::string path = makeStream("origin.ogg", 2, 44100, 1.0);
    struct Case { const char *device; double firstHeard; bool placed; };
    const Case cases[] = {{"latency_frames 8820 drift_ppm 0", 0.2, true}, {"latency_frames 0", 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        useRealtimeDevice(c.device);
        InitMusic(path.c_str());
        ASSERT_NE(bx_audio, nullptr);
        startTime();
        double started = bx_start_time, before = monotonicSeconds();
        SyncPlay();
        double after = monotonicSeconds();
        usleep(5000);
        SyncPlay();
        if (c.placed) {
            // The device counts whole frames played: its reports may lie a frame behind.
            EXPECT_GE(bx_start_time, before + c.firstHeard - 1e-6);
            EXPECT_LE(bx_start_time, after + c.firstHeard + 1.0 / 44100 + 1e-6);
            // The first frame shows the first sample's time: its demo time is the monotonic
            // clock's less that origin, read between two readings of it (a thread held back by
            // the machine reads later, not wrong).
            double readFrom = monotonicSeconds(), shown = getTimeInterval(), readTo = monotonicSeconds();
            EXPECT_GE(shown, readFrom - after - c.firstHeard - 1.0 / 44100 - 1e-6) << "the first frame shows the first sample's time";
            EXPECT_LE(shown, readTo - before - c.firstHeard + 1e-6) << "the first frame shows the first sample's time";
        } else {
            EXPECT_EQ(bx_start_time, started);
        }
        FreeMusic();
    }
}

// After its first second the clock follows what the device says is heard: a card whose
// crystal runs 0.3 % fast or slow (2 s later a clock left alone would be 6 ms off) keeps
// the picture within 3 ms of the sound, also when the sound reaches the listener at once
// (then a fast card's played frames soon run ahead of the time since the writing began, by
// more than any fixed allowance); a picture moved 100 ms off steps back at once (the report
// agrees with the one before on where the sound is), one 10 ms off slews back (at most half a
// percent: some 5 ms a second), never by a step.
TEST_F(Music, TheClockFollowsTheSoundHeard)
{
    std::string path = makeStream("follow.ogg", 2, 44100, 8.0);
    struct Case {
        const char *what;
        long ppm;        // the card's rate off the system's clock
        long latency;    // frames from the end of its queue to the listener
        double nudge;    // the picture moved ahead of the sound after 1.2 s
        bool steps;      // whether the clock goes back at once
    };
    const Case cases[] = {
        {"a card 0.3 % fast", 3000, 4410, 0, false}, {"a card 0.3 % slow", -3000, 4410, 0, false},
        {"a card 0.3 % fast, heard at once", 3000, 0, 0, false},
        {"the picture 100 ms ahead", 0, 4410, 0.100, true}, {"the picture 10 ms ahead", 0, 4410, 0.010, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(startOnRealtimeDevice(
            path, "latency_frames " + std::to_string(c.latency) + " drift_ppm " + std::to_string(c.ppm)));
        playFor(1.2);
        EXPECT_NEAR(pictureAhead(), 0, 0.002) << "placed when the first sample is heard";
        placeStartTime(bx_start_time - c.nudge);
        SyncPlay();
        if (c.steps) {
            EXPECT_NEAR(pictureAhead(), 0, 0.002) << "no step back";
        } else if (c.nudge > 0) {
            EXPECT_GT(pictureAhead(), c.nudge - 0.001) << "a step where a slew was due";
        }
        playFor(2.0);
        EXPECT_NEAR(pictureAhead(), 0, 0.003) << "the clock did not follow the sound";
        FreeMusic();
    }
}

// The device's reports as a sound server gives them: one answer 80 ms off among steady ones
// (a loaded server, a latency changed for one answer) leaves the picture where it was; a
// lasting change of 80 ms (the stream moved to another output) is followed at its second
// report.
TEST_F(Music, OneOddReportNeverMovesThePictureALastingChangeDoes)
{
    std::string path = makeStream("odd.ogg", 2, 44100, 6.0);
    const long odd = 3528;   // 80 ms
    struct Case { const char *what; bool lasting; };
    const Case cases[] = {{"one report 80 ms off", false}, {"a lasting change of 80 ms", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(startOnRealtimeDevice(path, "latency_frames 4410 drift_ppm 0"));
        playFor(1.5);
        double before = pictureAhead();
        EXPECT_NEAR(before, 0, 0.002);
        setenv("VANDREL_TESTDEV_EXTRA_DELAY", std::to_string(odd).c_str(), 1);
        for (int report = 0; report < (c.lasting ? 2 : 1); report++) {
            usleep(5000);
            SyncPlay();
        }
        if (!c.lasting)
            unsetenv("VANDREL_TESTDEV_EXTRA_DELAY");
        // Against the sound the device now reports: the odd one gone, or the change lasting.
        EXPECT_NEAR(pictureAhead(), before, 0.003) << "the picture is not where the reports put it";
        playFor(0.3);
        EXPECT_NEAR(pictureAhead(), 0, 0.003);
        unsetenv("VANDREL_TESTDEV_EXTRA_DELAY");
        FreeMusic();
    }
}

// A write cut short by a signal: ALSA's recovery returns at once and the device keeps its
// queue. The frame goes on (no half second written again behind the queue, no wait on a full
// device) and the picture stays with the sound; only "Recover" is said.
TEST_F(Music, AWriteCutShortBySignalKeepsTheQueue)
{
    std::string path = makeStream("eintr.ogg", 2, 44100, 4.0);
    testing::internal::CaptureStdout();
    ASSERT_NO_FATAL_FAILURE(startOnRealtimeDevice(path, "latency_frames 4410 drift_ppm 0 eintr_after 44100"));
    double longest = 0;
    for (double end = monotonicSeconds() + 2.0; monotonicSeconds() < end;) {
        double from = monotonicSeconds();
        SyncPlay();
        longest = std::max(longest, monotonicSeconds() - from);
        usleep(5000);
    }
    double ahead = pictureAhead();
    FreeMusic();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Recover\n");
    EXPECT_NEAR(ahead, 0, 0.003);
    EXPECT_LT(longest, 0.1) << "a top-up waited on a device that kept its queue";
}

// A frame held up longer than the device's buffer (0.37 s): it runs dry, and the sound rejoins
// the clock. Within 1.5 s the picture is back within 3 ms of the sound, and no frame's demo
// time goes back by more than a frame's.
TEST_F(Music, AfterARecoveryThePictureIsBackWithTheSound)
{
    std::string path = makeStream("recover.ogg", 2, 44100, 6.0);
    testing::internal::CaptureStdout();
    ASSERT_NO_FATAL_FAILURE(startOnRealtimeDevice(path, "latency_frames 4410 drift_ppm 0"));
    playFor(1.5);
    usleep(600000);
    double resumed = monotonicSeconds(), backAt = -1, previous = getTimeInterval(), worstBack = 0;
    while (monotonicSeconds() < resumed + 2.0) {
        SyncPlay();
        double t = getTimeInterval();
        worstBack = std::max(worstBack, previous - t);
        previous = t;
        if (backAt < 0 && std::fabs(pictureAhead()) < 0.003)
            backAt = monotonicSeconds() - resumed;
        if (backAt >= 0) {
            EXPECT_LT(std::fabs(pictureAhead()), 0.003) << "off the sound again " << monotonicSeconds() - resumed << " s after";
        }
        usleep(5000);
    }
    FreeMusic();
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.rfind("update error: Broken pipe\n", 0), 0u) << said;
    ASSERT_GE(backAt, 0) << "the picture never came back to the sound";
    EXPECT_LE(backAt, 1.5);
    EXPECT_LE(worstBack, 0.016) << "the demo time went back by more than a frame (at 60 frames a second)";
}

// A stream cut short plays what it has, then silence; a damaged page in the middle is a
// hole: skipped, and the stream goes on after it.
TEST_F(Music, TruncatedAndDamagedStreamsPlayWhatDecodes)
{
    std::string whole = fileBytes(makeStream("source.ogg", 2, 44100, 3.0, 0.4f));
    Pcm full = decodeAll(scratch + "/source.ogg");

    std::string cut = scratch + "/cut.ogg";
    writeFile(cut, whole.substr(0, whole.size() * 6 / 10));
    std::string damaged = scratch + "/damaged.ogg";
    std::string bytes = whole;
    size_t page = bytes.find("OggS", bytes.size() / 2);
    ASSERT_NE(page, std::string::npos);
    for (size_t i = page + 40; i < page + 140; i++)
        bytes[i] ^= 0x5a;
    writeFile(damaged, bytes);

    for (const std::string &path : {cut, damaged}) {
        SCOPED_TRACE(path);
        Pcm ref = decodeAll(path);
        ASSERT_GT(ref.frames(), full.frames() / 3);
        ASSERT_LT(ref.frames(), full.frames()) << "the fixture lost nothing";
        Played run = playToFile(path, topUpsFor(ref.frames(), 4096));
        expectStreamThenSilence(run.written, ref, run.chunkBytes);
    }
    // The damaged stream went on after its hole: well past what comes before the bad page.
    std::string head = scratch + "/head.ogg";
    writeFile(head, whole.substr(0, page));
    EXPECT_GT(decodeAll(damaged).frames(), decodeAll(head).frames() + 22050);
}

// Files that are missing or not Ogg Vorbis: one clear line, and a silent run in which no
// call reaches the device or the decoder.
TEST_F(Music, UnreadableFilesGiveOneLineAndASilentRun)
{
    std::string good = fileBytes(makeStream("good.ogg", 2, 44100, 1.0));
    struct Case { std::string name, bytes; bool exists; };
    std::vector<Case> cases = {
        {"missing.ogg", "", false},
        {"empty.ogg", "", true},
        {"text.ogg", "this is not music\n", true},
        {"headers-cut.ogg", good.substr(0, 300), true},
        {"opus.ogg", oggWithoutVorbis(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch + "/" + c.name;
        if (c.exists) writeFile(path, c.bytes);
        Played run = playToFile(path, 3);
        EXPECT_FALSE(run.deviceAfterInit) << "the device stays open";
        EXPECT_EQ(run.musicAfterInit, 0) << "the music file stays open";
        EXPECT_EQ(run.descriptorsLeft, 0);
        EXPECT_NE(run.said.find(path), std::string::npos) << run.said;
        EXPECT_NE(run.said.find("without sound"), std::string::npos) << run.said;
        EXPECT_EQ(std::count(run.said.begin(), run.said.end(), '\n'), 1) << run.said;
        EXPECT_EQ(run.written.size(), 0u) << "the device got samples";
    }
}

// A device that refuses the stream's layout: the message once, then a silent run.
TEST_F(Music, RefusedLayoutGivesOneLineAndASilentRun)
{
    std::string path = makeStream("mono.ogg", 1, 44100, 0.5);
    Played run = playToFile(path, 3, "buffer_frames 4096 channels 2");
    EXPECT_EQ(run.said.rfind("software setting error:", 0), 0u) << run.said;
    EXPECT_EQ(std::count(run.said.begin(), run.said.end(), '\n'), 1) << run.said;
    EXPECT_FALSE(run.deviceAfterInit) << "the device stays open";
    EXPECT_EQ(run.musicAfterInit, 0) << "the music file stays open";
    EXPECT_EQ(run.descriptorsLeft, 0);
    EXPECT_EQ(run.written.size(), 0u);
}

// No device at all: the message, then nothing else happens and nothing breaks: the music
// file is never opened, and releasing twice is harmless.
TEST_F(Music, NoDeviceMeansASilentRun)
{
    std::string path = makeStream("nodevice.ogg", 2, 44100, 0.5);
    useAlsa("pcm.!default { type hw card 31 device 0 }\n");
    testing::internal::CaptureStdout();
    int before = openDescriptors();
    InitMusic(path.c_str());
    int music = openDescriptors(std::filesystem::weakly_canonical(path).string());
    int afterInit = openDescriptors() - before;
    for (int i = 0; i < 3; i++) SyncPlay();
    FreeMusic();
    FreeMusic();
    int afterFree = openDescriptors() - before;
    fflush(stdout);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.rfind("snd_pcm_open error ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(music, 0) << "the music file was opened without a device";
    EXPECT_EQ(afterInit, 0);
    EXPECT_EQ(afterFree, 0);
}

// Releasing a player that holds nothing (never opened, or released already) prints
// nothing and closes nothing: no descriptor of the process is touched.
TEST_F(Music, FreeWithoutInitIsSafe)
{
    FILE *other = tmpfile();
    ASSERT_NE(other, nullptr);
    int before = openDescriptors();
    std::string said = captureStdout([] {
        FreeMusic();
        SyncPlay();
        FreeMusic();
    });
    EXPECT_EQ(said, "");
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_NE(fcntl(fileno(other), F_GETFD), -1) << "a descriptor of the process was closed";
    fclose(other);
}

// The soundtrack the build wrote, decoded whole with libvorbisfile as the player decodes it:
// 44.1 kHz stereo, at least the timeline's 330 s, and not one hole (a hole is sound lost).
// The test command's run of the real program plays only its first 40 s or so.
TEST(Soundtrack, DecodesWholeWithoutAHole)
{
    FILE *file = fopen("data/mantra.ogg", "r");
    ASSERT_NE(file, nullptr) << "data/mantra.ogg: " << strerror(errno);
    OggVorbis_File vf;
    ASSERT_EQ(ov_open(file, &vf, nullptr, 0), 0) << "data/mantra.ogg is not an Ogg Vorbis stream";
    EXPECT_EQ(ov_info(&vf, -1)->rate, 44100);
    EXPECT_EQ(ov_info(&vf, -1)->channels, 2);
    char buffer[16384];
    long bytes = 0, holes = 0, error = 0;
    for (;;) {
        int link = 0;
        long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &link);
        if (n > 0)
            bytes += n;
        else if (n == OV_HOLE)
            holes++;
        else {
            error = n;
            break;
        }
    }
    ov_clear(&vf);
    EXPECT_EQ(error, 0) << "decoding stopped: " << vorbisErrorText((int)error);
    EXPECT_EQ(holes, 0);
    double seconds = bytes / 4.0 / 44100;
    EXPECT_GE(seconds, EMBRYO_END_TIME) << "the soundtrack ends before the timeline does";
}

}  // namespace
