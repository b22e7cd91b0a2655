// test_video.cpp - the capture tool's video export end to end, through the real ffmpeg: two
// seconds from 118 s make one H.264 and one AAC stream of two seconds whose first picture is
// the demo at 118 s and whose first samples are the soundtrack's at 118 s; no frame of an
// export across every cut is black; a signal mid-export leaves a shorter file that still plays
// under the asked name, and says so; an ffmpeg that fails or writes nothing leaves a file that
// had the video's name as it was; a relative path from another folder is written there;
// without ffmpeg on PATH the tool says what is missing and fails.
#include "director_helpers.h"   // readPicture, makeTempDir, commandOutput
#include "video.h"              // videoClose: a failed wait
#include <vorbis/vorbisfile.h>  // the soundtrack decoded independently of ffmpeg
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>             // chmod: the stand-in ffmpeg
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

extern char **environ;

// A running capture tool with its standard output (and error) on a pipe.
struct Tool {
    pid_t pid = -1;
    int out = -1;
    std::string text;

    // Starts the tool in `folder` (the run folder by default) with `args`; PATH replaced when
    // `path` is given; with SIGCHLD ignored, as some launchers leave it, when `childIgnored`.
    bool start(const std::vector<std::string> &args, const char *path = nullptr,
               const std::string &folder = VANDREL_RUN_DIR, bool childIgnored = false)
    {
        std::vector<std::string> all = {CAPTURE_TOOL};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char **e = environ; *e; e++)
            if (!path || strncmp(*e, "PATH=", 5) != 0)
                env.push_back(*e);
        if (path)
            env.push_back(std::string("PATH=") + path);
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(&e[0]);
        envp.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // An ignored signal stays ignored across exec; ours goes back at once, so the tool's
        // end is still ours to wait for.
        if (childIgnored)
            signal(SIGCHLD, SIG_IGN);
        int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        if (childIgnored)
            signal(SIGCHLD, SIG_DFL);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fds[0];
        return rc == 0;
    }
    // Reads output until `needle` shows up or the output ends; true if it showed up.
    bool readUntil(const std::string &needle)
    {
        char block[4096];
        while (text.find(needle) == std::string::npos) {
            ssize_t n = read(out, block, sizeof block);
            if (n <= 0)
                return false;
            text.append(block, (size_t)n);
        }
        return true;
    }
    // Reads the rest of the output and waits: the exit status, -1 for a death by signal.
    int finish()
    {
        readUntil(std::string(1, '\0'));
        close(out);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// ffprobe's view of every stream of a file: one map of key=value per stream.
static std::vector<std::map<std::string, std::string>> probeStreams(const std::string &file)
{
    std::vector<std::map<std::string, std::string>> streams;
    std::istringstream lines(commandOutput("ffprobe -v error -count_frames -show_entries "
                                           "stream=codec_type,codec_name,width,height,duration,nb_read_frames,"
                                           "sample_rate,channels -of compact=p=0 '" + file + "'"));
    std::string line;
    while (std::getline(lines, line)) {
        std::map<std::string, std::string> fields;
        std::istringstream items(line);
        std::string item;
        while (std::getline(items, item, '|'))
            fields[item.substr(0, item.find('='))] = item.substr(item.find('=') + 1);
        streams.push_back(fields);
    }
    return streams;
}

// The first `frames` stereo frames of the soundtrack from `seconds` on, as 16-bit samples.
static std::vector<int16_t> soundtrackAt(double seconds, long frames)
{
    std::vector<int16_t> pcm;
    OggVorbis_File vf;
    std::string path = std::string(VANDREL_RUN_DIR) + "/data/mantra.ogg";
    if (ov_fopen(path.c_str(), &vf) != 0)
        return pcm;
    long rate = ov_info(&vf, -1)->rate;
    ov_pcm_seek(&vf, (ogg_int64_t)std::llround(seconds * rate));
    pcm.resize((size_t)frames * 2);
    size_t got = 0;
    int link;
    while (got < pcm.size()) {
        long n = ov_read(&vf, (char *)(pcm.data() + got), (int)((pcm.size() - got) * 2), 0, 2, 1, &link);
        if (n <= 0)
            break;
        got += (size_t)n / 2;
    }
    pcm.resize(got);
    ov_clear(&vf);
    return pcm;
}

// The lag (in stereo frames, within +-maxLag) at which `b` best matches `a`, and the
// normalised correlation there (left channel).
static std::pair<int, double> bestLag(const std::vector<int16_t> &a, const std::vector<int16_t> &b, int maxLag)
{
    int best = 0;
    double bestCorr = -2;
    long n = (long)std::min(a.size(), b.size()) / 2 - maxLag;
    for (int lag = -maxLag; lag <= maxLag; lag++) {
        double ab = 0, aa = 0, bb = 0;
        for (long i = maxLag; i < n; i++) {
            double x = a[2 * i], y = b[2 * (i + lag)];
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
        double corr = ab / std::sqrt(aa * bb + 1e-9);
        if (corr > bestCorr) {
            bestCorr = corr;
            best = lag;
        }
    }
    return {best, bestCorr};
}


TEST(Video, TwoSecondsFrom118ShowAndSoundTheDemoFrom118)
{
    std::string dir = makeTempDir("video");
    std::string file = dir + "/two seconds.mp4";   // a blank in the name reaches ffmpeg intact
    Tool tool;
    ASSERT_TRUE(tool.start({"--video", file, "--size", "320x180", "--from", "118", "--to", "120"}));
    ASSERT_EQ(tool.finish(), 0) << tool.text;
    EXPECT_NE(tool.text.find("frame 120 of 120 (100 %)"), std::string::npos) << tool.text;
    EXPECT_NE(tool.text.find("frames/s"), std::string::npos) << tool.text;
    EXPECT_NE(tool.text.find("wrote " + file), std::string::npos) << tool.text;

    auto streams = probeStreams(file);
    ASSERT_EQ(streams.size(), 2u) << commandOutput("ffprobe -v error -show_streams '" + file + "'");
    auto &video = streams[0]["codec_type"] == "video" ? streams[0] : streams[1];
    auto &audio = streams[0]["codec_type"] == "audio" ? streams[0] : streams[1];
    EXPECT_EQ(video["codec_type"], "video");
    EXPECT_EQ(audio["codec_type"], "audio");
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], "320");
    EXPECT_EQ(video["height"], "180");
    EXPECT_EQ(video["nb_read_frames"], "120");
    EXPECT_NEAR(std::stod(video["duration"]), 2.0, 1e-3);
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_EQ(audio["sample_rate"], "44100");
    EXPECT_EQ(audio["channels"], "2");
    // The sound ends with the picture, to within one AAC frame (1024 samples, 23.2 ms).
    EXPECT_NEAR(std::stod(audio["duration"]), 2.0, 0.024);

    // The first samples are the soundtrack's at 118 s: decoded by ffmpeg from the file and by
    // libvorbisfile from the track, they line up at lag 0 (AAC changes the waveform a little).
    std::string decoded = commandOutput("ffmpeg -v error -i '" + file + "' -map 0:a -f s16le -ac 2 -ar 44100 -");
    std::vector<int16_t> exported(decoded.size() / 2);
    memcpy(exported.data(), decoded.data(), exported.size() * 2);
    std::vector<int16_t> original = soundtrackAt(118.0, 22050);
    ASSERT_GE(exported.size(), 2u * 22050);
    ASSERT_EQ(original.size(), 2u * 22050);
    auto [lag, corr] = bestLag(original, exported, 2048);
    EXPECT_EQ(lag, 0);
    EXPECT_GT(corr, 0.95);
    // And not merely similar music: half a second later the track does not match.
    auto later = soundtrackAt(118.5, 22050);
    EXPECT_LT(bestLag(later, exported, 64).second, 0.5);

    // The first picture is the demo at 118 s: next to the tool's own frame at 118 s it differs
    // by little more than the encoding, far less than the frame at 119 s does.
    std::string shots = dir + "/shots";
    Tool frames;
    ASSERT_TRUE(frames.start({"--size", "320x180", "--at", "118,119", "--out", shots}));
    ASSERT_EQ(frames.finish(), 0) << frames.text;
    commandOutput("ffmpeg -v error -i '" + file + "' -frames:v 1 '" + dir + "/first.png'");
    Picture first = readPicture(dir + "/first.png"), at118 = readPicture(shots + "/t118.000.png"),
            at119 = readPicture(shots + "/t119.000.png");
    ASSERT_EQ(first.width, 320);
    ASSERT_EQ(at118.width, 320);
    double same = meanDifference(first, at118), other = meanDifference(first, at119);
    EXPECT_LT(same, 4.0);
    EXPECT_LT(same * 3, other);
}

