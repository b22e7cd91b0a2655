// video.cpp - the capture tool's video export: ffmpeg started with an argument vector (no
// shell sees the file names), fed raw RGB frames through a pipe, and waited for.
//
// The sound is cut here, not by ffmpeg: libvorbisfile decodes the span exactly as the demo's
// player does (ffmpeg's own Vorbis decoder places the track 104 samples differently), into
// an unnamed temporary file that ffmpeg reads as raw samples on its descriptor 3.
//
// ffmpeg writes a temporary file in the video's folder (a name starting with a dot, ending
// with the video's own name, so its extension still chooses the container); a rename gives it
// the video's name once ffmpeg has finished it, and a failure removes it: a file the user had
// under that name is never lost to an export that did not happen.
//
// ffmpeg runs in a process group of its own, so Ctrl+C at the terminal (or the hang-up of a
// closed one) reaches only the tool: the tool stops after the frame under way and closes the
// pipe, and ffmpeg finishes a playable file from the frames it got. What ffmpeg says goes to
// a temporary file and is shown at the end with the video's own name in place of the
// temporary one, which a user never needs to know.
#include "video.h"
#include "vorbis_pcm.h"           // readVorbisPCM: the soundtrack decoded as the players decode it
#include <vorbis/vorbisfile.h>   // the soundtrack's length
#include <fcntl.h>               // O_CLOEXEC, O_TMPFILE
#include <signal.h>              // SIGPIPE, SIGINT back to default in ffmpeg
#include <spawn.h>               // posix_spawnp with a process group of its own
#include <sys/stat.h>            // stat: executables on PATH; umask, fchmod
#include <sys/wait.h>            // waitpid
#include <unistd.h>              // pipe2, write, close
#include <cerrno>                // EINTR, ENOENT
#include <cstdio>                // printf, snprintf
#include <cstdlib>               // getenv, mkstemps
#include <algorithm>             // std::min, std::fill
#include <cmath>                 // llround
#include <cstring>               // strerror, strlen
#include <strings.h>             // strcasecmp
#include <initializer_list>      // the endings a name is checked against
#include <vector>                // argument vectors

extern char **environ;

// The temporary file of the export under way, removed at exit if it was never finished (a
// way out that skips videoFinish); a plain array, which no destructor empties before that.
static char pendingPartial[4096];

static void removePendingPartial()
{
    if (pendingPartial[0])
        unlink(pendingPartial);
}

// True when an executable `name` lies on PATH.
bool findOnPath(const char *name)
{
    const char *path = getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string file = (dir.empty() ? "." : dir) + "/" + name;
        struct stat st;
        if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return false;
}

// The length of an Ogg Vorbis file in seconds, or a negative number if it cannot be read.
double soundtrackSeconds(const char *path)
{
    FILE *file = fopen(path, "rb");
    OggVorbis_File vf;
    if (!file)
        return -1;
    if (ov_open(file, &vf, nullptr, 0) < 0) {
        fclose(file);
        return -1;
    }
    double seconds = ov_time_total(&vf, -1);
    ov_clear(&vf);
    return seconds;
}

