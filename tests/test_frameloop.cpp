// The real main of `vandrel` (dialog, window, clock) with counting stand-ins for the director
// and the music (program `frameloop`), run under Xvfb and worked from outside as a viewer
// would: clicks on the dialog, a real Escape key press, the window manager's close request.
#include <gtest/gtest.h>
#include "program_harness.h"   // ProgramTest, waitForDialog
#include <langinfo.h>
#include <locale.h>
#include <algorithm>
#include <map>

// The key=value pairs of the line the stand-ins print at exit; empty when they never ran.
static std::map<std::string, std::string> readReport(const std::string &output)
{
    std::map<std::string, std::string> fields;
    size_t at = output.find("frameloop ");
    if (at == std::string::npos)
        return fields;
    std::istringstream line(output.substr(at + 10, output.find('\n', at) - at - 10));
    std::string item;
    while (line >> item) {
        size_t eq = item.find('=');
        if (eq != std::string::npos)
            fields[item.substr(0, eq)] = item.substr(eq + 1);
    }
    return fields;
}

// The signal of that name: SIGINT, SIGTERM or SIGHUP.
static int signalNamed(const std::string &name)
{
    return name == "SIGINT" ? SIGINT : name == "SIGTERM" ? SIGTERM : SIGHUP;
}

class FrameLoop : public ProgramTest {
protected:
    // Starts `frameloop` and works its dialog: the named controls are clicked in order.
    void startThroughDialog(const std::vector<std::string> &clicks, const std::vector<std::string> &env = {})
    {
        ASSERT_TRUE(program.start({FRAMELOOP}, env));
        Window dialog = waitForDialog(watch, spots);
        ASSERT_NE(dialog, None) << program.output();
        for (const std::string &c : clicks) {
            if (c == "Fullscreen") {
                ASSERT_TRUE(clickAt(dialog, spots.fullscreen_x, spots.fullscreen_y));
            } else if (c == "Demo") {
                ASSERT_TRUE(clickAt(dialog, spots.demo_x, spots.demo_y));
            }
        }
    }
};

// Escape, typed as a real key press into the demo window: the iteration under way
// completes, so exactly one more top-up, frame and swap follow; then the demo, the music
// and the window are released and the status is 0. Windowed, so the screen is not
// touched. The environment asks for a decimal comma; the demo still loads in "C".
TEST_F(FrameLoop, EscapeEndsTheRunAfterExactlyOneMoreFrame)
{
    setlocale(LC_NUMERIC, "C");
    locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", (locale_t)0);
    ASSERT_NE(german, (locale_t)0) << "de_DE.UTF-8 not found under LOCPATH";
    EXPECT_STREQ(nl_langinfo_l(RADIXCHAR, german), ",");
    freelocale(german);

    startThroughDialog({"Fullscreen", "Demo"}, {"LC_ALL=de_DE.UTF-8"});
    Window demo = watch.waitMappedOfSize(1024, 768, 60);
    ASSERT_NE(demo, None) << program.output();
    EXPECT_EQ(currentMode(probe), original);
    usleep(200000);   // a few frames before the key
    ASSERT_TRUE(typeEscape(demo));
    ASSERT_EQ(program.finish(60), 0) << program.output();

    auto report = readReport(program.output());
    EXPECT_EQ(report["calls"], "MIFX");
    EXPECT_EQ(report["size"], "1024x768");
    EXPECT_GT(std::stoi(report["frames"]), 1);
    EXPECT_EQ(report["frames"], report["syncs"]);
    EXPECT_EQ(report["frames"], report["swaps"]);
    EXPECT_EQ(report["after-stop"], "1/1/1");
    EXPECT_EQ(report["after-release"], "0");
    EXPECT_EQ(report["released"], "1");
    EXPECT_EQ(report["decimal-point"], ".");
    EXPECT_EQ(report["parsed"], "2.5");
    EXPECT_EQ(report["resized"], "none");   // windowed: the picture keeps the chosen size
    EXPECT_EQ(currentMode(probe), original);
}

