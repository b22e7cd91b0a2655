// music.cpp - benchmark of the soundtrack: how long the generator takes to make it, how fast
// libvorbisfile decodes it (multiples of real time), and the CPU time SyncPlay spends per
// frame of the demo's loop. Run from anywhere; prints figures.
//   bench_music            all three; SyncPlay on PulseAudio needs a server (scripts/with-services)
#include "bx_music.h"     // InitMusic, SyncPlay, FreeMusic
#include "bench_args.h"   // benchUsage: --help

#include <sys/resource.h> // wait4's resource usage
#include <sys/stat.h>     // mkdir
#include <sys/wait.h>     // wait4
#include <spawn.h>        // posix_spawn of the generator
#include <time.h>         // clock_gettime
#include <unistd.h>       // usleep, chdir

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

static double seconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Runs the generator in a scratch folder; wall and CPU seconds.
static void generation()
{
    char dir[] = "/tmp/vandrel-bench-music-XXXXXX";
    if (!mkdtemp(dir)) return;
    std::string data = std::string(dir) + "/data";
    mkdir(data.c_str(), 0755);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    std::string command = std::string("cd ") + dir + " && exec " GEN_MUSIC;
    const char *argv[] = {"sh", "-c", command.c_str(), nullptr};
    double begin = seconds(CLOCK_MONOTONIC);
    pid_t pid;
    if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, (char **)argv, environ) != 0) return;
    int status;
    rusage usage;
    wait4(pid, &status, 0, &usage);
    double wall = seconds(CLOCK_MONOTONIC) - begin;
    double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    printf("track generation:   %.2f s wall, %.2f s CPU (render and encode on two threads)\n", wall, cpu);
    std::string remove = std::string("rm -rf ") + dir;
    (void)!system(remove.c_str());
}

// Decodes the whole track as the player does, in chunks of one device period.
static void decoding(const std::string &path)
{
    FILE *file = fopen(path.c_str(), "r");
    OggVorbis_File vf;
    if (!file || ov_open(file, &vf, nullptr, 0) < 0) {
        printf("decoder: cannot open %s\n", path.c_str());
        if (file) fclose(file);
        return;
    }
    vorbis_info *info = ov_info(&vf, -1);
    double length = ov_time_total(&vf, -1);
    char chunk[4096];
    long total = 0;
    double begin = seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (;;) {
        int link;
        long n = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, &link);
        if (n == OV_HOLE) continue;
        if (n <= 0) break;
        total += n;
    }
    double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - begin;
    printf("decoder:            %.1f s of %d ch %ld Hz in %.2f s CPU = %.0f x real time (%ld bytes)\n",
           length, info->channels, info->rate, cpu, length / cpu, total);
    ov_clear(&vf);
}

// Runs the frame loop's music part at 60 frames a second for `duration` seconds and reports
// the CPU time of each SyncPlay.
static void frameLoop(const char *label, const std::string &path, double duration)
{
    InitMusic(path.c_str());
    if (!bx_audio) {
        printf("%s: no device\n", label);
        return;
    }
    snd_pcm_uframes_t buffer = 0, period = 0;
    snd_pcm_get_params(bx_audio, &buffer, &period);
    std::vector<double> costs;
    double first = 0;
    double end = seconds(CLOCK_MONOTONIC) + duration;
    while (seconds(CLOCK_MONOTONIC) < end) {
        double before = seconds(CLOCK_THREAD_CPUTIME_ID);
        SyncPlay();
        double cost = seconds(CLOCK_THREAD_CPUTIME_ID) - before;
        if (first == 0) first = cost;
        else costs.push_back(cost);
        usleep(16667);
    }
    FreeMusic();
    std::sort(costs.begin(), costs.end());
    auto at = [&](double q) { return costs.empty() ? 0.0 : costs[(size_t)(q * (costs.size() - 1))] * 1e6; };
    printf("%s: buffer %lu frames, chunk %lu; first top-up %.2f ms; then per frame median %.1f us, "
           "95%% %.1f us, max %.1f us (%zu frames)\n",
           label, buffer, bx_frames, first * 1e3, at(0.5), at(0.95), at(1.0), costs.size());
}

int main(int argc, char **argv)
{
    if (int status = benchUsage(argc, argv, "usage: bench_music   (no arguments; from anywhere, under "
                                            "scripts/with-services for the PulseAudio figures)", false);
        status >= 0)
        return status;
    std::string track = VANDREL_RUN_DIR "/data/mantra.ogg";
    generation();
    decoding(track);
    if (getenv("PULSE_SERVER")) {
        setenv("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" VANDREL_SOURCE_DIR "/tests/alsa-pulse.conf", 1);
        frameLoop("SyncPlay, PulseAudio", track, 5.0);
    } else {
        printf("SyncPlay, PulseAudio: no server (run under scripts/with-services)\n");
    }
#ifdef VANDREL_TESTDEV
    // An instant device with a 4096-frame buffer: every frame writes a whole buffer, the
    // most a top-up can cost.
    char conf[] = "/tmp/vandrel-bench-alsa-XXXXXX";
    int fd = mkstemp(conf);
    if (fd >= 0) {
        std::string text = "pcm_type.vandrel_test { lib \"" VANDREL_TESTDEV "\" }\n"
                           "pcm.!default { type vandrel_test buffer_frames 4096 }\n";
        (void)!write(fd, text.data(), text.size());
        close(fd);
        setenv("ALSA_CONFIG_PATH", conf, 1);
        snd_config_update_free_global();
        frameLoop("SyncPlay, instant 4096-frame device", track, 2.0);
        unlink(conf);
    }
#endif
    return 0;
}
