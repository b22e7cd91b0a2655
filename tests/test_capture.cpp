// test_capture.cpp - the frame-capture tool end to end: the real director, scenes and renderer
// rendering the opening seconds headless. The frames at 3, 10, 18 and 26 s show the maker
// group, title, credits and event logos (the solid inside of every letter comes out in the
// logo's own colour, whatever the scene behind it), 31 s shows none of them, a frame renders
// the same pixels in another run, the GLUT build's signature changes only its corner, the tool
// started elsewhere finds its files and writes where it was told (making the folders it needs),
// and every bad command line is one line naming the option.
#include "director_helpers.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

static const int W = 1280, H = 720;

// Frame pixels that lie inside a logo's letters: every logo texel around the pixel's
// footprint is fully opaque (alpha 0 in the overlay convention).
struct Inside { int x, y; uint8_t rgb[3]; };
static std::vector<Inside> letterInsides(const Picture &logo)
{
    std::vector<Inside> inside;
    double sx = (double)logo.width / W, sy = (double)logo.height / H;
    for (int y = 0; y < H; y += 2)
        for (int x = 0; x < W; x += 2) {
            int cx = (int)((x + 0.5) * sx), cy = (int)((y + 0.5) * sy);
            bool solid = true;
            for (int j = -2; j <= 2 && solid; j++)
                for (int i = -2; i <= 2 && solid; i++) {
                    int lx = std::min(logo.width - 1, std::max(0, cx + i)), ly = std::min(logo.height - 1, std::max(0, cy + j));
                    solid = logo.at(lx, ly)[3] == 0;
                }
            if (solid) {
                const uint8_t *p = logo.at(cx, cy);
                inside.push_back({x, y, {p[0], p[1], p[2]}});
            }
        }
    return inside;
}

// Share of those pixels whose colour in the frame is the logo's own.
static double shareShowing(const Picture &frame, const std::vector<Inside> &inside)
{
    size_t match = 0;
    for (const Inside &i : inside) {
        const uint8_t *p = frame.at(i.x, i.y);
        match += std::abs(p[0] - i.rgb[0]) <= 3 && std::abs(p[1] - i.rgb[1]) <= 3 && std::abs(p[2] - i.rgb[2]) <= 3;
    }
    return inside.empty() ? 0.0 : (double)match / inside.size();
}


TEST(Capture, OpeningFramesShowTheFourLogosInTurn)
{
    std::string out = makeScratchRun("capture");
    std::string log;
    ASSERT_EQ(0, runCapture("--size 1280x720 --at 3,10,18,26,31 --out '" + out + "/shots/'", &log)) << log;

    const char *times[] = {"003.000", "010.000", "018.000", "026.000", "031.000"};
    const char *logos[] = {"brellix", "vandrel", "korrindax", "velgard_2013"};
    std::vector<Picture> frames;
    for (const char *t : times) {
        frames.push_back(readPicture(out + "/shots/t" + t + ".png"));
        ASSERT_EQ(W, frames.back().width) << t;
        ASSERT_EQ(H, frames.back().height) << t;
    }
    for (int k = 0; k < 4; k++) {
        Picture logo = readPicture(std::string(VANDREL_RUN_DIR) + "/data/texture/" + logos[k] + ".png");
        ASSERT_GT(logo.width, 0) << logos[k];
        std::vector<Inside> inside = letterInsides(logo);
        ASSERT_GT(inside.size(), 400u) << logos[k] << " has letters";
        EXPECT_GT(shareShowing(frames[k], inside), 0.97) << logos[k] << " at " << times[k];
        EXPECT_LT(shareShowing(frames[4], inside), 0.5) << logos[k] << " is gone at 31 s";
        for (int other = 0; other < 4; other++) {
            if (other == k)
                continue;
            EXPECT_LT(shareShowing(frames[other], inside), 0.5) << logos[k] << " at " << times[other];
        }
    }
    for (int a = 0; a < 5; a++)
        for (int b = a + 1; b < 5; b++)
            EXPECT_GT(meanDifference(frames[a], frames[b]), 0.67) << times[a] << " and " << times[b];

    // A second run renders the same pixels (10 s), and with the GLUT build's fallback logo
    // only the lower right corner changes past the logos (31 s). Times in the greetings
    // window are reached by replaying the frames from 120 s on a fixed grid, continuing from
    // one requested time to the next, and never on the window's bounds (shown on a small
    // picture: where the replay lands does not depend on the size).
    ASSERT_EQ(0, runCapture("--size 1280x720 --at 10,31 --glut-overlay --out '" + out + "/again'", &log)) << log;
    ASSERT_EQ(0, runCapture("--size 320x180 --at 122,10,31,120.05,121,194.99 --replay-rate 10 --out '" + out + "/grid'",
                            &log)) << log;
    for (const char *line : {"120.050 s (on the replay grid at 120.1000 s after 0 replayed frames)",
                             "121.000 s (on the replay grid at 121.0000 s after 8 replayed frames)",
                             "122.000 s (on the replay grid at 122.0000 s after 9 replayed frames)",
                             "194.990 s (on the replay grid at 194.9000 s after 728 replayed frames)"})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    Picture again = readPicture(out + "/again/t010.000.png");
    EXPECT_TRUE(again.rgba == frames[1].rgba);
    Picture glut = readPicture(out + "/again/t031.000.png");
    ASSERT_EQ(W, glut.width);
    size_t changed = 0, outsideCorner = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const uint8_t *a = glut.at(x, y), *b = frames[4].at(x, y);
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 6) {
                changed++;
                outsideCorner += x < W * 2 / 3 || y < H * 4 / 5;
            }
        }
    EXPECT_GT(changed, 300u);
    EXPECT_EQ(0u, outsideCorner);
}

