// program_harness.h - the fixture of the tests that run a whole program (`vandrel`, or the
// real main with stand-ins) under Xvfb and work its setup dialog from outside: the dialog's
// button spots measured once, an X connection that reads the screen mode, a window watch,
// the program itself; the screen mode is put back after every test.
#pragma once
#include <gtest/gtest.h>
#include "dialog_harness.h"   // DialogSpots, measureDialog
#include "x11_harness.h"      // ScreenMode, WindowWatch, Child, clickAt

// X errors while a window is read that may still change: ignored (the read just fails).
inline int ignoreXError(Display *, XErrorEvent *) { return 0; }

// True when the label of the button centred at (x, y) of window w is on the screen: the
// patch around the centre is mostly the button's light face with dark letters on it. Until
// the toolkit draws, the window shows black.
inline bool buttonLabelDrawn(Display *dpy, Window w, int x, int y)
{
    const int pw = 24, ph = 10;
    XSync(dpy, False);
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    XImage *image = XGetImage(dpy, w, x - pw / 2, y - ph / 2, pw, ph, AllPlanes, ZPixmap);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    if (!image)
        return false;
    int face = 0, letters = 0;
    for (int j = 0; j < ph; j++)
        for (int i = 0; i < pw; i++) {
            unsigned long p = XGetPixel(image, i, j);
            int brightness = (int)(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
            face += brightness > 200;
            letters += brightness < 100;
        }
    XDestroyImage(image);
    return face * 2 >= pw * ph && letters >= 5;
}

// Waits for a started program's setup dialog until its "Demo" and "Die" buttons are drawn
// (a click on a dialog still being laid out goes nowhere); None if it never shows.
inline Window waitForDialog(WindowWatch &w, const DialogSpots &spots)
{
    Window dialog = w.waitMappedNamed("Brellix", 30);
    if (dialog == None)
        return None;
    for (double end = harnessNow() + 30; harnessNow() < end; usleep(20000))
        if (buttonLabelDrawn(w.dpy, dialog, spots.demo_x, spots.demo_y) &&
            buttonLabelDrawn(w.dpy, dialog, spots.die_x, spots.die_y))
            return dialog;
    return None;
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
        Window dialog = waitForDialog(watch, spots);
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

