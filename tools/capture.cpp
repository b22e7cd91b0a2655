// capture.cpp - vandrel-capture: renders the demo at chosen demo times through the real director,
// scenes and renderer, on a headless GL 4.1 context (EGL pbuffer), and writes each frame as PNG.
// Run it from the run folder (it reads data/ and shaders/ as the demo does):
//
//   vandrel-capture --size 1280x720 --at 3,10,18,26 --out shots/
//   vandrel-capture --from 0 --to 30 --fps 30 --out frames/      (numbered frames for a video)
//   vandrel-capture --size 640x360 --supersample 2 --at 10 --out docs/gallery/   (antialiased)
//   vandrel-capture --video vandrel.mp4 [--size 1920x1080] [--fps 60] [--from A --to B]
//                                          (one video file with the soundtrack, through ffmpeg)
//
// Rendering a time is deterministic. Where a scene carries state from frame to frame (the
// greetings scene, 120 to 195 s), the frame is reached by replaying the frames before it from
// the start of that window on a fixed grid (--replay-rate; by default the frame rate of a
// sequence or video, which the grid then runs through, else 60 per second); times there are
// taken on that grid, and all requested times are rendered in ascending order.
//
// A video's frame n shows from A + n/fps to A + (n+1)/fps, and is sampled in its middle,
// as a viewer's frame would be: never exactly on a cut, where the timeline's windows, open at
// both ends, leave no scene to draw (60, 120, 197, 255 and 285 s would each flash black),
// and within half a frame of the sound that plays with it.
#include "capture_clock.h"   // setCaptureTime, setCaptureFallbackLogo
#include "offscreen.h"       // headless context, read-back, PNG writing
#include "video.h"           // frames piped to ffmpeg with the soundtrack
#include "vandrel.h"         // InitVandrel, PlayVandrel, FreeVandrel, selectScene, render
#include "gl.h"              // scissor for the replay frames
#include "renderer.h"        // MAX_PICTURE_SIDE
#include "matrix.h"          // perspectiveMatrix: the projection as the director built it
#include "timeline.h"        // FIELD_OF_VIEW, PICTURE_ASPECT, NEAR_PLANE, FAR_PLANE
#include "allocator.h"       // keepFreedMemory
#include "monoclock.h"       // monotonicSeconds: the export's rate
#include "runfolder.h"       // enterRunFolder, startedFrom: paths of the demo and of the user
#include <sys/stat.h>        // mkdir
#include <signal.h>          // sigaction: an interrupted export still finishes its file
#include <unistd.h>          // isatty: progress in place on a terminal
#include <algorithm>         // std::sort, std::unique
#include <cerrno>            // EEXIST, ENOTDIR
#include <cstdarg>           // va_list: the one-line refusals
#include <cmath>             // floor, isfinite
#include <cstdio>            // printf, snprintf
#include <cstdlib>           // strtod, strtol
#include <cstring>           // strcmp, strerror
#include <string>            // paths
#include <vector>            // the list of times

// The soundtrack: the video's sound, and the show's length.
static const char *const soundtrack = "data/mantra.ogg";

// Windows of demo time in which a scene keeps state between frames (the greetings scene's
// positions); open at both ends like the director's schedule.
struct StatefulWindow { double from, to; };
static const StatefulWindow statefulWindows[] = {{120.0, 195.0}};

struct Options {
    int width = 1280, height = 720;
    std::vector<double> times;       // --at
    double from = 0, to = -1, fps = 0;
    std::string out = "shots";       // --out, without a trailing slash
    std::string video;               // --video FILE: one video file instead of images
    bool sizeGiven = false, outGiven = false;
    double replayRate = 0;           // --replay-rate; without it the frame rate, or 60 for --at
    bool replayGiven = false;
    int supersample = 1;             // render N times larger and average down
    bool glutOverlay = false;
};