// A sequence's frames in the tunnel fall on its own grid: the replay follows --fps (24, 25
// and 50 frames a second step evenly), where a fixed 60 snapped them to a 1/60 s grid with
// uneven steps.
TEST(Capture, TheTunnelIsReplayedAtTheSequencesFrameRate)
{
    for (int fps : {24, 25, 50}) {
        SCOPED_TRACE(fps);
        std::string out = makeScratchRun("replay-rate"), log;
        ASSERT_EQ(0, runCapture("--size 64x36 --from 121 --to 121.2 --fps " + std::to_string(fps) + " --out '" +
                                out + "'", &log)) << log;
        int frames = 0;
        for (size_t at = log.find("frame-"); at != std::string::npos; at = log.find("frame-", at + 1), frames++) {
            double asked = 0, rendered = 0;
            ASSERT_EQ(2, sscanf(log.c_str() + at, "frame-%*d.png %lf s (on the replay grid at %lf s", &asked, &rendered))
                << log.substr(at, 80);
            EXPECT_NEAR(asked, 121 + frames / (double)fps, 5e-4);
            EXPECT_NEAR(rendered, 121 + frames / (double)fps, 1e-4) << "not on the sequence's own grid";
        }
        EXPECT_EQ(frames, (int)(0.2 * fps) + 1);
    }
}

// Started from a folder that is not the demo's (the root folder, or one of the user's, with or
// without a data/ of its own), the tool finds the demo's files beside itself without a word,
// and the paths it is given stay the user's: relative ones from where it was started. It
// renders the frame a start in the run folder does.
TEST(Capture, FromAnotherFolderItFindsItsFilesAndWritesWhereItWasStarted)
{
    std::string elsewhere = makeTempDir("elsewhere"), reference = makeTempDir("capture-ref");
    std::string log;
    ASSERT_EQ(0, runCapture("--size 320x180 --at 3 --out '" + reference + "'", &log)) << log;
    std::string want = fileBytes(reference + "/t003.000.png");
    ASSERT_FALSE(want.empty());
    // The root folder and the home with an empty data/ write to a whole path; the home with a
    // data/ of its own, to a relative one (in its own folder).
    struct Case { std::string folder, out, written; };
    const std::vector<StartFolder> &from = foreignStartFolders();
    const Case cases[] = {
        {from[0].path, elsewhere + "/whole", elsewhere + "/whole/t003.000.png"},
        {from[2].path, "shots", from[2].path + "/shots/t003.000.png"},
#ifndef __SANITIZE_ADDRESS__   // each run loads the demo: a minute under the sanitizers
        {from[2].path, "not/yet/there", from[2].path + "/not/yet/there/t003.000.png"},   // folders made
        {from[1].path, elsewhere + "/whole", elsewhere + "/whole/t003.000.png"},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("from " + c.folder + " into " + c.out);
        ASSERT_EQ(0, runCapture("--size 320x180 --at 3 --out '" + c.out + "'", &log, c.folder)) << log;
        for (const char *failure : {"Cannot", "No shader", "not linked"})
            EXPECT_EQ(std::string::npos, log.find(failure)) << log;
        EXPECT_TRUE(fileBytes(c.written) == want) << c.written << " is missing or another picture";
        unlink(c.written.c_str());
    }
}

