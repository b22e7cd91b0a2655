// test_glut_program.cpp - the GLUT program under Xvfb with the real freeglut, worked from
// outside as a viewer would: real keys through XTEST, the window manager's close request.
// `glutloop` is the real glut_main with stand-ins for the director that say what they were
// asked; `vandrel_glut` is the whole program (its sound goes to an output that cannot open,
// so it runs silently on its clock), also started from folders that are not the demo's, and as
// installed.
#include <gtest/gtest.h>
#include "x11_harness.h"   // WindowWatch, Child, typeEscape, xdotool, sendCloseRequest, windowPixels
#include "test_util.h"     // makeTempDir, filesEndingIn, fileBytes, commandOutput, foreignStartFolders
#include <algorithm>       // std::count, std::max

// Pixels of the screen with a channel above 40 in the region from (x, y), w by h (the whole
// screen by default): the opening's logo over the ant's night, or the night sky's stars, light
// some; a demo without its files stays black. A window reaching past the screen cannot be read,
// so the screen is.
static size_t litPixels(Display *dpy, int x0 = 0, int y0 = 0, int w = 1 << 30, int h = 1 << 30)
{
    Window root = DefaultRootWindow(dpy);
    XWindowAttributes screen;
    if (!XGetWindowAttributes(dpy, root, &screen))
        return 0;
    std::vector<uint8_t> px = windowPixels(dpy, root, screen.width, screen.height);
    size_t lit = 0;
    for (int y = y0; y < std::min(screen.height, y0 + h) && !px.empty(); y++)
        for (int x = x0; x < std::min(screen.width, x0 + w); x++) {
            const uint8_t *p = &px[((size_t)y * screen.width + x) * 4];
            lit += std::max(p[0], std::max(p[1], p[2])) > 40;
        }
    return lit;
}

class GlutProgram : public ::testing::Test {
protected:
    WindowWatch watch;
    Child program;

    void SetUp() override
    {
        ASSERT_TRUE(watch.open()) << "these tests run under an X server (scripts/with-services)";
    }
    // Starts the program with these arguments and waits for its window; None if it never shows.
    Window start(const char *path, const std::vector<std::string> &args, double timeout = 60)
    {
        std::vector<std::string> argv = {path};
        argv.insert(argv.end(), args.begin(), args.end());
        if (!program.start(argv))
            return None;
        return watch.waitMappedNamed("Vandrel", timeout);
    }
    // The window's width once the toolkit has made it full screen, which it does when its loop
    // runs, after the demo has loaded (minutes under the sanitizers); what it has at the deadline.
    int fullScreenWidth(Window w)
    {
        XWindowAttributes a;
        double end = harnessNow() + 400;
        while (XGetWindowAttributes(watch.dpy, w, &a) && a.width != 1920 && harnessNow() < end)
            usleep(100000);
        return a.width;
    }
    // Waits until the stand-in director's first frame (grey) is on the window; false if none
    // comes within 30 s.
    bool waitForAFrame(Window w)
    {
        // A read while the window changes may fail; it is tried again.
        XErrorHandler previous = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        bool grey = false;
        for (double end = harnessNow() + 30; !grey && harnessNow() < end; usleep(20000)) {
            std::vector<uint8_t> px = windowPixels(watch.dpy, w, 1, 1);
            grey = !px.empty() && px[0] >= 127 && px[0] <= 128 && px[1] == px[0] && px[2] == px[0];
        }
        XSetErrorHandler(previous);
        return grey;
    }
    // Starts the whole program `path` from `folder` ("" for the run folder) at `size`: it finds
    // data/ and shaders/ without a word, goes full screen once the demo has loaded (minutes under
    // the sanitizers) with the picture built at the size asked for fitted to the screen (the
    // night sky's stars show in the top right, outside the corner where a picture left at its
    // size would sit, and not the black of a demo without its files), plays under its own name
    // as ps, pgrep and killall see it, runs silently without a sound device, and ends on Escape.
    void coversTheScreenUnderItsOwnName(const std::string &path, const std::string &folder,
                                        const std::vector<std::string> &size)
    {
        program.folder = folder;
        Window w = start(path.c_str(), size, 120);
        ASSERT_NE(w, None) << program.output();
        ASSERT_EQ(fullScreenWidth(w), 1920) << "the demo never finished loading\n" << program.output();
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(watch.dpy, w, &a));
        EXPECT_EQ(a.height, 1080);
        // The top right of the screen: outside the corner where a picture left at its size would sit.
        size_t lit = 0;
        for (double end = harnessNow() + 30; harnessNow() < end && lit < 50; usleep(200000))
            lit = litPixels(watch.dpy, 1300, 0, 620, 350);
        EXPECT_GE(lit, 50u) << "lit pixels in the top right of the screen";
        EXPECT_EQ("vandrel_glut", processName(program.pid));
        ASSERT_TRUE(typeEscape(w));
        EXPECT_EQ(program.finish(400), 0) << program.output();
        std::string out = program.output();
        EXPECT_NE(out.find("SOUND: no sound device"), std::string::npos) << out;
        for (const char *failure : {"Cannot", "No shader", "not linked"})
            EXPECT_EQ(out.find(failure), std::string::npos) << out;
        program.folder.clear();
        watch.mapped.clear();
    }
    // True while the program has not ended.
    bool running()
    {
        int status;
        return program.pid > 0 && waitpid(program.pid, &status, WNOHANG) == 0;
    }
};