// Ctrl+C, a kill and a closed terminal (SIGHUP) mid-export: each leaves exactly the file asked
// for, a playable video of the frames done with the sound ending with them, says so, and no
// temporary file beside it.
TEST(Video, EachSignalMidExportLeavesExactlyTheAskedFilePlayable)
{
    for (int signo : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signo));
        std::string dir = makeTempDir("video"), file = dir + "/cut.mp4";
        Tool tool;
        ASSERT_TRUE(tool.start({"--video", file, "--size", "160x90", "--from", "118", "--to", "128"}));
        ASSERT_TRUE(tool.readUntil("vandrel-capture: frame 1 of 600")) << tool.text;
        kill(tool.pid, signo);
        EXPECT_EQ(tool.finish(), 128 + signo) << tool.text;
        size_t at = tool.text.find("interrupted after ");
        ASSERT_NE(at, std::string::npos) << tool.text;
        long done = std::atol(tool.text.c_str() + at + 18);
        EXPECT_GE(done, 1);
        EXPECT_LT(done, 600);
        EXPECT_NE(tool.text.find("of 600 frames: " + file + " is a playable video"), std::string::npos) << tool.text;
        EXPECT_EQ(filesEndingIn(dir, ".mp4", true), std::vector<std::string>{"cut.mp4"}) << "a temporary file stayed";

        auto streams = probeStreams(file);
        ASSERT_EQ(streams.size(), 2u);
        for (auto &s : streams) {
            if (s["codec_type"] == "video")
                EXPECT_EQ(std::stol(s["nb_read_frames"]), done);
            else
                EXPECT_LE(std::stod(s["duration"]), done / 60.0 + 0.024);   // the sound ends with it
        }
    }
}

