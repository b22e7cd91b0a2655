// The demo window under a real X server (Xvfb) with Mesa's GL: the context, the full-screen
// mode switch and its restore, and the failures (no display, no OpenGL 4.1).
#include <gtest/gtest.h>
#include "gl.h"       // first: the GL entry points with their prototypes
#include "bx_x11.h"
#include "x11_harness.h"
#include <X11/Xatom.h>
#include <GL/glxext.h>   // GLX_SWAP_INTERVAL_EXT
#include <dlfcn.h>      // dlsym: the GL library's own answers
#include <cstdlib>
#include <string>

// A connection of the test's own, to see the screen as other clients see it.
class X11 : public ::testing::Test {
protected:
    Display *probe = NULL;
    ScreenMode original;

    void SetUp() override
    {
        probe = XOpenDisplay(NULL);
        ASSERT_NE(probe, nullptr) << "these tests run under an X server (scripts/with-services)";
        original = currentMode(probe);
    }
    void TearDown() override
    {
        RestoreScene();
        if (probe) {
            if (!(currentMode(probe) == original))
                setMode(probe, original);   // leave the server as found for the next test
            XCloseDisplay(probe);
        }
    }
    // The atoms of the window's _NET_WM_STATE property, as the window manager would read them.
    std::vector<Atom> wmState(Window w)
    {
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char *data = NULL;
        std::vector<Atom> atoms;
        XGetWindowProperty(probe, w, XInternAtom(probe, "_NET_WM_STATE", False), 0, 16, False,
                           XA_ATOM, &type, &format, &n, &after, &data);
        for (unsigned long i = 0; i < n; i++)
            atoms.push_back(((Atom *)data)[i]);
        if (data)
            XFree(data);
        return atoms;
    }
    // The close protocol the window takes part in.
    bool takesCloseRequests(Window w)
    {
        Atom *protocols = NULL;
        int n = 0;
        bool found = false;
        if (XGetWMProtocols(probe, w, &protocols, &n)) {
            for (int i = 0; i < n; i++)
                found |= protocols[i] == XInternAtom(probe, "WM_DELETE_WINDOW", False);
            XFree(protocols);
        }
        return found;
    }
};

TEST_F(X11, GivesACurrentForwardCompatibleCoreContextOfAtLeast41)
{
    ASSERT_EQ(CreateScene(320, 240, 0), 0);
    EXPECT_EQ(glXGetCurrentContext(), bx_context);
    EXPECT_EQ(glXGetCurrentDrawable(), bx_window);
    GLint major = 0, minor = 0, profile = 0, flags = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    EXPECT_GE(major * 10 + minor, 41) << glGetString(GL_VERSION);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_TRUE(flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT);

    // The configuration is double-buffered with a depth buffer: a cleared back buffer reads back.
    GLint depthBits = 0, doubleBuffer = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffer);
    EXPECT_GE(depthBits, 12);
    EXPECT_TRUE(doubleBuffer);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[0], 0);
    glXSwapBuffers(bx_display, bx_window);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    EXPECT_TRUE(takesCloseRequests(bx_window));
    RestoreScene();
    EXPECT_EQ(bx_display, nullptr);
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    RestoreScene();   // a second call finds nothing left to release
}

// Stand-ins for the GLX driver's answers: while `fakeExtensions` is set, the extension list
// is that text and the three swap-interval entry points record their calls; otherwise the
// GL library answers. Defined in the test program, they take the place of the library's.
static const char *fakeExtensions = nullptr;
static std::string swapCalls;

static void fakeSwapIntervalEXT(Display *, GLXDrawable drawable, int interval)
{
    swapCalls += "EXT(" + std::string(drawable == bx_window ? "window" : "?") + "," + std::to_string(interval) + ")";
}
static int fakeSwapIntervalMESA(unsigned int interval)
{
    swapCalls += "MESA(" + std::to_string(interval) + ")";
    return 0;
}
static int fakeSwapIntervalSGI(int interval)
{
    swapCalls += "SGI(" + std::to_string(interval) + ")";
    return 0;
}