// Full screen at a listed size: the run switches the screen; a close request from the
// window manager, or an interrupt, ends the loop like Escape, and the mode comes back.
TEST_F(FrameLoop, CloseRequestOrInterruptEndsTheRunAndRestoresTheMode)
{
    ASSERT_TRUE(addScreenMode(probe, 1024, 768));
    const char *ways[] = {"close request", "SIGTERM", "SIGINT", "SIGHUP"};
    for (const char *way : ways) {
        SCOPED_TRACE(way);
        WindowWatch runWatch;
        ASSERT_TRUE(runWatch.open());
        Child run;
        ASSERT_TRUE(run.start({FRAMELOOP}));
        Window dialog = waitForDialog(runWatch, spots);
        ASSERT_NE(dialog, None);
        ASSERT_TRUE(clickAt(dialog, spots.demo_x, spots.demo_y));
        Window demo = runWatch.waitMappedOfSize(1024, 768, 60);
        ASSERT_NE(demo, None) << run.output();
        ScreenMode during = currentMode(probe);
        EXPECT_EQ(during.width, 1024);
        EXPECT_EQ(during.height, 768);
        // The loop has begun once the stand-in's frame (cleared to 0.1, 0.2, 0.3) shows: an
        // interrupt before that ends the run while loading, the next test's case.
        bool drawn = false;
        std::vector<uint8_t> px;
        for (double end = harnessNow() + 30; !drawn && harnessNow() < end; usleep(20000)) {
            px = windowPixels(runWatch.dpy, demo, 1, 1);
            drawn = px.size() == 4 && std::abs(px[0] - 26) <= 1 && std::abs(px[1] - 51) <= 1 &&
                    std::abs(px[2] - 77) <= 1;
        }
        ASSERT_TRUE(drawn) << "no frame was drawn: " << ::testing::PrintToString(px) << "\n" << run.output();

        if (std::string(way) == "close request")
            sendCloseRequest(runWatch.dpy, demo);
        else
            kill(run.pid, signalNamed(way));
        ASSERT_EQ(run.finish(60), 0) << run.output();
        auto report = readReport(run.output());
        EXPECT_EQ(report["calls"], "MIFX");
        // The iteration under way completes: the counts end equal. A close request is
        // read by the event drain, so exactly one more frame follows; a signal may land
        // anywhere in an iteration, so at most one more does.
        EXPECT_EQ(report["frames"], report["syncs"]);
        EXPECT_EQ(report["frames"], report["swaps"]);
        if (std::string(way) == "close request") {
            EXPECT_EQ(report["after-stop"], "1/1/1");
        } else {
            const char *completions[] = {"0/0/0", "0/0/1", "0/1/1", "1/1/1"};
            EXPECT_NE(std::find(std::begin(completions), std::end(completions), report["after-stop"]),
                      std::end(completions)) << report["after-stop"];
        }
        EXPECT_EQ(report["released"], "1");
        EXPECT_EQ(report["resized"], "none");   // a listed size: the window is the size chosen
        EXPECT_EQ(currentMode(probe), original);
        if (!(currentMode(probe) == original))
            setMode(probe, original);
    }
}