TEST(Video, WithoutFfmpegTheToolSaysSoAndFails)
{
    std::string file = makeTempDir("video") + "/none.mp4";
    Tool tool;
    ASSERT_TRUE(tool.start({"--video", file, "--from", "118", "--to", "120"}, "/nonexistent"));
    EXPECT_EQ(tool.finish(), 1);
    EXPECT_NE(tool.text.find("vandrel-capture: ffmpeg not found on PATH"), std::string::npos) << tool.text;
    EXPECT_NE(access(file.c_str(), F_OK), 0);   // no file that could pass for a video
}

// The export from 59 s to 286 s at one frame a second: frame n shows from 59 + n s on, so
// frames begin exactly at 60, 120, 197, 255 and 285 s, the cuts where no scene draws (the
// timeline's windows are open at both ends). Sampled in their middle, as a viewer sees them,
// none of the 227 frames is black. A frame taken on a cut comes out of the encoder with no
// value above 2; the dimmest lit frame here, the tunnel's first arcs coming out of the dark,
// reaches 64.
TEST(Video, NoFrameOfAnExportAcrossEveryCutIsBlack)
{
    std::string file = makeTempDir("video") + "/cuts.mp4";
    Tool tool;
    ASSERT_TRUE(tool.start({"--video", file, "--size", "64x36", "--fps", "1", "--from", "59", "--to", "286"}));
    ASSERT_EQ(tool.finish(), 0) << tool.text;
    std::string raw = commandOutput("ffmpeg -v error -i '" + file + "' -f rawvideo -pix_fmt rgb24 -");
    const size_t frameBytes = 64 * 36 * 3;
    ASSERT_EQ(raw.size(), 227 * frameBytes);
    int dimmest = 255;
    for (size_t n = 0; n < 227; n++) {
        int brightest = 0;
        for (size_t i = 0; i < frameBytes; i++)
            brightest = std::max(brightest, (int)(uint8_t)raw[n * frameBytes + i]);
        dimmest = std::min(dimmest, brightest);
        EXPECT_GT(brightest, 16) << "frame " << n << " (from " << 59 + n << " s) is black";
    }
    RecordProperty("dimmest_frame_brightest_value", dimmest);
}