extern "C" const char *glXQueryExtensionsString(Display *dpy, int screen)
{
    static auto real = (const char *(*)(Display *, int))dlsym(RTLD_NEXT, "glXQueryExtensionsString");
    return fakeExtensions ? fakeExtensions : real(dpy, screen);
}

extern "C" __GLXextFuncPtr glXGetProcAddress(const GLubyte *name)
{
    static auto real = (__GLXextFuncPtr(*)(const GLubyte *))dlsym(RTLD_NEXT, "glXGetProcAddress");
    std::string n = (const char *)name;
    if (fakeExtensions && n == "glXSwapIntervalEXT") return (__GLXextFuncPtr)fakeSwapIntervalEXT;
    if (fakeExtensions && n == "glXSwapIntervalMESA") return (__GLXextFuncPtr)fakeSwapIntervalMESA;
    if (fakeExtensions && n == "glXSwapIntervalSGI") return (__GLXextFuncPtr)fakeSwapIntervalSGI;
    return real(name);
}

// One vertical blank per swap through the first swap-control extension the driver offers,
// in the order EXT, MESA, SGI; with none of them (a longer name does not count) nothing is
// called. Mesa under Xvfb offers none, so the real driver's case is the last row.
TEST_F(X11, AsksForOneVerticalBlankPerSwapWhereTheDriverOffersSwapControl)
{
    struct Case { const char *list, *used, *calls; };
    const Case cases[] = {
        {"GLX_ARB_x GLX_SGI_swap_control GLX_MESA_swap_control GLX_EXT_swap_control", "GLX_EXT_swap_control", "EXT(window,1)"},
        {"GLX_SGI_swap_control GLX_MESA_swap_control", "GLX_MESA_swap_control", "MESA(1)"},
        {"GLX_SGI_swap_control", "GLX_SGI_swap_control", "SGI(1)"},
        {"GLX_EXT_swap_control_tear GLX_SGI_video_sync", nullptr, ""},
        {"", nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        fakeExtensions = c.list;
        swapCalls.clear();
        ASSERT_EQ(CreateScene(320, 240, 0), 0);   // CreateScene asks once
        EXPECT_EQ(swapCalls, c.calls);
        const char *used = SyncSwapToVBlank();
        EXPECT_STREQ(used, c.used);
        RestoreScene();
        fakeExtensions = nullptr;
    }

    // The real driver: what it offers is used, and the drawable reports the interval.
    ASSERT_EQ(CreateScene(320, 240, 0), 0);
    const char *list = glXQueryExtensionsString(bx_display, DefaultScreen(bx_display));
    const char *used = SyncSwapToVBlank();
    if (hasGLXExtension(list, "GLX_EXT_swap_control")) {
        EXPECT_STREQ(used, "GLX_EXT_swap_control");
        unsigned int interval = 0;
        glXQueryDrawable(bx_display, bx_window, GLX_SWAP_INTERVAL_EXT, &interval);
        EXPECT_EQ(interval, 1u);
    } else if (!hasGLXExtension(list, "GLX_MESA_swap_control") && !hasGLXExtension(list, "GLX_SGI_swap_control")) {
        EXPECT_EQ(used, nullptr) << list;
    }
    RestoreScene();
}

// Extension names match whole words only: a longer name that starts with the one looked for
// does not count.
TEST(GLXExtensions, NamesMatchAsWholeWords)
{
    struct Case { const char *list, *name; bool found; };
    const Case cases[] = {
        {"GLX_ARB_x GLX_EXT_swap_control GLX_MESA_y", "GLX_EXT_swap_control", true},
        {"GLX_EXT_swap_control", "GLX_EXT_swap_control", true},
        {"  GLX_SGI_swap_control  ", "GLX_SGI_swap_control", true},
        {"GLX_EXT_swap_control_tear GLX_MESA_swap_control", "GLX_EXT_swap_control", false},
        {"GLX_MESA_swap_control", "GLX_MESA_swap", false},
        {"", "GLX_EXT_swap_control", false},
        {nullptr, "GLX_EXT_swap_control", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hasGLXExtension(c.list, c.name), c.found) << (c.list ? c.list : "(null)") << " / " << c.name;
}

// Windowed, and full screen at sizes the screen lists (modes added to Xvfb's output for the
// test) and at one it does not: only full screen at a listed size switches the mode (to that
// size at 60 Hz, the rotation kept); full screen asks the window manager for a full-screen
// window whatever the size; nothing is said; the restore puts back size, rate and rotation.
TEST_F(X11, TheModeSwitchesOnlyFullScreenAtAListedSizeAndRestoreScenePutsItBack)
{
    struct Case { int width, height, fullscreen; bool listed, switches; };
    const Case cases[] = {
        {800, 600, 0, true, false},
        {800, 600, 1, true, true},
        {1024, 768, 1, true, true},
        {1000, 700, 1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.fullscreen ? " full screen" : " windowed"));
        if (c.listed)
            ASSERT_TRUE(addScreenMode(probe, c.width, c.height));
        else
            ASSERT_FALSE(sizeListed(probe, c.width, c.height));
        testing::internal::CaptureStdout();
        int result = CreateScene(c.width, c.height, c.fullscreen);
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, 0);
        EXPECT_EQ(out, "");
        ScreenMode now = currentMode(probe);
        if (c.switches) {
            EXPECT_EQ(now.width, c.width);
            EXPECT_EQ(now.height, c.height);
            EXPECT_EQ(now.rate, 60);
            EXPECT_EQ(now.rotation, original.rotation);
        } else {
            EXPECT_EQ(now, original);
        }
        if (!c.fullscreen) {
            EXPECT_EQ(bx_screen_conf, nullptr) << "a windowed run reads no screen configuration";
        }
        std::vector<Atom> state = wmState(bx_window);
        if (c.fullscreen) {
            ASSERT_EQ(state.size(), 1u);
            EXPECT_EQ(state[0], XInternAtom(probe, "_NET_WM_STATE_FULLSCREEN", False));
        } else {
            EXPECT_TRUE(state.empty());
        }
        testing::internal::CaptureStdout();
        RestoreScene();
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(currentMode(probe), original);
        EXPECT_EQ(out, "");
    }
}

