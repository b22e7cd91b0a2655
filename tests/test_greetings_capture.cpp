// test_greetings_capture.cpp - the greetings tunnel through the frame-capture tool: the real
// director, scene, shaders and content rendering seconds 120 to 195 headless. Frames show the
// tunnel, the screen ahead shows the logo of its group, and a frame is the same bytes however
// its instant was reached (alone, after other requests, inside a sequence).
#include "director_helpers.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

static const int W = 640, H = 360;

// Share of the picture's pixels with a channel above 60.
static double litShare(const Picture &p)
{
    size_t lit = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            const uint8_t *c = p.at(x, y);
            lit += std::max(c[0], std::max(c[1], c[2])) > 60;
        }
    return (double)lit / ((double)p.width * p.height);
}


// Mean colour difference between a frame and a logo over the screen's picture, for a screen
// 12 units ahead of the camera. The screen is 10 x 5.625 units; at distance d a point (u, v)
// of it lies (u - 0.5) 10 / d right of the view axis and (v - 0.5) 5.625 / d above it, and the
// projection (35 degrees, aspect 1.7777) scales those by 1 / tan(17.5 deg) / 1.7777 and
// 1 / tan(17.5 deg) into the picture's half-width and half-height.
static double screenDifference(const Picture &frame, const Picture &logo)
{
    const double d = 12, fy = 1 / std::tan(17.5 * M_PI / 180), fx = fy / 1.7777;
    double sum = 0;
    int n = 0;
    for (int j = 0; j < 24; j++)
        for (int i = 0; i < 40; i++) {
            double u = 0.04 + 0.92 * (i + 0.5) / 40, v = 0.06 + 0.88 * (j + 0.5) / 24;
            int px = (int)std::lround(W / 2.0 + (u - 0.5) * 10 / d * fx * W / 2);
            int py = (int)std::lround(H / 2.0 - (v - 0.5) * 5.625 / d * fy * H / 2);
            int lx = std::min(logo.width - 1, (int)(u * logo.width)), ly = std::min(logo.height - 1, (int)((1 - v) * logo.height));
            const uint8_t *a = frame.at(px, py), *b = logo.at(lx, ly);
            sum += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            n++;
        }
    return sum / n;
}

// Frames at 125 and 150 s show the lit tunnel, different each time; 1.2 s before the camera
// passes screen i (at 120 + 9.3 i s) the frame shows logo i, and no other, where the screen
// is. Screen 7 is passed at 185.1 s, when the fractal scene draws in the same frames, and
// screen 0 at the scene's first instant, so screens 1 to 6 are checked.
TEST(GreetingsCapture, TunnelAndScreens)
{
    std::string out = makeScratchRun("greet-capture");
    std::string log;
    std::vector<std::string> times = {"125", "150"};
    for (int i = 1; i <= 6; i++) {
        char t[16];
        snprintf(t, sizeof t, "%.1f", 120 + 9.3 * i - 1.2);
        times.push_back(t);
    }
    std::string at;
    for (const std::string &t : times)
        at += (at.empty() ? "" : ",") + t;
    ASSERT_EQ(0, runCapture("--size 640x360 --replay-rate 10 --at " + at + " --out '" + out + "'", &log)) << log;

    Picture a = readPicture(out + "/t125.000.png"), b = readPicture(out + "/t150.000.png");
    ASSERT_EQ(a.width, W);
    ASSERT_EQ(b.width, W);
    EXPECT_GT(litShare(a), 0.03) << "the tunnel is lit at 125 s";
    EXPECT_GT(litShare(b), 0.03) << "the tunnel is lit at 150 s";
    EXPECT_GT(meanDifference(a, b), 4.0);

    const char *logos[8] = {"ostrel", "vintaro", "kelmspar", "drubbin", "tamsk", "plonder", "wextide", "zorbel"};
    std::vector<Picture> pictures;
    for (const char *name : logos) {
        pictures.push_back(readPicture(std::string(VANDREL_RUN_DIR) + "/data/texture/" + name + ".png"));
        ASSERT_GT(pictures.back().width, 0) << name;
    }
    for (int i = 1; i <= 6; i++) {
        char name[32];
        snprintf(name, sizeof name, "/t%07.3f.png", 120 + 9.3 * i - 1.2);
        Picture frame = readPicture(out + name);
        ASSERT_EQ(frame.width, W) << name;
        std::vector<double> diff;
        for (const Picture &logo : pictures)
            diff.push_back(screenDifference(frame, logo));
        int best = (int)(std::min_element(diff.begin(), diff.end()) - diff.begin());
        EXPECT_EQ(best, i) << name << " shows " << logos[best] << " where " << logos[i] << " belongs";
        EXPECT_LT(diff[i], 45.0) << name << ": " << logos[i] << " differs by " << diff[i];
        for (int k = 0; k < 8; k++) {
            if (k != i) {
                EXPECT_GT(diff[k], diff[i] + 15) << name << " against " << logos[k];
            }
        }
    }
}

// A frame in the tunnel is the same bytes whether it is captured alone, after the ant's zoom
// (which widens the shared projection) and another time in the tunnel, or as the last of a
// sequence; two requests that fall on one instant of the replay grid get the same frame.
TEST(GreetingsCapture, FramesRepeatWhateverCameBefore)
{
    std::string out = makeScratchRun("greet-replay");
    const std::string common = "--size 320x180 --replay-rate 20 --out '" + out;
    struct Run { const char *args, *dir; } runs[] = {
        {"--at 140", "alone"},
        {"--at 140,50,125", "after"},
        {"--from 138 --to 140 --fps 4", "sequence"},
        {"--at 120.252", "first"},
        {"--at 120.251,120.252", "twice"},
    };
    for (const Run &r : runs) {
        std::string log;
        ASSERT_EQ(0, runCapture(std::string(r.args) + " " + common + "/" + r.dir + "'", &log)) << r.args << "\n" << log;
    }
    std::string alone = fileBytes(out + "/alone/t140.000.png");
    ASSERT_GT(alone.size(), 1000u);
    EXPECT_TRUE(alone == fileBytes(out + "/after/t140.000.png")) << "after 50 and 125 s";
    EXPECT_TRUE(alone == fileBytes(out + "/sequence/frame-000008.png")) << "as the end of a sequence";
    // Both land on the fifth frame of the grid, 120.25 s, when the arcs are still being brought
    // ahead: drawing it a second time would bring them one step further.
    std::string first = fileBytes(out + "/first/t120.252.png");
    ASSERT_GT(first.size(), 1000u);
    EXPECT_TRUE(first == fileBytes(out + "/twice/t120.251.png"));
    EXPECT_TRUE(first == fileBytes(out + "/twice/t120.252.png")) << "the grid instant drawn once";
}