// A file the user already had under the video's name, and stand-ins for an ffmpeg that goes
// wrong: one that fails before it opens its output (no H.264 encoder), one that ends well
// without writing anything, and one that fails after writing part of its file while the tool
// was started with SIGCHLD ignored (its end could not be waited for, and read as success).
// Each leaves the user's file as it was, says why in one line naming that file (ffmpeg's own
// words too, with the user's name in place of the temporary one), and leaves no temporary
// file; a finished export replaces it.
TEST(Video, AFailedExportNeverDestroysAFileThatHadTheName)
{
    struct Case { const char *what, *script, *line, *said; bool childIgnored; };
    const Case cases[] = {
        {"no encoder", "echo \"$out: Unknown encoder 'libx264'\" >&2; exit 1", "ffmpeg failed (exit status 1)",
         ": Unknown encoder 'libx264'\n", false},
        {"nothing written", "cat > /dev/null; exit 0", "ffmpeg ended without writing the video", "", false},
        {"SIGCHLD ignored", "cat > /dev/null; echo broken > \"${out#file:}\"; exit 1", "ffmpeg failed (exit status 1)",
         "", true},
    };
    std::string dir = makeTempDir("video"), fake = makeTempDir("fake-ffmpeg");
    const std::string file = dir + "/mine.mp4", mine = "a video the user made, not the tool\n";
    std::ofstream(file) << mine;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(fake + "/ffmpeg") << "#!/bin/sh\nfor out; do :; done\n" << c.script << "\n";
        ASSERT_EQ(chmod((fake + "/ffmpeg").c_str(), 0755), 0);
        Tool failing;
        ASSERT_TRUE(failing.start({"--video", file, "--size", "64x36", "--from", "118", "--to", "118.5"},
                                  (fake + ":/usr/bin:/bin").c_str(), VANDREL_RUN_DIR, c.childIgnored));
        EXPECT_EQ(failing.finish(), 1) << failing.text;
        EXPECT_NE(failing.text.find(std::string(c.line) + "; nothing was written to " + file + "\n"), std::string::npos)
            << failing.text;
        EXPECT_NE(failing.text.find(file + c.said), std::string::npos) << "ffmpeg's words: " << failing.text;
        EXPECT_EQ(failing.text.find(".vandrel-capture-"), std::string::npos) << "the temporary file is named: " << failing.text;
        EXPECT_EQ(fileBytes(file), mine) << "the file that had the name was destroyed";
        EXPECT_EQ(filesEndingIn(dir, ".mp4", true), std::vector<std::string>{"mine.mp4"});
    }
    Tool working;
    ASSERT_TRUE(working.start({"--video", file, "--size", "64x36", "--from", "118", "--to", "118.5"}));
    EXPECT_EQ(working.finish(), 0) << working.text;
    EXPECT_EQ(probeStreams(file).size(), 2u) << "the finished export did not take the name";
    EXPECT_EQ(filesEndingIn(dir, ".mp4", true), std::vector<std::string>{"mine.mp4"});
}

// A relative video path given from another folder lands there, its missing folders made.
TEST(Video, ARelativePathFromAnotherFolderIsWrittenThere)
{
    std::string folder = makeTempDir("video-elsewhere");
    Tool tool;
    ASSERT_TRUE(tool.start({"--video", "clips/new/clip.mp4", "--size", "64x36", "--from", "118", "--to", "118.5"},
                           nullptr, folder));
    ASSERT_EQ(tool.finish(), 0) << tool.text;
    EXPECT_NE(tool.text.find("wrote " + folder + "/clips/new/clip.mp4\n"), std::string::npos) << tool.text;
    EXPECT_EQ(probeStreams(folder + "/clips/new/clip.mp4").size(), 2u);
    EXPECT_EQ(filesEndingIn(folder + "/clips/new", ".mp4", true), std::vector<std::string>{"clip.mp4"});
    EXPECT_NE(access(VANDREL_RUN_DIR "/clips", F_OK), 0) << "written in the run folder";
}

// An ffmpeg whose end cannot be waited for (not the tool's child any more) is no success.
TEST(Video, AWaitThatFailsIsAFailure)
{
    VideoExport v;
    v.pid = getppid();   // a process that is not our child: waitpid fails with ECHILD
    EXPECT_EQ(videoClose(v), VIDEO_UNSEEN);
}