TEST_F(GlutProgram, SizeFromExactlyTwoArgumentsAndEscapeReleasesTheDemoWithItsContext)
{
    // Exactly two whole numbers from 64 to 16384 give the size, cut down in one line to the
    // largest picture this OpenGL renders (at most 8192 wide, and 16:9 of that width: 4608
    // high); any other two arguments are said once and replaced by 1024x768; one or three
    // arguments keep 1024x768 without a word.
    auto refused = [](const char *w, const char *h) {
        return std::string("GLUT: the size \"") + w + " " + h +
               "\" is not two whole numbers from 64 to 16384; the demo runs at 1024x768\n";
    };
    auto cut = [](const char *asked, const char *runs) {
        return std::string("GLUT: ") + asked + " is more than this OpenGL can render (at most 8192x4608); the demo runs at " +
               runs + "\n";
    };
    struct Case { std::vector<std::string> args; const char *size; std::string said; };
    const Case cases[] = {
        {{}, "1024 768", ""},
        {{"1280"}, "1024 768", ""},
        {{"1280", "720", "3"}, "1024 768", ""},
        {{"1280", "720"}, "1280 720", ""},
        {{"63", "64"}, "1024 768", refused("63", "64")},
        {{"64", "63"}, "1024 768", refused("64", "63")},
        {{"64", "64"}, "64 64", ""},
        {{"8192", "4608"}, "8192 4608", ""},
        {{"8193", "100"}, "8192 100", cut("8193x100", "8192x100")},
        {{"100", "4609"}, "100 4608", cut("100x4609", "100x4608")},
        {{"16384", "16384"}, "8192 4608", cut("16384x16384", "8192x4608")},
        {{"16385", "64"}, "1024 768", refused("16385", "64")},
        {{"64", "16385"}, "1024 768", refused("64", "16385")},
        {{"+640", "480"}, "1024 768", refused("+640", "480")},
        {{"0", "0"}, "1024 768", refused("0", "0")},
        {{"-5", "7"}, "1024 768", refused("-5", "7")},
        {{"abc", "def"}, "1024 768", refused("abc", "def")},
        {{"640x", "480"}, "1024 768", refused("640x", "480")},
    };
    for (const Case &c : cases) {
        std::string args;
        for (const std::string &a : c.args)
            args += a + " ";
        SCOPED_TRACE("vandrel_glut " + args);
        Window w = start(GLUTLOOP, c.args);
        ASSERT_NE(w, None) << program.output();
        ASSERT_TRUE(typeEscape(w));
        EXPECT_EQ(program.finish(30), 0) << program.output();
        std::string out = program.output();
        EXPECT_NE(out.find(std::string("InitVandrel ") + c.size + "\n"), std::string::npos) << out;
        if (c.said.empty()) {
            EXPECT_EQ(out.find("GLUT:"), std::string::npos) << "silent: " << out;
        } else {
            EXPECT_EQ(out.find(c.said), 0u) << out;
            EXPECT_EQ(out.find("GLUT:", 1), std::string::npos) << "one line: " << out;
        }
        EXPECT_NE(out.find("FreeVandrel after some frames, GL context current\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("FreeVandrel", out.find("FreeVandrel") + 1), std::string::npos) << "released twice: " << out;
        watch.mapped.clear();
    }
}

TEST_F(GlutProgram, ThePictureIsFittedToTheFullScreenWindow)
{
    Window w = start(GLUTLOOP, {"640", "360"});
    ASSERT_NE(w, None) << program.output();
    // The toolkit goes full screen once its loop runs; the director hears of the real size.
    double end = harnessNow() + 30;
    while (program.output().find("ResizeVandrel 1920 1080\n") == std::string::npos && harnessNow() < end)
        usleep(50000);
    ASSERT_TRUE(typeEscape(w));
    EXPECT_EQ(program.finish(30), 0) << program.output();
    std::string out = program.output();
    EXPECT_NE(out.find("ResizeVandrel 1920 1080\n"), std::string::npos) << out;
    EXPECT_LT(out.find("InitVandrel 640 360\n"), out.find("ResizeVandrel")) << "resized before the demo was there: " << out;
}

TEST_F(GlutProgram, ClosingTheWindowEndsTheProgramLikeEscape)
{
    Window w = start(GLUTLOOP, {"640", "480"});
    ASSERT_NE(w, None) << program.output();
    ASSERT_TRUE(waitForAFrame(w)) << program.output();
    sendCloseRequest(watch.dpy, w);
    EXPECT_EQ(program.finish(30), 0) << program.output();
    EXPECT_NE(program.output().find("FreeVandrel after some frames, GL context current\n"), std::string::npos)
        << program.output();
}

TEST_F(GlutProgram, OtherKeysDoNothing)
{
    Window w = start(GLUTLOOP, {"640", "480"});
    ASSERT_NE(w, None) << program.output();
    // The keys are watched arriving at the program's window, and Escape, typed the same way
    // after them, still ends it: they reached the program and it let them pass.
    XSelectInput(watch.dpy, w, KeyPressMask);
    XSync(watch.dpy, False);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(w), "key", "a", "space", "Return", "q", "x"}));
    // xdotool has ended, so the server has made its key events; once it has answered this
    // connection too, the events it sent here are in the queue.
    XSync(watch.dpy, False);
    int pressed = 0;
    while (XPending(watch.dpy) > 0) {
        XEvent e;
        XNextEvent(watch.dpy, &e);
        pressed += e.type == KeyPress && e.xkey.window == w;
    }
    EXPECT_EQ(pressed, 5) << "key presses that reached the window";
    EXPECT_TRUE(running()) << program.output();
    EXPECT_EQ(program.output().find("FreeVandrel"), std::string::npos);
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_EQ(program.finish(30), 0) << program.output();
    EXPECT_NE(program.output().find("FreeVandrel"), std::string::npos) << program.output();
}