// Loading made long at each of its stages (the sound device opening; the demo loading, its
// images being decoded ahead on a second thread): an interrupt (Ctrl+C, kill, a closed
// terminal) ends the run within a second, the line says why, and the full-screen mode is put
// back; a fatal error that calls exit() there ends it as soon, the mode put back too, where
// the loader's waiting thread used to hang the exit for ever.
TEST_F(FrameLoop, InterruptOrExitDuringLoadingEndsWithinASecondWithTheModeRestored)
{
#ifdef __SANITIZE_ADDRESS__
    // An exit() in the sanitizer build includes LeakSanitizer's look over the heap (1.2 to 1.6 s
    // here); an interrupt ends the process without it.
    const double kExitSeconds = 3;
#else
    const double kExitSeconds = 1;
#endif
    ASSERT_TRUE(addScreenMode(probe, 1024, 768));
    for (const char *stage : {"music", "demo"})
        for (const char *way : {"SIGINT", "SIGTERM", "SIGHUP", "exit"}) {
            SCOPED_TRACE(std::string(way) + " while loading " + stage);
            bool exits = std::string(way) == "exit";
            WindowWatch runWatch;
            ASSERT_TRUE(runWatch.open());
            Child run;
            ASSERT_TRUE(run.start({FRAMELOOP}, {std::string("FRAMELOOP_LOADING=") + stage + (exits ? ":exit" : ":hold")}));
            Window dialog = waitForDialog(runWatch, spots);
            ASSERT_NE(dialog, None);
            ASSERT_TRUE(clickAt(dialog, spots.demo_x, spots.demo_y));
            double end = harnessNow() + 60;
            while (run.output().find(std::string("loading ") + stage) == std::string::npos && harnessNow() < end)
                usleep(10000);
            ASSERT_LT(harnessNow(), end) << "never reached the stage\n" << run.output();
            EXPECT_EQ(currentMode(probe).width, 1024) << "the run switched the screen";
            // The stand-in says when it calls exit (two seconds after it said where it is).
            double from = harnessNow();
            if (!exits)
                kill(run.pid, signalNamed(way));
            int status = run.finish(30);
            double ended = harnessNow();
            std::string out = run.output();
            size_t exitAt = out.find("exit at ");
            if (exits && exitAt != std::string::npos)
                from = atof(out.c_str() + exitAt + 8);
            EXPECT_LT(ended - from, exits ? kExitSeconds : 1.0) << "the run took this long to end";
            EXPECT_FALSE(run.timed_out) << out;
            EXPECT_EQ(status, exits ? 3 : 0) << out;
            EXPECT_EQ(out.find("Interrupted while loading: the demo ends without playing\n") != std::string::npos, !exits)
                << out;
            EXPECT_TRUE(readReport(out).empty()) << "the frame loop never ran: " << out;
            EXPECT_EQ(currentMode(probe), original);
            if (!(currentMode(probe) == original))
                setMode(probe, original);
        }
}

// "Die": status 1, and nothing after the dialog runs: no window, no demo, no music.
TEST_F(FrameLoop, DieEndsTheProgramWithoutAWindow)
{
    std::string out = expectDieEndsWithoutAWindow(FRAMELOOP);
    EXPECT_TRUE(readReport(out).empty()) << out;
}

// Without a display the dialog cannot open; without OpenGL 4.1 (Mesa's softpipe) the window
// cannot get its context. Either way: a clear line, status 1, the demo never starts, and a
// full-screen choice leaves the screen mode as it was.
TEST_F(FrameLoop, NoDisplayOrNoOpenGL41EndsWithAClearLineAndStatus1)
{
    EXPECT_TRUE(readReport(expectNoDisplayEndsWithAClearLine(FRAMELOOP)).empty());

    ASSERT_TRUE(addScreenMode(probe, 1024, 768));
    Child softpipe;
    ASSERT_TRUE(softpipe.start({FRAMELOOP}, {"GALLIUM_DRIVER=softpipe", "LIBGL_ALWAYS_SOFTWARE=1"}));
    Window dialog = waitForDialog(watch, spots);
    ASSERT_NE(dialog, None);
    ASSERT_TRUE(clickAt(dialog, spots.demo_x, spots.demo_y));
    EXPECT_EQ(softpipe.finish(60), 1);
    EXPECT_NE(softpipe.output().find("Cannot create an OpenGL 4.1 core context"), std::string::npos)
        << softpipe.output();
    EXPECT_TRUE(readReport(softpipe.output()).empty());
    EXPECT_EQ(currentMode(probe), original);
}
