// pulse_harness.h - what the music test and the real program's test need to hear what a
// PulseAudio null sink played: a recorder of the sink's monitor (parec through a pipe, with a
// silent stream that keeps the sink from rendering far ahead), and the match of a recording
// against the reference decoding of a stream (ogg_fixtures.h).
#pragma once
#include <gtest/gtest.h>
#include "ogg_fixtures.h"        // Pcm: the reference decoding
#include <signal.h>              // kill
#include <fcntl.h>               // open: the own server's output to /dev/null
#include <spawn.h>               // posix_spawnp of parec and pacat
#include <sys/stat.h>            // stat: the own server's socket
#include <sys/wait.h>            // waitpid
#include <time.h>                // clock_gettime
#include <unistd.h>              // pipe, read, usleep
#include <cstdint>
#include <cstdio>
#include <cstdlib>               // std::abs
#include <cstring>               // memcpy
#include <mutex>                 // the recording, shared with its reader thread
#include <string>
#include <thread>                // reads the recorder's pipe while the sound plays
#include <vector>

extern char **environ;

// Seconds on the monotonic clock.
inline double pulseNow()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// A PulseAudio server of the test's own (a null sink "lost" in a runtime folder of its own),
// which a test stops when it likes, as a sound server that dies or an output unplugged.
struct OwnPulseServer {
    pid_t pid = -1;
    std::string socket;     // its native protocol's socket; PULSE_SERVER is "unix:" this

    // Starts it in `runtime` and waits for its socket; false if it never comes.
    bool start(const std::string &runtime)
    {
        socket = runtime + "/native";
        pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "-L", "module-null-sink sink_name=lost", "-L", ("module-native-protocol-unix socket=" + socket).c_str(),
                   (char *)nullptr);
            _exit(127);
        }
        struct stat st;
        for (int i = 0; i < 100 && stat(socket.c_str(), &st) != 0; i++)
            usleep(50000);
        return stat(socket.c_str(), &st) == 0;
    }
    std::string address() const { return "unix:" + socket; }
    // Kills it at once, as a crash would.
    void kill()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~OwnPulseServer() { kill(); }
};

// A null sink of the test's own on the test services' PulseAudio server, so what it records
// is what this test played, whatever other suites play beside it; unloaded when it goes.
struct PrivateSink {
    int module = -1;
    std::string name;

    // Loads "vandrel_TAG_PID" (44.1 kHz stereo 16-bit, as the soundtrack); false if it cannot.
    bool load(const std::string &tag)
    {
        name = "vandrel_" + tag + "_" + std::to_string(getpid());
        std::string command = "pactl load-module module-null-sink sink_name=" + name +
                              " rate=44100 channels=2 format=s16le";
        FILE *p = popen(command.c_str(), "r");
        if (!p)
            return false;
        if (fscanf(p, "%d", &module) != 1)
            module = -1;
        pclose(p);
        return module >= 0;
    }
    void unload()
    {
        if (module >= 0)
            (void)!system(("pactl unload-module " + std::to_string(module)).c_str());
        module = -1;
    }
    ~PrivateSink() { unload(); }
};

// Records a sink's monitor as 44.1 kHz stereo 16-bit while a silent stream with a short
// latency plays into the sink: a stream that arrives then replaces little that the monitor
// has already recorded.
struct SinkRecorder {
    pid_t recorder = -1, silence = -1;
    int pipeFd = -1;
    std::thread reader;
    std::mutex lock;
    std::vector<int16_t> recording;

    // Starts both and waits until the recorder delivers; false if it never does.
    bool start(const std::string &sink)
    {
        const char *quiet[] = {"pacat", "-d", sink.c_str(), "--raw", "--format=s16le", "--rate=44100",
                               "--channels=2", "--latency-msec=10", "/dev/zero", nullptr};
        if (posix_spawnp(&silence, "pacat", nullptr, nullptr, (char **)quiet, environ) != 0)
            return false;
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        std::string device = sink + ".monitor";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const char *argv[] = {"parec", "-d", device.c_str(), "--raw", "--format=s16le", "--rate=44100",
                              "--channels=2", "--latency-msec=20", nullptr};
        int rc = posix_spawnp(&recorder, "parec", &actions, nullptr, (char **)argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        pipeFd = fds[0];
        if (rc != 0) {
            recorder = -1;
            return false;
        }
        reader = std::thread([this] {
            char buffer[16384];
            std::string pending;
            ssize_t n;
            while ((n = read(pipeFd, buffer, sizeof buffer)) > 0) {
                pending.append(buffer, n);
                size_t whole = pending.size() / 2 * 2;
                std::lock_guard<std::mutex> guard(lock);
                size_t at = recording.size();
                recording.resize(at + whole / 2);
                memcpy(&recording[at], pending.data(), whole);
                pending.erase(0, whole);
            }
        });
        // What plays before the recorder delivers is not heard.
        for (double deadline = pulseNow() + 10; frames() == 0 && pulseNow() < deadline;)
            usleep(10000);
        return frames() > 0;
    }
    size_t frames()
    {
        std::lock_guard<std::mutex> guard(lock);
        return recording.size() / 2;
    }
    // A copy of what was recorded so far.
    std::vector<int16_t> samples()
    {
        std::lock_guard<std::mutex> guard(lock);
        return recording;
    }
    void stop()
    {
        for (pid_t *p : {&silence, &recorder}) {
            if (*p <= 0) continue;
            kill(*p, SIGTERM);
            int status;
            waitpid(*p, &status, 0);
            *p = -1;
        }
        if (reader.joinable())
            reader.join();
        if (pipeFd >= 0)
            close(pipeFd);
        pipeFd = -1;
    }
    ~SinkRecorder() { stop(); }
};

// How a stereo recording relates to a stereo stream: its sounds should be the stream's next
// frames. Silence may come between (the monitor can miss what the sink re-rendered), and the
// frames where the recording rejoins the stream may be mixed: those are counted, not failed.
struct Hearing {
    size_t foreign = 0;           // sound frames that are not the stream's next frames
    size_t heard = 0;             // stream frames heard
    size_t streamEnd = 0;         // stream position reached
    size_t endAt = 0;             // recording frame just after the stream's last frame heard
};

inline Hearing listen(const std::vector<int16_t> &rec, const Pcm &ref)
{
    Hearing h;
    size_t frames = rec.size() / 2, n = ref.frames();
    auto same = [&](size_t r, size_t s) {
        return std::abs(rec[2 * r] - ref.samples[2 * s]) <= 1 && std::abs(rec[2 * r + 1] - ref.samples[2 * s + 1]) <= 1;
    };
    size_t pos = 0;
    for (size_t r = 0; r < frames; r++) {
        bool silent = rec[2 * r] == 0 && rec[2 * r + 1] == 0;
        if (pos < n && same(r, pos) && !(silent && pos == 0)) {
            pos++;
            h.heard++;
            h.endAt = r + 1;
            continue;
        }
        if (silent) continue;
        // A sound elsewhere: it must continue the stream further on.
        size_t found = SIZE_MAX;
        for (size_t k = pos; k + 32 <= n && r + 32 <= frames && found == SIZE_MAX; k++) {
            bool match = true;
            for (size_t i = 0; i < 32 && match; i++) match = same(r + i, k + i);
            if (match) found = k;
        }
        if (found == SIZE_MAX) {
            h.foreign++;
            continue;
        }
        pos = found;
        r--;
    }
    h.streamEnd = pos;
    return h;
}