TEST_F(X11, NoDisplayGivesMinusOneWithAClearLine)
{
    std::string display = getenv("DISPLAY");
    unsetenv("DISPLAY");
    testing::internal::CaptureStdout();
    int result = CreateScene(640, 480, 1);
    std::string out = testing::internal::GetCapturedStdout();
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(bx_display, nullptr);
    EXPECT_NE(out.find("Cannot open the X display"), std::string::npos) << out;
    EXPECT_EQ(currentMode(probe), original);
}

// Mesa's softpipe driver offers OpenGL 3.3 at most: the 4.1 request fails with an X error,
// which must neither end the process nor go unreported. Run in a process of its own, as
// the driver is chosen when the GL library first opens the display. llvmpipe beside it
// shows that the probe itself works.
TEST_F(X11, NoOpenGL41GivesMinusOneWithAClearLine)
{
    struct Case { const char *driver; int status; const char *output; };
    const Case cases[] = {
        {"GALLIUM_DRIVER=llvmpipe", 0, "context 4."},
        {"GALLIUM_DRIVER=softpipe", 2, "Cannot create an OpenGL 4.1 core context"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.driver);
        Child probeProgram;
        ASSERT_TRUE(probeProgram.start({X11_PROBE}, {c.driver, "LIBGL_ALWAYS_SOFTWARE=1"}));
        EXPECT_EQ(probeProgram.finish(60), c.status);
        EXPECT_NE(probeProgram.output().find(c.output), std::string::npos) << probeProgram.output();
    }
}
