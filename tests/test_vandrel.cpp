// The real `vandrel` program end to end under Xvfb, worked as a viewer would: the setup
// dialog shows first; "Demo" opens the demo full screen at the chosen size and Escape
// ends it with the screen mode put back; "Die" ends the program without a window. Under a
// real window manager (openbox), full screen at a size the screen does not list fills the
// whole screen with the picture.
#include <gtest/gtest.h>
#include "program_harness.h"   // ProgramTest, waitForDialog
#include <X11/Xatom.h>           // XA_WINDOW
#include <algorithm>             // std::min_element

class Vandrel : public ProgramTest {
protected:
    // Starts the program in the run folder and waits for its dialog; None if it never shows.
    Window startAndWaitForDialog()
    {
        if (!program.start({VANDREL}))
            return None;
        return waitForDialog(watch);
    }
};

TEST_F(Vandrel, DemoOpensTheDemoFullScreenAndEscapeEndsItWithTheModeRestored)
{
    ASSERT_TRUE(addScreenMode(probe, 1024, 768));
    Window dialog = startAndWaitForDialog();
    ASSERT_NE(dialog, None) << program.output();
    ASSERT_TRUE(clickAt(dialog, spots.demo_x, spots.demo_y));

    Window demo = watch.waitMappedOfSize(1024, 768, 60);
    ASSERT_NE(demo, None) << program.output();
    ScreenMode during = currentMode(probe);
    EXPECT_EQ(during.width, 1024);
    EXPECT_EQ(during.height, 768);

    ASSERT_TRUE(typeEscape(demo));
    // The key waits in the queue while the demo loads (minutes in a sanitizer build).
    EXPECT_EQ(program.finish(400), 0) << program.output();
    EXPECT_FALSE(program.timed_out);
    EXPECT_EQ(currentMode(probe), original);
}

// The program's own class name of a window ("vandrel" for the demo's), or "".
static std::string windowInstance(Display *dpy, Window w)
{
    XClassHint hint = {};
    std::string name;
    if (XGetClassHint(dpy, w, &hint)) {
        name = hint.res_name ? hint.res_name : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return name;
}

// A viewable window of the program `instance` named `title` anywhere under the root (a
// window manager reparents the windows it manages into frames of its own), or None. The
// instance tells the demo's dialog from the one this test program measured.
static Window findViewableNamed(Display *dpy, Window parent, const char *title, const char *instance)
{
    Window root, up, *children = NULL;
    unsigned int n = 0;
    Window found = None;
    if (!XQueryTree(dpy, parent, &root, &up, &children, &n))
        return None;
    for (unsigned int i = 0; i < n && found == None; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable &&
            windowName(dpy, children[i]) == title && windowInstance(dpy, children[i]) == instance)
            found = children[i];
        else
            found = findViewableNamed(dpy, children[i], title, instance);
    }
    if (children)
        XFree(children);
    return found;
}

// Mean brightness (0 to 255) of each of the nine tiles of a 3 x 3 grid over the screen.
static std::vector<double> tileBrightness(Display *dpy)
{
    std::vector<double> tiles(9, 0.0);
    Window root = DefaultRootWindow(dpy);
    int w = DisplayWidth(dpy, DefaultScreen(dpy)), h = DisplayHeight(dpy, DefaultScreen(dpy));
    XImage *image = XGetImage(dpy, root, 0, 0, w, h, AllPlanes, ZPixmap);
    if (!image)
        return tiles;
    std::vector<long> count(9, 0);
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4) {
            unsigned long p = XGetPixel(image, x, y);
            int tile = (y * 3 / h) * 3 + x * 3 / w;
            tiles[tile] += (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3.0;
            count[tile]++;
        }
    XDestroyImage(image);
    for (int i = 0; i < 9; i++)
        tiles[i] /= count[i] ? count[i] : 1;
    return tiles;
}