// Every bad command line gets one line naming the option and its rule (then a pointer to
// --help) and status 2, before anything is rendered; a folder that cannot be made is said
// with its reason in both modes, status 1. --help prints the usage, status 0.
TEST(Capture, EveryBadCommandLineIsOneLineNamingTheOption)
{
    struct Case { const char *args; int status; const char *line; };
    const Case cases[] = {
        {"--help", 0, "usage: vandrel-capture [--size WxH] (--at T1,T2,... | --from A --to B --fps N) [--out DIR]\n"},
        {"-h --at 3", 0, "usage: vandrel-capture [--size WxH]"},
        {"", 2, "vandrel-capture: give either --at T1,T2,... or --from A --to B --fps N (--to and --fps missing)\n"},
        {"--at", 2, "vandrel-capture: --at needs a value\n"},
        {"--bogus 1 --at 3", 2, "vandrel-capture: unknown option --bogus\n"},
        {"--at 3,x", 2, "vandrel-capture: --at takes demo times in seconds from 0 to the soundtrack's end, not \"x\"\n"},
        {"--at 3,,4", 2, "vandrel-capture: --at takes demo times in seconds from 0 to the soundtrack's end, not \"\"\n"},
        {"--at nan", 2, "vandrel-capture: --at takes demo times in seconds from 0 to the soundtrack's end, not \"nan\"\n"},
        {"--at -5", 2, "vandrel-capture: --at takes demo times in seconds from 0 to the soundtrack's end, not \"-5\"\n"},
        {"--at 400", 2, "vandrel-capture: --at 400 lies past the soundtrack's end ("},
        {"--size 0x0 --at 3", 2, "vandrel-capture: --size takes WxH, each side 16 to 8192, not \"0x0\"\n"},
        {"--size 1280 --at 3", 2, "vandrel-capture: --size takes WxH, each side 16 to 8192, not \"1280\"\n"},
        {"--size 8193x100 --at 3", 2, "vandrel-capture: --size takes WxH, each side 16 to 8192, not \"8193x100\"\n"},
        {"--at 3 --from 0 --to 1 --fps 30", 2,
         "vandrel-capture: --at takes no --from, --to or --fps: give either --at T1,T2,... or --from A --to B --fps N\n"},
        {"--from 5 --to 1 --fps 30", 2, "vandrel-capture: --from 5 must not lie after --to 1\n"},
        {"--from 0 --to 1", 2, "vandrel-capture: give either --at T1,T2,... or --from A --to B --fps N (--fps missing)\n"},
        {"--from 0 --fps 30", 2, "vandrel-capture: give either --at T1,T2,... or --from A --to B --fps N (--to missing)\n"},
        {"--from 0 --to 1 --fps 0", 2, "vandrel-capture: --fps takes 1 to 240 frames a second, not \"0\"\n"},
        {"--from 0 --to 1 --fps 241", 2, "vandrel-capture: --fps takes 1 to 240 frames a second, not \"241\"\n"},
        {"--from -1 --to 1 --fps 30", 2, "vandrel-capture: --from takes demo times in seconds from 0 to the soundtrack's end, not \"-1\"\n"},
        {"--from 0 --to 999 --fps 30", 2, "vandrel-capture: --to 999 lies past the soundtrack's end ("},
        {"--at 3 --replay-rate 0", 2, "vandrel-capture: --replay-rate takes 1 to 1000 frames a second, not \"0\"\n"},
        {"--at 3 --supersample 5", 2, "vandrel-capture: --supersample takes 1, 2, 3 or 4, not \"5\"\n"},
        {"--at 3 --supersample 1.5", 2, "vandrel-capture: --supersample takes 1, 2, 3 or 4, not \"1.5\"\n"},
        {"--at 3 --size 4096x100 --supersample 4", 2,
         "vandrel-capture: --supersample 4 times --size 4096x100 passes 8192 on a side\n"},
        {"--video", 2, "vandrel-capture: --video needs a value\n"},
        {"--video x.mp4 --at 3", 2, "vandrel-capture: --video takes --from/--to/--fps, not --at or --out\n"},
        {"--video x.mp4 --out d", 2, "vandrel-capture: --video takes --from/--to/--fps, not --at or --out\n"},
        {"--video x.mp4 --size 321x180", 2, "vandrel-capture: --video needs an even width and height (--size), not 321x180\n"},
        {"--video x.mp4 --from 5 --to 5", 2, "vandrel-capture: --from 5 must lie before --to 5\n"},
        {"--video x.mp4 --fps 0", 2, "vandrel-capture: --fps takes 1 to 240 frames a second, not \"0\"\n"},
        {"--video x.mp4 --fps -5", 2, "vandrel-capture: --fps takes 1 to 240 frames a second, not \"-5\"\n"},
        {"--video x.mp4 --fps 0.5", 2, "vandrel-capture: --fps takes 1 to 240 frames a second, not \"0.5\"\n"},
        {"--video x.mp4 --to 400", 2, "vandrel-capture: --to 400 lies past the soundtrack's end ("},
        {"--video x.mp4 --from 400", 2, "vandrel-capture: --from 400 lies past the soundtrack's end ("},
        {"--video x", 2, "vandrel-capture: --video takes a file name ending in .mp4, .m4v, .mov or .mkv (the container), not \"x\"\n"},
        {"--video x.avi", 2, "vandrel-capture: --video takes a file name ending in .mp4, .m4v, .mov or .mkv (the container), not \"x.avi\"\n"},
        {"--video shots/.mp4", 2, "vandrel-capture: --video takes a file name ending in .mp4, .m4v, .mov or .mkv (the container), not \"shots/.mp4\"\n"},
        // A folder that cannot be made: the same line in both modes, with the reason.
        {"--size 64x36 --at 3 --out /dev/null/shots", 1, "vandrel-capture: cannot create the folder /dev/null (Not a directory)\n"},
        {"--size 64x36 --from 118 --to 118.5 --video /dev/null/x.mp4", 1,
         "vandrel-capture: cannot create the folder /dev/null (Not a directory)\n"},
        // A folder the tool may not write in, before the first frame.
        {"--size 64x36 --from 118 --to 118.5 --video /sys/x.mp4", 1, "vandrel-capture: cannot write /sys/x.mp4 (Permission denied)\n"},
    };
    for (const Case &c : cases) {
        std::string log;
        int status = runCapture(c.args, &log);
        EXPECT_EQ(c.status, status) << c.args << "\n" << log;
        EXPECT_NE(std::string::npos, log.find(c.line)) << c.args << "\n" << log;
        if (c.status == 2) {
            EXPECT_EQ(0u, log.find("vandrel-capture: ")) << "the line comes first: " << c.args << "\n" << log;
            EXPECT_EQ(2, std::count(log.begin(), log.end(), '\n')) << "one line and the pointer to --help: " << c.args;
            EXPECT_NE(std::string::npos, log.find("\nTry vandrel-capture --help.\n")) << c.args << "\n" << log;
        }
        EXPECT_EQ(std::string::npos, log.find("frame ")) << "nothing was rendered: " << c.args << "\n" << log;
        EXPECT_EQ(std::string::npos, log.find(".vandrel-capture-")) << "the temporary file is named: " << log;
    }
    EXPECT_NE(0, access((std::string(VANDREL_RUN_DIR) + "/x.mp4").c_str(), F_OK));
}