// The whole program, started from its run folder, covers the screen under its own name and ends
// on Escape (started elsewhere: the tests below).
TEST_F(GlutProgram, TheWholeProgramCoversTheScreenUnderItsOwnNameAndEndsOnEscape)
{
    coversTheScreenUnderItsOwnName(VANDREL_GLUT, "", {"1280", "720"});
}

// The release as a user installs it (`cmake --install` to a prefix): the release folder whole
// under PREFIX/lib/vandrel, relative links to its three programs in PREFIX/bin and nothing
// else in the prefix. The installed vandrel_glut, started through its link from the root
// folder, plays as the build's does; the installed capture tool, started through its link
// from another folder, renders the frame that the build's tool renders.
TEST_F(GlutProgram, TheInstalledReleasePlaysThroughItsLinks)
{
    std::string prefix = makeTempDir("install");
    std::string log = commandOutput(std::string(CMAKE_COMMAND) + " --install '" VANDREL_BUILD_DIR "' --prefix '" +
                                    prefix + "' 2>&1; echo status $?");
    ASSERT_NE(log.find("status 0\n"), std::string::npos) << log;
    EXPECT_EQ(filesEndingIn(prefix, "", true), (std::vector<std::string>{".", "..", "bin", "lib"}));
    EXPECT_EQ(filesEndingIn(prefix + "/lib", "", true), (std::vector<std::string>{".", "..", "vandrel"}));
    EXPECT_EQ(filesEndingIn(prefix + "/bin", "", true),
              (std::vector<std::string>{".", "..", "vandrel", "vandrel-capture", "vandrel_glut"}));
    for (const char *name : {"vandrel", "vandrel_glut", "vandrel-capture"}) {
        char target[256] = {};
        readlink((prefix + "/bin/" + name).c_str(), target, sizeof target - 1);
        EXPECT_EQ(std::string("../lib/vandrel/") + name, target);
    }
    for (const char *file : {"data/mantra.ogg", "data/texture/zero.png", "shaders/post.vs"})
        EXPECT_EQ(access((prefix + "/lib/vandrel/" + file).c_str(), R_OK), 0) << file;

    coversTheScreenUnderItsOwnName(prefix + "/bin/vandrel_glut", "/", {"640", "360"});

    std::string built = makeTempDir("capture-built"), installed = makeTempDir("capture-installed");
    for (const std::string &tool : {std::string(CAPTURE_TOOL), prefix + "/bin/vandrel-capture"}) {
        Child capture;
        capture.folder = tool == CAPTURE_TOOL ? built : installed;
        ASSERT_TRUE(capture.start({tool, "--size", "320x180", "--at", "3", "--out", "shots"}));
        EXPECT_EQ(capture.finish(300), 0) << capture.output();
    }
    std::string frame = fileBytes(built + "/shots/t003.000.png");
    EXPECT_GT(frame.size(), 1000u);
    EXPECT_TRUE(fileBytes(installed + "/shots/t003.000.png") == frame) << "the installed tool's frame differs";
}

