// The real `vandrel` program end to end under Xvfb and PulseAudio, worked as a viewer would,
// started from folders that are not the demo's (the root folder, homes with a data/ of their
// own or an empty one: it finds data/ and shaders/ beside itself): the setup dialog
// shows first; "Demo" opens the demo full screen at the chosen size, the window shows the
// opening scene (read back from the screen, set beside the capture tool's frame of the same
// moment, rendered from the root folder too), the process is named "vandrel" while it plays,
// and a null sink of the test's own plays the opening of the soundtrack (recorded from its
// monitor); Escape ends it with the screen mode put back; "Die" ends the program without a
// window. Under a real window manager (openbox), full screen at a size the
// screen does not list fills the whole screen with the picture.
#include <gtest/gtest.h>
// XRender (through XRandR) names its picture handle Picture too: renamed while it is read.
#define Picture XRenderPicture
#include "program_harness.h"    // ProgramTest, waitForDialog
#undef Picture
#include "director_helpers.h"   // Picture, readPicture, makeTempDir
#include "pulse_harness.h"      // SinkRecorder, decodeAll, listen
#include <X11/Xatom.h>          // XA_WINDOW
#include <algorithm>
#include <cmath>

// What window w shows now, read from the X server.
static Picture windowPicture(Display *dpy, Window w, int width, int height)
{
    Picture p;
    p.rgba = windowPixels(dpy, w, width, height);
    if (!p.rgba.empty()) {
        p.width = width;
        p.height = height;
    }
    return p;
}

// A rectangle of the screen.
struct Area { int x = 0, y = 0, width = 0, height = 0; };

// Share of the pixels outside `skip` with a channel above 40: the dark opening scene under
// its logo shows a few per cent, a window that has not drawn yet none.
static double litShare(const Picture &p, const Area &skip = Area())
{
    size_t lit = 0, counted = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            if (x >= skip.x && x < skip.x + skip.width && y >= skip.y && y < skip.y + skip.height)
                continue;
            const uint8_t *q = p.at(x, y);
            lit += std::max(q[0], std::max(q[1], q[2])) > 40;
            counted++;
        }
    return counted ? (double)lit / counted : 0;
}

// Share of the pixels of a and b (same size) whose channels differ by more than `step`.
static double differingShare(const Picture &a, const Picture &b, int step)
{
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty())
        return 1;
    size_t differ = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; c++)
            d = std::max(d, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        differ += d > step;
    }
    return (double)differ / (a.rgba.size() / 4);
}

// The capture tool's frame of demo time t at width x height, rendered headless, the tool
// started from the root folder.
static Picture capturedFrame(double t, int width, int height)
{
    std::string dir = makeTempDir("vandrel-shot");
    char name[32];
    snprintf(name, sizeof name, "/t%07.3f.png", t);
    std::string cmd = std::string("cd / && '") + CAPTURE_TOOL + "' --size " + std::to_string(width) + "x" +
                      std::to_string(height) + " --at " + std::to_string(t) + " --out '" + dir + "' >/dev/null";
    EXPECT_EQ(0, system(cmd.c_str())) << cmd;
    return readPicture(dir + name);
}

class Vandrel : public ProgramTest {};

