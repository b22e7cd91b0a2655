// test_glut_program.cpp - the GLUT program under Xvfb with the real freeglut, worked from
// outside as a viewer would: real keys through XTEST, the window manager's close request.
// `glutloop` is the real glut_main with stand-ins for the director that say what they were
// asked; `vandrel_glut` is the whole program (its sound goes to an output that cannot open,
// so it runs silently on its clock), also started from folders that are not the demo's.
#include <gtest/gtest.h>
#include "x11_harness.h"   // WindowWatch, Child, typeEscape, xdotool, sendCloseRequest, windowPixels
#include "test_util.h"     // makeTempDir, fileBytes, foreignStartFolders
#include <algorithm>       // std::count, std::max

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
    // True while the program has not ended.
    bool running()
    {
        int status;
        return program.pid > 0 && waitpid(program.pid, &status, WNOHANG) == 0;
    }
};

TEST_F(GlutProgram, SizeFromExactlyTwoArgumentsAndEscapeReleasesTheDemoWithItsContext)
{
    // A size that is not two whole numbers from 64 to 16384 is said once and replaced.
    struct Case { std::vector<std::string> args; const char *size; bool refused; };
    const Case cases[] = {
        {{}, "1024 768", false},          {{"1280"}, "1024 768", false},      {{"1280", "720"}, "1280 720", false},
        {{"1280", "720", "3"}, "1024 768", false}, {{"800", "600"}, "800 600", false},
        {{"0", "0"}, "1024 768", true},   {{"-5", "7"}, "1024 768", true},    {{"abc", "def"}, "1024 768", true},
        {{"99999", "99999"}, "1024 768", true}, {{"640x", "480"}, "1024 768", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size + std::string(c.refused ? ", refused" : ""));
        Window w = start(GLUTLOOP, c.args);
        ASSERT_NE(w, None) << program.output();
        ASSERT_TRUE(typeEscape(w));
        EXPECT_EQ(program.finish(30), 0) << program.output();
        std::string out = program.output();
        EXPECT_NE(out.find(std::string("InitVandrel ") + c.size + "\n"), std::string::npos) << out;
        size_t said = out.find("GLUT: the size \"");
        EXPECT_EQ(said != std::string::npos, c.refused) << out;
        if (c.refused) {
            EXPECT_NE(out.find(" is not two whole numbers from 64 to 16384; the demo runs at 1024x768\n"),
                      std::string::npos) << out;
            EXPECT_EQ(out.find("GLUT:", said + 1), std::string::npos) << "one line: " << out;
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
    usleep(300000);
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
    usleep(500000);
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

TEST_F(GlutProgram, TheWholeProgramCoversTheScreenAndEndsOnEscape)
{
    // The window shows before the demo loads (minutes under the sanitizers).
    Window w = start(VANDREL_GLUT, {"1280", "720"}, 120);
    ASSERT_NE(w, None) << program.output();
    EXPECT_EQ(fullScreenWidth(w), 1920) << "full screen on the 1920x1080 test screen";
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(watch.dpy, w, &a));
    EXPECT_EQ(a.height, 1080);
    // The picture is built at 1280x720 and fills the screen: the night sky's stars show in
    // the top right, outside the 1280x720 corner where a picture left at its size would sit.
    int lit = 0;
    for (int attempt = 0; attempt < 40 && lit < 50; attempt++) {
        usleep(250000);
        XImage *image = XGetImage(watch.dpy, DefaultRootWindow(watch.dpy), 1300, 0, 620, 350, AllPlanes, ZPixmap);
        lit = 0;
        for (int y = 0; image && y < image->height; y++)
            for (int x = 0; x < image->width; x++) {
                unsigned long p = XGetPixel(image, x, y);
                lit += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) > 120;
            }
        if (image)
            XDestroyImage(image);
    }
    EXPECT_GE(lit, 50) << "lit pixels in the top right of the screen";
    ASSERT_TRUE(typeEscape(w));
    EXPECT_EQ(program.finish(400), 0) << program.output();
    EXPECT_NE(program.output().find("SOUND: no sound device"), std::string::npos) << program.output();
}

// Share of the screen's pixels with a channel above 40: the opening's logo over the ant's
// night lights some; a demo without its files stays black.
static size_t litPixels(Display *dpy)
{
    Window root = DefaultRootWindow(dpy);
    XWindowAttributes screen;
    if (!XGetWindowAttributes(dpy, root, &screen))
        return 0;
    std::vector<uint8_t> px = windowPixels(dpy, root, screen.width, screen.height);
    size_t lit = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        lit += std::max(px[i], std::max(px[i + 1], px[i + 2])) > 40;
    return lit;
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