// Decodes `seconds` of the track from `from` on into an unnamed temporary file as interleaved
// 16-bit little-endian samples, silence past the track's end; its descriptor (at offset 0),
// or -1 with a line on stdout.
static int decodeSpan(const char *path, double from, double seconds, int *rate, int *channels)
{
    FILE *file = fopen(path, "rb");
    OggVorbis_File vf;
    if (!file || ov_open(file, &vf, nullptr, 0) < 0) {
        printf("vandrel-capture: [%s] cannot be read as Ogg Vorbis\n", path);
        if (file)
            fclose(file);
        return -1;
    }
    vorbis_info *info = ov_info(&vf, -1);
    *rate = (int)info->rate;
    *channels = info->channels;
    int fd = open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        printf("vandrel-capture: no temporary file for the sound in /tmp: %s\n", strerror(errno));
        ov_clear(&vf);
        return -1;
    }
    long long first = std::llround(from * *rate);
    long long bytes = std::llround(seconds * *rate) * *channels * 2;
    bool past = ov_pcm_seek(&vf, first) != 0;   // a start past the end: all silence
    std::vector<char> block(65536);
    bool ok = true;
    for (long long written = 0; written < bytes && ok;) {
        long want = (long)std::min<long long>((long long)block.size(), bytes - written);
        int error = 0;
        long n = past ? 0 : readVorbisPCM(&vf, block.data(), want, &error);
        if (n < want) {   // the end of the track (or damage): silence from here
            past = true;
            std::fill(block.begin() + n, block.begin() + want, 0);
        }
        ok = write(fd, block.data(), (size_t)want) == want;
        written += want;
    }
    ov_clear(&vf);
    if (!ok || lseek(fd, 0, SEEK_SET) != 0) {
        printf("vandrel-capture: the sound cannot be written to /tmp: %s\n", strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

// A number as ffmpeg reads it, without the locale's say.
static std::string decimal(double value)
{
    char text[64];
    snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// True when the file name in `path` ends in one of `endings` (any case) after a name of its own.
static bool endsInOneOf(const std::string &path, std::initializer_list<const char *> endings)
{
    for (const char *ext : endings) {
        size_t n = strlen(ext);
        if (path.size() > n && path[path.size() - n - 1] != '/' && strcasecmp(path.c_str() + path.size() - n, ext) == 0)
            return true;
    }
    return false;
}

// True when the path names a file of the MP4 family, whose index can go to the front.
static bool mp4Family(const std::string &path)
{
    return endsInOneOf(path, {".mp4", ".m4v", ".mov"});
}

bool videoContainerKnown(const std::string &path)
{
    return endsInOneOf(path, {".mp4", ".m4v", ".mov", ".mkv"});
}

// Creates the temporary file beside `path` that ffmpeg will write: its name, or empty with a
// line on stdout. Its permissions are those a new file would get.
static std::string createPartial(const std::string &path)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string suffix = "-" + name;
    std::string partial = (slash == std::string::npos ? "" : dir) + ".vandrel-capture-XXXXXX" + suffix;
    int fd = mkstemps(&partial[0], (int)suffix.size());
    if (fd < 0) {
        printf("vandrel-capture: cannot write %s (%s)\n", path.c_str(), strerror(errno));
        return "";
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    static bool registered = false;
    if (!registered)
        atexit(removePendingPartial);
    registered = true;
    snprintf(pendingPartial, sizeof pendingPartial, "%s", partial.c_str());
    return partial;
}

bool videoOpen(VideoExport &v, const char *path, int width, int height, double fps, double from,
               double seconds, const char *soundtrack)
{
    v = VideoExport();
    v.path = path;
    v.frameBytes = (size_t)width * height * 3;
    int rate = 0, channels = 0;
    int sound = decodeSpan(soundtrack, from, seconds, &rate, &channels);
    if (sound < 0)
        return false;
    v.partial = createPartial(v.path);
    if (v.partial.empty()) {
        close(sound);
        return false;
    }
    char size[32];
    snprintf(size, sizeof size, "%dx%d", width, height);
    // "file:" keeps a name that starts with "-" or looks like a URL a plain file. The output
    // ends with the video stream (-shortest) when the frames stop early.
    std::string output = "file:" + v.partial;
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size, "-framerate", decimal(fps), "-i", "pipe:0",
        "-f", "s16le", "-ar", std::to_string(rate), "-ac", std::to_string(channels), "-i", "pipe:3",
        "-map", "0:v:0", "-map", "1:a:0",
        "-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "192k", "-shortest"};
    if (mp4Family(path)) {
        args.push_back("-movflags");
        args.push_back("+faststart");   // playable while it downloads
    }
    args.push_back(output);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        printf("vandrel-capture: no pipe for ffmpeg: %s\n", strerror(errno));
        close(sound);
        videoFinish(v, false);
        return false;
    }
    v.log = open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);   // dup2 clears close-on-exec
    posix_spawn_file_actions_adddup2(&actions, sound, 3);
    if (v.log >= 0)
        posix_spawn_file_actions_adddup2(&actions, v.log, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    int rc = posix_spawnp(&v.pid, "ffmpeg", &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[0]);
    close(sound);   // ffmpeg holds its own; the file goes when it is done
    if (rc != 0) {
        printf("vandrel-capture: ffmpeg cannot be started: %s\n", strerror(rc));
        close(fds[1]);
        v.pid = -1;
        videoFinish(v, false);
        return false;
    }
    v.fd = fds[1];
    return true;
}

bool videoWriteFrame(VideoExport &v, const uint8_t *rgb)
{
    size_t done = 0;
    while (done < v.frameBytes) {
        ssize_t n = write(v.fd, rgb + done, v.frameBytes - done);
        if (n < 0 && errno == EINTR)
            continue;   // a half frame would be a broken last picture
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

// What ffmpeg said, on standard output, each mention of the temporary file by the video's name.
static void showLog(VideoExport &v)
{
    if (v.log < 0)
        return;
    std::string text;
    char block[4096];
    ssize_t n;
    lseek(v.log, 0, SEEK_SET);
    while ((n = read(v.log, block, sizeof block)) > 0 && text.size() < (1 << 20))
        text.append(block, (size_t)n);
    close(v.log);
    v.log = -1;
    for (const std::string &name : {"file:" + v.partial, v.partial})
        for (size_t at = 0; !name.empty() && (at = text.find(name, at)) != std::string::npos; at += v.path.size())
            text.replace(at, name.size(), v.path);
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    fputs(text.c_str(), stdout);
}

int videoClose(VideoExport &v)
{
    if (v.fd >= 0)
        close(v.fd);
    v.fd = -1;
    if (v.pid < 0)
        return -1;
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(v.pid, &status, 0)) < 0 && errno == EINTR)
        ;
    v.pid = -1;
    showLog(v);
    if (waited < 0)
        return VIDEO_UNSEEN;   // whatever ffmpeg did, nobody saw it finish the file
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool videoWritten(const VideoExport &v)
{
    struct stat st;
    return !v.partial.empty() && stat(v.partial.c_str(), &st) == 0 && st.st_size > 0;
}

bool videoFinish(VideoExport &v, bool keep)
{
    if (v.log >= 0)
        close(v.log);
    v.log = -1;
    if (v.partial.empty())
        return true;
    std::string partial = v.partial;
    v.partial.clear();
    pendingPartial[0] = '\0';
    if (!keep) {
        unlink(partial.c_str());
        return true;
    }
    if (rename(partial.c_str(), v.path.c_str()) != 0) {
        printf("vandrel-capture: the finished video cannot take the name %s (%s); nothing was written\n",
               v.path.c_str(), strerror(errno));
        unlink(partial.c_str());
        return false;
    }
    return true;
}