// The dialog's default, 1024x768 full screen, on a 1920x1080 screen that does not list that
// size, under openbox: the window manager makes the window full screen at 1920x1080, and the
// picture fills it (16:9 in 16:9: no bars), where it used to sit in the lower left corner
// (1024x576) of a black screen. Every ninth of the screen shows picture.
TEST_F(Vandrel, FullScreenAtAnUnlistedSizeFillsTheScreenUnderAWindowManager)
{
    ASSERT_TRUE(removeScreenMode(probe, 1024, 768)) << "an earlier test's mode could not be taken off";
    ASSERT_EQ(DisplayWidth(probe, DefaultScreen(probe)), 1920);
    ASSERT_EQ(DisplayHeight(probe, DefaultScreen(probe)), 1080);

    Child openbox;
    ASSERT_TRUE(openbox.start({"openbox", "--sm-disable"})) << "Debian's openbox (scripts/install-deps)";
    Atom check = XInternAtom(probe, "_NET_SUPPORTING_WM_CHECK", False);
    bool managed = false;
    for (double end = harnessNow() + 30; !managed && harnessNow() < end; usleep(50000)) {
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char *data = NULL;
        XGetWindowProperty(probe, DefaultRootWindow(probe), check, 0, 1, False, XA_WINDOW, &type,
                           &format, &n, &after, &data);
        managed = n == 1;
        if (data)
            XFree(data);
    }
    ASSERT_TRUE(managed) << "openbox did not take over the screen";

    ASSERT_TRUE(program.start({VANDREL}));
    Window dialog = None;
    for (double end = harnessNow() + 30; dialog == None && harnessNow() < end; usleep(50000))
        dialog = findViewableNamed(probe, DefaultRootWindow(probe), "Brellix", "vandrel");
    ASSERT_NE(dialog, None) << program.output();
    usleep(500000);   // laid out and drawn before the click
    ASSERT_TRUE(clickAt(dialog, spots.demo_x, spots.demo_y));

    // The demo window as created (1024x768), then as the window manager made it.
    Window demo = None;
    for (double end = harnessNow() + 60; demo == None && harnessNow() < end;) {
        watch.pump(0.05);
        demo = watch.createdOfSize(1024, 768);
    }
    ASSERT_NE(demo, None) << program.output();
    XWindowAttributes a = {};
    for (double end = harnessNow() + 60; harnessNow() < end; usleep(50000))
        if (XGetWindowAttributes(probe, demo, &a) && a.map_state == IsViewable && a.width == 1920)
            break;
    EXPECT_EQ(a.width, 1920);
    EXPECT_EQ(a.height, 1080);
    EXPECT_EQ(currentMode(probe), original);   // not listed: no mode switch

    // Frames come once the demo has loaded (minutes in a sanitizer build).
    std::vector<double> tiles;
    bool filled = false;
    for (double end = harnessNow() + 400; !filled && harnessNow() < end; usleep(250000)) {
        tiles = tileBrightness(probe);
        filled = *std::min_element(tiles.begin(), tiles.end()) > 2.0;
    }
    EXPECT_TRUE(filled) << "tiles, top row first: " << ::testing::PrintToString(tiles);

    ASSERT_TRUE(typeEscape(demo));
    EXPECT_EQ(program.finish(400), 0) << program.output();
    EXPECT_EQ(currentMode(probe), original);
}

TEST_F(Vandrel, DieEndsTheProgramWithoutOpeningAWindow)
{
    Window dialog = startAndWaitForDialog();
    ASSERT_NE(dialog, None) << program.output();
    ASSERT_TRUE(clickAt(dialog, spots.die_x, spots.die_y));
    EXPECT_EQ(program.finish(30), 1) << program.output();
    watch.pump(0.2);
    EXPECT_EQ(watch.createdOfSize(1024, 768), (Window)None);
    EXPECT_EQ(currentMode(probe), original);
}

TEST_F(Vandrel, NoDisplayEndsWithAClearLineAndStatus1)
{
    ASSERT_TRUE(program.start({VANDREL}, {}, {"DISPLAY"}));
    EXPECT_EQ(program.finish(30), 1);
    EXPECT_NE(program.output().find("Cannot open the X display"), std::string::npos) << program.output();
}