static void usage()
{
    puts("usage: vandrel-capture [--size WxH] (--at T1,T2,... | --from A --to B --fps N) [--out DIR]\n"
         "                       [--replay-rate N] [--supersample N] [--glut-overlay]\n"
         "       vandrel-capture --video FILE.mp4 [--size WxH] [--fps N] [--from A] [--to B] ...\n"
         "  Renders the demo at the given demo times (seconds, 0 to the soundtrack's end) into DIR\n"
         "  (default shots/; missing folders are made). --size: each side 16 to 8192 (default\n"
         "  1280x720). --fps: 1 to 240. --replay-rate: 1 to 1000. --supersample N renders N times\n"
         "  the size and averages it down (1 to 4). --glut-overlay shows the GLUT build's signature\n"
         "  where no logo is due.\n"
         "  --video encodes the frames from A (default 0) to B (default the soundtrack's end) with\n"
         "  the soundtrack of the same span into one file through ffmpeg (default 1920x1080, 60 fps;\n"
         "  the name ends in .mp4, .m4v, .mov or .mkv, the container).");
}

// A whole argument as a finite number, or false.
static bool number(const char *text, double &value)
{
    char *end = nullptr;
    value = strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

// Every refusal is one line naming the option; false after printing it.
static bool refuse(const char *format, ...) __attribute__((format(printf, 1, 2)));
static bool refuse(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("vandrel-capture: ", stdout);
    vprintf(format, args);
    putchar('\n');
    va_end(args);
    return false;
}

// A demo time for `option`: a number from 0 on (the upper end, the soundtrack's, is checked
// once the run folder is known).
static bool demoTime(const char *option, const char *text, double &value)
{
    if (!number(text, value) || value < 0)
        return refuse("%s takes demo times in seconds from 0 to the soundtrack's end, not \"%s\"", option, text);
    return true;
}

// A rate for `option` from 1 to `most`.
static bool rate(const char *option, const char *text, double most, double &value)
{
    if (!number(text, value) || value < 1 || value > most)
        return refuse("%s takes 1 to %g frames a second, not \"%s\"", option, most, text);
    return true;
}

// The command line into `o`; false after one line saying what is wrong. Sets *help for --help.
static bool parse(int argc, char **argv, Options &o, bool *help)
{
    bool fromGiven = false;
    *help = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            *help = true;
            return true;
        }
        if (!strcmp(arg, "--glut-overlay")) {
            o.glutOverlay = true;
            continue;
        }
        bool known = false;
        for (const char *option : {"--size", "--at", "--from", "--to", "--fps", "--replay-rate", "--supersample",
                                   "--video", "--out"})
            known |= !strcmp(arg, option);
        if (!known)
            return refuse("unknown option %s", arg);
        if (!next)
            return refuse("%s needs a value", arg);
        i++;
        if (!strcmp(arg, "--size")) {
            int w = 0, h = 0;
            char tail = 0;
            if (sscanf(next, "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > MAX_PICTURE_SIDE ||
                h > MAX_PICTURE_SIDE)
                return refuse("--size takes WxH, each side 16 to %d, not \"%s\"", MAX_PICTURE_SIDE, next);
            o.width = w;
            o.height = h;
            o.sizeGiven = true;
        } else if (!strcmp(arg, "--at")) {
            std::string list = next;
            size_t start = 0;
            while (start <= list.size()) {
                size_t comma = list.find(',', start);
                std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                double t;
                if (!demoTime("--at", item.c_str(), t))
                    return false;
                o.times.push_back(t);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else if (!strcmp(arg, "--from")) {
            if (!demoTime(arg, next, o.from))
                return false;
            fromGiven = true;
        } else if (!strcmp(arg, "--to")) {
            if (!demoTime(arg, next, o.to))
                return false;
        } else if (!strcmp(arg, "--fps")) {
            if (!rate(arg, next, 240, o.fps))
                return false;
        } else if (!strcmp(arg, "--replay-rate")) {
            if (!rate(arg, next, 1000, o.replayRate))
                return false;
            o.replayGiven = true;
        } else if (!strcmp(arg, "--supersample")) {
            double v;
            if (!number(next, v) || v != std::floor(v) || v < 1 || v > 4)
                return refuse("--supersample takes 1, 2, 3 or 4, not \"%s\"", next);
            o.supersample = (int)v;
        } else if (!strcmp(arg, "--video")) {
            o.video = next;
            if (!videoContainerKnown(o.video))
                return refuse("--video takes a file name ending in .mp4, .m4v, .mov or .mkv (the container), not \"%s\"",
                              next);
        } else {
            o.outGiven = true;
            o.out = next;
            while (o.out.size() > 1 && o.out.back() == '/')
                o.out.pop_back();
        }
    }
    if (!o.video.empty()) {
        // One file of frames at a steady rate; the span is checked against the soundtrack later.
        if (!o.times.empty() || o.outGiven)
            return refuse("--video takes --from/--to/--fps, not --at or --out");
        if (!o.sizeGiven) {
            o.width = 1920;
            o.height = 1080;
        }
        if (o.fps == 0)
            o.fps = 60;
        if (o.width % 2 || o.height % 2)
            return refuse("--video needs an even width and height (--size), not %dx%d", o.width, o.height);
        if (o.to >= 0 && o.to <= o.from)
            return refuse("--from %g must lie before --to %g", o.from, o.to);
    } else if (!o.times.empty()) {
        if (o.fps > 0 || fromGiven || o.to >= 0)
            return refuse("--at takes no --from, --to or --fps: give either --at T1,T2,... or --from A --to B --fps N");
    } else {
        if (o.fps == 0 || o.to < 0)
            return refuse("give either --at T1,T2,... or --from A --to B --fps N (%s missing)",
                          o.fps == 0 && o.to < 0 ? "--to and --fps" : o.fps == 0 ? "--fps" : "--to");
        if (o.to < o.from)
            return refuse("--from %g must not lie after --to %g", o.from, o.to);
    }
    if ((long)o.width * o.supersample > MAX_PICTURE_SIDE || (long)o.height * o.supersample > MAX_PICTURE_SIDE)
        return refuse("--supersample %d times --size %dx%d passes %d on a side", o.supersample, o.width, o.height,
                      MAX_PICTURE_SIDE);
    return true;
}

// The times asked for against the soundtrack's end, which is the show's; false after one line.
static bool withinShow(const Options &o, double length)
{
    for (double t : o.times)
        if (t > length)
            return refuse("--at %g lies past the soundtrack's end (%.3f s)", t, length);
    if (o.from > length || (!o.video.empty() && o.from >= length))
        return refuse("--from %g lies past the soundtrack's end (%.3f s)", o.from, length);
    if (o.to > length)
        return refuse("--to %g lies past the soundtrack's end (%.3f s)", o.to, length);
    return true;
}

// mkdir -p; false after a line with the reason.
static bool makeDirectory(const std::string &path)
{
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/')
            continue;
        std::string part = path.substr(0, i);
        struct stat st;
        if (mkdir(part.c_str(), 0755) != 0 && !(errno == EEXIST && stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
            printf("vandrel-capture: cannot create the folder %s (%s)\n", part.c_str(),
                   strerror(errno == EEXIST ? ENOTDIR : errno));
            return false;
        }
    }
    return true;
}

// Index on the replay grid of the last frame drawn inside a stateful window, and that window.
static long replayedIndex = 0;
static const StatefulWindow *replayedWindow = nullptr;
// An instant the replay grid runs through: a window's start, or the first frame of a
// sequence or video whose rate the grid follows, so that its frames fall on the grid.
static double gridAnchor = -1;

// Where a window's replay grid sits between whole steps of 1/rate from its start, in [0, 1).
static double gridPhase(const StatefulWindow &w, double rate)
{
    if (gridAnchor < 0)
        return 0;
    double phase = (gridAnchor - w.from) * rate;
    phase -= std::floor(phase + 1e-6);
    return phase < 1e-6 ? 0 : phase;
}

// Draws a frame whose only purpose is to carry the scenes' state forward: the scenes run, but
// a one-pixel scissor spares the rasteriser, and the post-process pass is skipped.
static void replayFrame(double time)
{
    setCaptureTime(time);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    renderFirstStage(render);
    selectScene(time);
    glDisable(GL_SCISSOR_TEST);
}

// The instant that is rendered for a requested time: the time itself, or inside a stateful
// window the grid instant at it or just before it (the first one, for a time before that),
// with every grid frame before it replayed (counted in *replayed; -1 outside the stateful
// windows). Grid instant j of a window lies at its start + (j + phase) / rate.
static double reach(double t, double rate, long *replayed)
{
    *replayed = -1;
    for (const StatefulWindow &w : statefulWindows) {
        if (!(t > w.from && t < w.to))
            continue;
        double phase = gridPhase(w, rate);
        long first = phase > 0 ? 0 : 1;   // the first grid instant inside the open window
        auto at = [&](long j) { return w.from + (j + phase) / rate; };
        long target = std::max(first, (long)std::floor((t - w.from) * rate - phase + 1e-6));
        while (target > first && at(target) >= w.to)   // stay inside the open window
            target--;
        long k = replayedWindow == &w ? replayedIndex + 1 : first;
        *replayed = 0;
        for (; k < target; k++, ++*replayed)
            replayFrame(at(k));
        replayedWindow = &w;
        replayedIndex = target;
        return at(target);
    }
    return t;
}

// The last instant rendered inside a stateful window and its pixels: a second request that
// lands on the same grid instant gets the same frame (drawing it again would carry the
// scenes' state one frame further).
static double lastInstant = -1;
static std::vector<uint8_t> lastRendered;

// Renders the instant for `t` (see reach) as RGBA rows, top row first, averaged down from the
// supersampled size; the rendered instant and the replayed frames come back through the pointers.
static std::vector<uint8_t> renderInstant(double t, const Options &o, double *instant, long *replayed)
{
    // The ant scene widens the shared projection during its zoom and a played demo narrows it
    // again before the scene ends; a capture that jumps past that moment starts from the
    // projection that the director built, so every frame is the same whatever came before.
    perspectiveMatrix(pmatrix, FIELD_OF_VIEW, PICTURE_ASPECT, NEAR_PLANE, FAR_PLANE);
    *instant = reach(t, o.replayRate, replayed);
    int n = o.supersample;
    if (*replayed < 0 || *instant != lastInstant) {
        setCaptureTime(*instant);
        PlayVandrel();
        lastRendered = offscreenReadPixels(o.width * n, o.height * n);
        lastInstant = *replayed < 0 ? -1 : *instant;
    }
    const std::vector<uint8_t> &rendered = lastRendered;
    std::vector<uint8_t> pixels;
    if (n == 1) {
        pixels = rendered;   // nothing to average: a copy, not a pass over every channel
    } else {
        pixels.resize((size_t)o.width * o.height * 4);
        for (int y = 0; y < o.height; y++)
            for (int x = 0; x < o.width; x++)
                for (int c = 0; c < 3; c++) {
                    int sum = 0;
                    for (int j = 0; j < n; j++)
                        for (int i = 0; i < n; i++)
                            sum += rendered[(((size_t)y * n + j) * o.width * n + (size_t)x * n + i) * 4 + c];
                    pixels[((size_t)y * o.width + x) * 4 + c] = (uint8_t)((sum + n * n / 2) / (n * n));
                }
    }
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;                              // the letterbox bars are cleared transparent
    return pixels;
}

// Renders the instant for `t` and writes it to `path`; false if the file cannot be written.
static bool capture(double t, const Options &o, const std::string &path)
{
    long replayed;
    double instant;
    std::vector<uint8_t> pixels = renderInstant(t, o, &instant, &replayed);
    if (!offscreenWritePNG(path.c_str(), pixels, o.width, o.height))
        return false;
    if (replayed >= 0)
        printf("%s  %.3f s (on the replay grid at %.4f s after %ld replayed frames)\n", path.c_str(), t, instant, replayed);
    else
        printf("%s  %.3f s\n", path.c_str(), t);
    return true;
}

// The signal that asked the export to stop, 0 while none has.
static volatile sig_atomic_t stopSignal = 0;

// Ctrl+C or a kill: the export stops after the frame under way and finishes its file.
static void stopExport(int signo)
{
    stopSignal = signo;
}

// Frames done, the rendering rate and the time left: in place on a terminal, otherwise a line
// every ten seconds and at the end.
static void progress(long done, long total, double started, bool last)
{
    static double shown = 0;
    static bool terminal = isatty(1);
    double now = monotonicSeconds();
    if (!last && now - shown < (terminal ? 0.25 : 10.0))
        return;
    shown = now;
    double rate = done / std::max(now - started, 1e-3);
    double left = rate > 0 ? (total - done) / rate : 0;
    printf("%svandrel-capture: frame %ld of %ld (%.0f %%), %.2f frames/s, %.0f s left%s",
           terminal ? "\r" : "", done, total, 100.0 * done / total, rate, left,
           terminal && !last ? "   " : "\n");
    fflush(stdout);
}

// Renders the span into one video file with the soundtrack through ffmpeg; the exit status.
static int exportVideo(Options &o, double length)
{
    if (o.to < 0)
        o.to = length;
    long total = std::max(1L, std::lround((o.to - o.from) * o.fps));
    double seconds = total / o.fps;

    // From here to the end every way out that a user has (Ctrl+C, a kill, a closed terminal)
    // finishes or removes what ffmpeg writes: the handlers come before ffmpeg starts.
    struct sigaction action = {};
    action.sa_handler = stopExport;   // no SA_RESTART: a wait for the pipe ends at once
    sigemptyset(&action.sa_mask);
    for (int signo : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signo, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);          // ffmpeg gone: a failed write, not a dead tool
    signal(SIGCHLD, SIG_DFL);          // inherited as ignored, ffmpeg's end could not be waited for

    size_t slash = o.video.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectory(o.video.substr(0, slash)))
        return 1;
    VideoExport v;
    if (!videoOpen(v, o.video.c_str(), o.width, o.height, o.fps, o.from, seconds, soundtrack))
        return 1;
    bool drawing = offscreenCreate(o.width * o.supersample, o.height * o.supersample);
    if (drawing) {
        setCaptureFallbackLogo(o.glutOverlay);
        InitVandrel(o.width * o.supersample, o.height * o.supersample);
        printf("vandrel-capture: %s: %ld frames of %dx%d at %g frames/s, %.3f to %.3f s, with the soundtrack\n",
               o.video.c_str(), total, o.width, o.height, o.fps, o.from, o.from + seconds);
    }
    std::vector<uint8_t> rgb((size_t)o.width * o.height * 3);
    double started = monotonicSeconds();
    bool piped = true;
    long done = 0;
    for (; drawing && done < total && !stopSignal && piped; done++) {
        long replayed;
        double instant;
        std::vector<uint8_t> rgba = renderInstant(o.from + (done + 0.5) / o.fps, o, &instant, &replayed);
        for (size_t i = 0, n = (size_t)o.width * o.height; i < n; i++)
            for (int c = 0; c < 3; c++)
                rgb[i * 3 + c] = rgba[i * 4 + c];
        piped = videoWriteFrame(v, rgb.data());
        if (piped)
            progress(done + 1, total, started, false);
    }
    if (!piped)
        done--;   // the last frame did not reach ffmpeg
    if (drawing)
        progress(done, total, started, true);
    int ffmpeg = videoClose(v);
    bool written = ffmpeg == 0 && videoWritten(v);
    bool usable = written && done > 0;
    int status = 1;
    if (!videoFinish(v, usable)) {
        status = 1;
    } else if (!usable) {
        // Nothing usable: the unfinished file is gone, and a file that had the name keeps it.
        if (!drawing)
            printf("vandrel-capture: no picture to encode; nothing was written to %s\n", o.video.c_str());
        else if (done == 0 && stopSignal)
            printf("vandrel-capture: interrupted before the first frame; nothing was written to %s\n", o.video.c_str());
        else if (ffmpeg == VIDEO_UNSEEN)
            printf("vandrel-capture: ffmpeg's end could not be waited for; nothing was written to %s\n",
                   o.video.c_str());
        else if (ffmpeg < 0)
            printf("vandrel-capture: ffmpeg was killed; nothing was written to %s\n", o.video.c_str());
        else if (ffmpeg == 0)
            printf("vandrel-capture: ffmpeg ended without writing the video; nothing was written to %s\n",
                   o.video.c_str());
        else
            printf("vandrel-capture: ffmpeg failed (exit status %d); nothing was written to %s\n", ffmpeg,
                   o.video.c_str());
        status = stopSignal ? 128 + (int)stopSignal : 1;
    } else if (done < total) {
        printf("vandrel-capture: interrupted after %ld of %ld frames: %s is a playable video of "
               "%.3f to %.3f s only, picture and sound\n",
               done, total, o.video.c_str(), o.from, o.from + done / o.fps);
        status = 128 + (stopSignal ? (int)stopSignal : SIGPIPE);
    } else {
        printf("vandrel-capture: wrote %s\n", o.video.c_str());
        status = 0;
    }
    if (drawing) {
        FreeVandrel();
        offscreenDestroy();
    }
    return status;
}

int main(int argc, char **argv)
{
    Options o;
    bool help = false;
    if (!parse(argc, argv, o, &help)) {
        puts("Try vandrel-capture --help.");
        return 2;
    }
    if (help) {
        usage();
        return 0;
    }
    keepFreedMemory();
    enterRunFolder();
    o.out = startedFrom(o.out);
    if (!o.video.empty())
        o.video = startedFrom(o.video);

    // The show ends with its soundtrack: every time asked for lies before its end. A video
    // needs it (and ffmpeg) before the first frame; images without it are left to the loaders,
    // which say what is missing.
    double length = soundtrackSeconds(soundtrack);
    if (!o.video.empty()) {
        if (!findOnPath("ffmpeg")) {
            puts("vandrel-capture: ffmpeg not found on PATH: the video export needs it (Debian package "
                 "\"ffmpeg\", see scripts/install-deps)");
            return 1;
        }
        if (length < 0) {
            printf("vandrel-capture: [%s] cannot be read as Ogg Vorbis: run from the run folder\n", soundtrack);
            return 1;
        }
    }
    if (length >= 0 && !withinShow(o, length)) {
        puts("Try vandrel-capture --help.");
        return 2;
    }

    // The tunnel is replayed at the frame rate of a sequence or video, through its frames
    // (a video's in their middle), unless a rate is asked for; captures at given times use 60.
    if (!o.replayGiven) {
        o.replayRate = o.fps > 0 ? o.fps : 60;
        if (o.fps > 0)
            gridAnchor = o.from + (o.video.empty() ? 0 : 0.5 / o.fps);
    }
    if (!o.video.empty())
        return exportVideo(o, length);
    if (!makeDirectory(o.out))
        return 1;
    if (!offscreenCreate(o.width * o.supersample, o.height * o.supersample))
        return 1;
    setCaptureFallbackLogo(o.glutOverlay);
    InitVandrel(o.width * o.supersample, o.height * o.supersample);

    bool ok = true;
    char name[64];
    if (o.fps > 0) {
        long count = (long)std::floor((o.to - o.from) * o.fps + 1e-6) + 1;
        for (long k = 0; k < count && ok; k++) {
            snprintf(name, sizeof name, "/frame-%06ld.png", k);
            ok = capture(o.from + k / o.fps, o, o.out + name);
        }
    } else {
        std::sort(o.times.begin(), o.times.end());
        o.times.erase(std::unique(o.times.begin(), o.times.end()), o.times.end());
        for (double t : o.times) {
            snprintf(name, sizeof name, "/t%07.3f.png", t);
            if (!(ok = capture(t, o, o.out + name)))
                break;
        }
    }

    FreeVandrel();
    offscreenDestroy();
    return ok ? 0 : 1;
}