// Started where a launcher or a shell elsewhere would start it (the root folder, a home folder
// with an empty data/ or a data/ of the user's own, or through a link in the user's bin/), the
// program finds data/ and shaders/ beside itself without a word: its window shows the opening
// (lit pixels, not the black of a demo without its files), the wave writer gets the music, and
// it plays under its own name, as ps, pgrep and killall see it.
TEST_F(GlutProgram, FromAnotherFolderItPlaysWithPictureAndSoundUnderItsOwnName)
{
    std::string sound = makeTempDir("glut-sound"), bin = makeTempDir("home-bin");
    std::string link = bin + "/vandrel_glut";
    ASSERT_EQ(0, symlink(VANDREL_GLUT, link.c_str()));
    struct Case { std::string what, folder, exe; };
    std::vector<Case> cases;
    for (const StartFolder &f : foreignStartFolders())
        cases.push_back({f.what, f.path, VANDREL_GLUT});
    cases.push_back({"a link in the user's bin/, from a home with a data/ of its own", foreignStartFolders()[2].path,
                     link});
#ifdef __SANITIZE_ADDRESS__
    // Loading takes minutes under the sanitizers, and which folder is found owes nothing to
    // them: the root folder alone there.
    cases.resize(1);
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string conf = sound + "/wave.conf", wav = sound + "/out.wav";
        std::ofstream(conf) << "[general]\ndrivers = wave\nsample-type = int16\nchannels = stereo\n[wave]\nfile = "
                            << wav << "\n";
        unlink(wav.c_str());
        program.folder = c.folder;
        std::vector<std::string> argv = {c.exe, "640", "360"};
        ASSERT_TRUE(program.start(argv, {"ALSOFT_CONF=" + conf}));
        Window w = watch.waitMappedNamed("Vandrel", 120);
        ASSERT_NE(w, None) << program.output();
        ASSERT_EQ(fullScreenWidth(w), 1920) << "the demo never finished loading\n" << program.output();
        size_t lit = 0;
        for (double end = harnessNow() + 60; harnessNow() < end && lit < 2000; usleep(200000))
            lit = litPixels(watch.dpy);
        EXPECT_GE(lit, 2000u) << "the window stays dark";
        EXPECT_EQ("vandrel_glut", processName(program.pid));
        usleep(1000000);   // a second of music for the wave writer
        ASSERT_TRUE(typeEscape(w));
        EXPECT_EQ(program.finish(400), 0) << program.output();
        std::string out = program.output();
        for (const char *failure : {"Cannot", "No shader", "not linked", "SOUND:", "MUSIC:"})
            EXPECT_EQ(out.find(failure), std::string::npos) << out;
        std::string bytes = fileBytes(wav);
        size_t loud = 0;
        for (size_t i = 100; i + 1 < bytes.size(); i += 2) {
            int16_t sample;
            memcpy(&sample, &bytes[i], 2);
            loud += std::abs(sample) > 300;
        }
        EXPECT_GT(loud, 4410u) << "the wave writer got no music (" << bytes.size() << " bytes)";
        watch.mapped.clear();
    }
}