// Started where a launcher or a shell elsewhere would start it (the root folder, a home folder
// with an empty data/, one with a data/ of the user's own), the program finds its files beside
// itself and plays: picture and sound as from the run folder.
TEST_F(Vandrel, DemoShowsAndPlaysTheOpeningFullScreenAndEscapeEndsItWithTheModeRestored)
{
    ASSERT_NE(getenv("PULSE_SERVER"), nullptr) << "run the tests with scripts/with-services";
    const int W = 1024, H = 768;
    // The soundtrack's first 20 s, as the device should get them.
    Pcm opening = decodeAll("data/mantra.ogg", 20 * 44100);
    ASSERT_EQ(opening.rate, 44100);
    ASSERT_EQ(opening.channels, 2);
    PrivateSink sink;
    ASSERT_TRUE(sink.load("vandrel")) << "PulseAudio did not load a null sink";
    ASSERT_TRUE(addScreenMode(probe, W, H));
    // The window shows what the capture tool renders for the moment read (see below).
    Picture reference = capturedFrame(3, W, H);
    ASSERT_EQ(reference.width, W);
    EXPECT_GT(litShare(reference), 0.005);

    for (const StartFolder &folder : foreignStartFolders()) {
        SCOPED_TRACE(std::string("from ") + folder.what);
        SinkRecorder recorder;
        ASSERT_TRUE(recorder.start(sink.name)) << "parec records nothing from " << sink.name << ".monitor";
        WindowWatch runWatch;
        ASSERT_TRUE(runWatch.open());
        Child run;
        run.folder = folder.path;
        ASSERT_TRUE(run.start({VANDREL}, {"PULSE_SINK=" + sink.name}));
        Window dialog = waitForDialog(runWatch, spots);
        ASSERT_NE(dialog, None) << run.output();
        ASSERT_TRUE(clickAt(dialog, spots.demo_x, spots.demo_y));

        Window demo = runWatch.waitMappedOfSize(W, H, 60);
        ASSERT_NE(demo, None) << run.output();
        ScreenMode during = currentMode(probe);
        EXPECT_EQ(during.width, W);
        EXPECT_EQ(during.height, H);

        // Until the first frame the window shows what the screen held there (it has no
        // background of its own), the setup dialog included; the demo loads meanwhile (minutes
        // in a sanitizer build). The first frame with light outside the dialog's place belongs
        // to the maker group's logo over the first view of the ant (0 to 7.4 s, a still
        // camera); a second later is still inside that window.
        XWindowAttributes placed;
        ASSERT_TRUE(XGetWindowAttributes(probe, dialog, &placed));
        Area dialogArea;
        dialogArea.x = placed.x;
        dialogArea.y = placed.y;
        dialogArea.width = placed.width;
        dialogArea.height = placed.height;
        Picture shown;
        for (double deadline = harnessNow() + 400; harnessNow() < deadline && litShare(shown, dialogArea) < 0.005;) {
            usleep(100000);
            shown = windowPicture(probe, demo, W, H);
        }
        ASSERT_GE(litShare(shown, dialogArea), 0.005) << "the window never showed a frame\n" << run.output();
        usleep(1000000);
        shown = windowPicture(probe, demo, W, H);
        EXPECT_EQ("vandrel", processName(run.pid)) << "what ps, pgrep and killall see";

        // Let the music play on until the recording holds the track's first 4 s.
        Hearing heard;
        for (double deadline = harnessNow() + 60; harnessNow() < deadline; usleep(500000)) {
            heard = listen(recorder.samples(), opening);
            if (heard.streamEnd >= 4 * 44100)
                break;
        }

        ASSERT_TRUE(typeEscape(demo));
        EXPECT_EQ(run.finish(60), 0) << run.output();
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(currentMode(probe), original);
        recorder.stop();

        // Device, music file, images and shaders are all there: no failure line.
        std::string out = run.output();
        for (const char *failure : {"snd_pcm_open error", "software setting error", "music: ", "Cannot", "No shader"})
            EXPECT_EQ(out.find(failure), std::string::npos) << out;

        // The sink played the track's opening: its frames in order, sample for sample. A long
        // frame under load may leave a gap (silence) or skip ahead; that costs little of 4 s.
        EXPECT_GE(heard.streamEnd, 4u * 44100) << "the sink did not play the soundtrack's opening";
        EXPECT_GE(heard.heard, heard.streamEnd * 9 / 10) << "part of the opening was not heard";
        EXPECT_LE(heard.foreign, heard.streamEnd / 100) << "the sink played something else";

        // The window showed what the capture tool renders for that moment: the picture
        // letterboxed to 1024 x 576 between black bars, the logo over the ant (the same pixels
        // here; the title's frame at 10 s differs in a third of them).
        EXPECT_LT(differingShare(shown, reference, 12), 0.01) << "the window shows another picture";
        for (int y : {0, 95, 672, 767})
            EXPECT_EQ(shown.at(W / 2, y)[0] + shown.at(W / 2, y)[1] + shown.at(W / 2, y)[2], 0) << "row " << y;
    }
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
    // However the test ends: openbox goes, and so does what it announced on the root window.
    // A killed window manager leaves its check window's id there, and the X server (kept by
    // -noreset) hands it to every later client: freeglut reads it and dies on BadWindow.
    struct WindowManagerGone {
        Display *dpy;
        Child &wm;
        ~WindowManagerGone()
        {
            wm.finish(0);
            Window root = DefaultRootWindow(dpy);
            for (const char *name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW",
                                     "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"})
                XDeleteProperty(dpy, root, XInternAtom(dpy, name, False));
            XSync(dpy, False);
        }
    } gone{probe, openbox};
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
    bool drawn = false;
    for (double end = harnessNow() + 30; !drawn && harnessNow() < end; usleep(20000))
        drawn = buttonLabelDrawn(probe, dialog, spots.demo_x, spots.demo_y);
    ASSERT_TRUE(drawn) << "the dialog's buttons were never drawn";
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
    expectDieEndsWithoutAWindow(VANDREL);
}

TEST_F(Vandrel, NoDisplayEndsWithAClearLineAndStatus1)
{
    expectNoDisplayEndsWithAClearLine(VANDREL);
}
