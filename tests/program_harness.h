// program_harness.h - the fixture of the tests that run a whole program (`vandrel`, or the
// real main with stand-ins) under Xvfb and work its setup dialog from outside: the dialog's
// button spots measured once, an X connection that reads the screen mode, a window watch,
// the program itself; the screen mode is put back after every test.
#pragma once
#include <gtest/gtest.h>
#include "dialog_harness.h"   // DialogSpots, measureDialog
#include "x11_harness.h"      // ScreenMode, WindowWatch, Child, clickAt

// Waits for a started program's setup dialog and gives it time to be laid out and drawn
// before the first click; None if it never shows.
inline Window waitForDialog(WindowWatch &w)
{
    Window dialog = w.waitMappedNamed("Brellix", 30);
    usleep(500000);
    return dialog;
}

class ProgramTest : public ::testing::Test {
protected:
    static inline DialogSpots spots;
    Display *probe = NULL;
    ScreenMode original;
    WindowWatch watch;
    Child program;

    static void SetUpTestSuite()
    {
        spots = measureDialog();
    }
    void SetUp() override
    {
        ASSERT_TRUE(spots.ok) << "the setup dialog could not be measured";
        probe = XOpenDisplay(NULL);
        ASSERT_NE(probe, nullptr) << "these tests run under an X server (scripts/with-services)";
        original = currentMode(probe);
        ASSERT_TRUE(watch.open());
    }
    void TearDown() override
    {
        if (probe) {
            if (!(currentMode(probe) == original))
                setMode(probe, original);
            XCloseDisplay(probe);
        }
    }

    // "Die" in the dialog of `exe`: status 1, no window of the demo's size, the screen mode
    // as it was. Returns what the program printed.
    std::string expectDieEndsWithoutAWindow(const char *exe)
    {
        if (!program.start({exe})) {
            ADD_FAILURE() << "cannot start " << exe;
            return "";
        }
        Window dialog = waitForDialog(watch);
        EXPECT_NE(dialog, None) << program.output();
        EXPECT_TRUE(dialog != None && clickAt(dialog, spots.die_x, spots.die_y));
        EXPECT_EQ(program.finish(30), 1) << program.output();
        watch.pump(0.2);
        EXPECT_EQ(watch.createdOfSize(1024, 768), (Window)None);
        EXPECT_EQ(currentMode(probe), original);
        return program.output();
    }

    // `exe` without a display: status 1 and the line that says so. Returns what it printed.
    std::string expectNoDisplayEndsWithAClearLine(const char *exe)
    {
        Child run;
        EXPECT_TRUE(run.start({exe}, {}, {"DISPLAY"}));
        EXPECT_EQ(run.finish(30), 1);
        std::string out = run.output();
        EXPECT_NE(out.find("Cannot open the X display"), std::string::npos) << out;
        return out;
    }
};