// A copy of the release without its data/ (the programs and shaders/ only), started from the
// root folder: one line names the two folders it looked in, and the program carries on (the
// loaders say what is missing) until Escape.
TEST_F(GlutProgram, ACopyWithoutItsDataSaysOnceWhereItLookedAndCarriesOn)
{
    std::string copy = makeTempDir("release-without-data");
    std::string cmd = std::string("cp '") + VANDREL_GLUT + "' '" + copy + "/' && cp -r '" + VANDREL_RUN_DIR +
                      "/shaders' '" + copy + "/'";
    ASSERT_EQ(0, system(cmd.c_str())) << cmd;
    program.folder = "/";
    Window w = start((copy + "/vandrel_glut").c_str(), {"640", "360"}, 120);
    ASSERT_NE(w, None) << program.output();
    ASSERT_EQ(fullScreenWidth(w), 1920) << "the demo never finished loading\n" << program.output();
    ASSERT_TRUE(typeEscape(w));
    EXPECT_EQ(program.finish(400), 0) << program.output();
    std::string out = program.output();
    std::string line = "Cannot find the demo's files (shaders/post.vs, data/mantra.ogg) in \"/\" nor beside the "
                       "program in \"" + copy + "\": playing from \"/\"\n";
    size_t at = out.find(line);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find("Cannot find the demo's files", at + 1), std::string::npos) << "said twice: " << out;
    EXPECT_NE(out.find("data/texture/brellix.png"), std::string::npos) << "the loaders say what is missing: " << out;
}

TEST_F(GlutProgram, WithoutADisplayTheProgramEndsWithAClearLine)
{
    ASSERT_TRUE(program.start({GLUTLOOP}, {}, {"DISPLAY"}));
    EXPECT_EQ(program.finish(30), 1) << program.output();
    std::string out = program.output();
    EXPECT_NE(out.find("GLUT: failed to open display"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one line: " << out;
}

TEST_F(GlutProgram, WithoutOpenGL41TheProgramEndsWithAClearLine)
{
    ASSERT_TRUE(program.start({VANDREL_GLUT}, {"MESA_GL_VERSION_OVERRIDE=3.3"}));
    EXPECT_EQ(program.finish(60), 1) << program.output();
    std::string out = program.output();
    EXPECT_NE(out.find("GLUT: OpenGL 4.1 is needed"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "one line: " << out;
}
