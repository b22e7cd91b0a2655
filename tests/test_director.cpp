// test_director.cpp - the director with the real renderer, shaders and textures on a headless
// context, and recording stand-ins linked in place of the scenes, the sky and the per-program
// hooks: the initialisation order and the shared projection, the scene and overlay schedules
// as tables of times, what a frame shows through the post-process, the release order, and
// start-up with a missing logo or a missing or broken post-process shader.
#include "glcontext.h"
#include "director_helpers.h"
#include "vandrel.h"
#include "matrix.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// ---- stand-ins: every call is recorded in order ----------------------------------------
static std::vector<std::string> calls;
static std::vector<double> drawTimes;     // the demo time of every scene draw, in order
static float *antProjection = nullptr, *molProjection = nullptr, *greetingsProjection = nullptr;
static double clockValue = 0;

// What InitVandrel had done by the time the sky was initialised.
struct Snapshot {
    GLuint framebuffer = 0, program = 0, logos[4] = {0, 0, 0, 0}, fallback = 0;
    GLfloat clear[4] = {1, 1, 1, 1};
    GLboolean depthTest = GL_FALSE, blend = GL_FALSE;
};
static Snapshot atSky;
static bool rendererGoneAtFreeSky = false;

void PrepareVandrel() { calls.push_back("PrepareVandrel"); }
// None, as in vandrel, unless a test asks for the GLUT program's fifth logo.
static const char *fallbackFile = nullptr;
const char *FallbackLogoFile()
{
    calls.push_back("FallbackLogoFile");
    return fallbackFile;
}
void StartShow() { calls.push_back("StartShow"); }
double ReadDemoClock() { calls.push_back("ReadDemoClock"); return clockValue; }
void EndShow() { calls.push_back("EndShow"); }

void initSky()
{
    calls.push_back("initSky");
    atSky.framebuffer = render.framebuffer;
    atSky.program = render.screen_prg;
    GLuint logos[4] = {bxtex, crewtex, velgardtex, titletex};
    for (int i = 0; i < 4; i++)
        atSky.logos[i] = logos[i];
    atSky.fallback = zerotex;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, atSky.clear);
    atSky.depthTest = glIsEnabled(GL_DEPTH_TEST);
    atSky.blend = glIsEnabled(GL_BLEND);
}
void drawSky(const float *, const float *, float) {}
void freeSky()
{
    calls.push_back("freeSky");
    rendererGoneAtFreeSky = !glIsFramebuffer(render.framebuffer);
}

// The ant stand-in fills the off-screen picture with one colour, so that frames show what
// the post-process makes of a scene.
static const float SCENE[3] = {0.2f, 0.4f, 0.6f};
void initAntScene(float *p) { calls.push_back("initAntScene"); antProjection = p; }
void antScene(double t)
{
    calls.push_back("antScene");
    drawTimes.push_back(t);
    const GLfloat colour[4] = {SCENE[0], SCENE[1], SCENE[2], 1};
    glClearBufferfv(GL_COLOR, 0, colour);      // the first output only, as a scene's program writes it
}
void freeAntScene() { calls.push_back("freeAntScene"); }
void initMolScene(float *p) { calls.push_back("initMolScene"); molProjection = p; }
// The molecule stand-in, when asked, lights a small square of the second colour buffer only.
static bool molGlows = false;
void molScene(double t)
{
    calls.push_back("molScene");
    drawTimes.push_back(t);
    if (!molGlows)
        return;
    const GLfloat white[4] = {1, 1, 1, 1};
    glEnable(GL_SCISSOR_TEST);
    glScissor(GL_TEST_WIDTH / 2 - 2, GL_TEST_HEIGHT / 2 - 2, 4, 4);
    glClearBufferfv(GL_COLOR, 1, white);
    glDisable(GL_SCISSOR_TEST);
}
void freeMolScene() { calls.push_back("freeMolScene"); }
void initGreetings(float *p) { calls.push_back("initGreetings"); greetingsProjection = p; }
void greetingsScene(double t) { calls.push_back("greetingsScene"); drawTimes.push_back(t); }
void freeGreetings() { calls.push_back("freeGreetings"); }
static float *fractalProjection = nullptr;
void initFractalScene(float *p) { calls.push_back("initFractalScene"); fractalProjection = p; }
void fractalScene(double t) { calls.push_back("fractalScene"); drawTimes.push_back(t); }
void freeFractalScene() { calls.push_back("freeFractalScene"); }
static float *embryoProjection = nullptr;
void initEmbryoScene(float *p) { calls.push_back("initEmbryoScene"); embryoProjection = p; }
void embryoScene(double t) { calls.push_back("embryoScene"); drawTimes.push_back(t); }
void freeEmbryoScene() { calls.push_back("freeEmbryoScene"); }
static float *atomProjection = nullptr;
void initAtomScene(float *p) { calls.push_back("initAtomScene"); atomProjection = p; }
void atomScene(double t) { calls.push_back("atomScene"); drawTimes.push_back(t); }
void freeAtomScene() { calls.push_back("freeAtomScene"); }

// ---- helpers ------------------------------------------------------------------------------
// Every Director test starts from its own InitVandrel in the real run folder and releases
// it at its end: no test reads what another one left (the call list above included).
static std::string initOutput;
static std::vector<std::string> initCalls;   // what InitVandrel called, in order
static std::vector<double> initDrawTimes;    // the warm-up's scene draws

class Director : public ::testing::Test {
protected:
    bool running = false;
    void SetUp() override
    {
        REQUIRE_GL();
        calls.clear();
        drawTimes.clear();
        initOutput = captureStdout([] { InitVandrel(GL_TEST_WIDTH, GL_TEST_HEIGHT); });
        initCalls = calls;
        initDrawTimes = drawTimes;
        calls.clear();
        running = true;
    }
    void TearDown() override
    {
        if (running)
            FreeVandrel();
    }
};

// The calls of the initialisation without the warm-up's scene draws.
static std::vector<std::string> withoutDraws(std::vector<std::string> list)
{
    list.erase(std::remove_if(list.begin(), list.end(), [](const std::string &c) {
                   return c.size() > 5 && c.compare(c.size() - 5, 5, "Scene") == 0 && c.compare(0, 4, "init") != 0;
               }), list.end());
    return list;
}

// One frame at demo time t, read back from the window.
static Picture frameAt(double t)
{
    clockValue = t;
    PlayVandrel();
    Picture p;
    p.width = GL_TEST_WIDTH;
    p.height = GL_TEST_HEIGHT;
    p.rgba = offscreenReadPixels(GL_TEST_WIDTH, GL_TEST_HEIGHT);
    return p;
}

static int maxChannel(const Picture &p)
{
    int m = 0;
    for (size_t i = 0; i < p.rgba.size(); i++)
        if (i % 4 != 3)
            m = std::max(m, (int)p.rgba[i]);
    return m;
}

// ---- tests ----------------------------------------------------------------------------------
TEST_F(Director, InitialisesInOrderAndHandsEverySceneTheSharedProjection)
{
    const std::vector<std::string> order = {"PrepareVandrel", "FallbackLogoFile", "initSky",
                                            "initAntScene", "initMolScene", "initGreetings",
                                            "initFractalScene",
                                            "initEmbryoScene", "initAtomScene",
                                            "StartShow"};
    EXPECT_EQ(order, withoutDraws(initCalls));
    EXPECT_EQ("", initOutput) << "a clean start-up prints nothing";

    // Before the sky: GL state, renderer with its post-process program, the four logos.
    EXPECT_NE(0u, atSky.framebuffer);
    EXPECT_NE(0u, atSky.program);
    EXPECT_EQ(0.0f, atSky.clear[0] + atSky.clear[1] + atSky.clear[2] + atSky.clear[3]);
    EXPECT_TRUE(atSky.depthTest);
    EXPECT_TRUE(atSky.blend);
    for (GLuint logo : atSky.logos)
        EXPECT_NE(0u, logo);
    // Mesa hands out texture names in ascending order: the logos load as maker group,
    // credits, event, title; the fallback logo after them.
    EXPECT_LT(atSky.logos[0], atSky.logos[1]);
    EXPECT_LT(atSky.logos[1], atSky.logos[2]);
    EXPECT_LT(atSky.logos[2], atSky.logos[3]);
    EXPECT_EQ(0u, atSky.fallback);
    // Made for 1920 pixels across, the logos minify through their mipmaps in smaller windows.
    for (GLuint logo : atSky.logos) {
        GLint filter = 0;
        glBindTexture(GL_TEXTURE_2D, logo);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(GL_LINEAR_MIPMAP_NEAREST, filter);
    }
    EXPECT_EQ(2u, render.colorbuffernum);
    EXPECT_EQ(2u, render.screenshadernum);

    // One matrix, shared by address, built with 35 degrees, aspect 1.7777f, 0.1 to 1500.
    EXPECT_EQ(pmatrix, antProjection);
    EXPECT_EQ(pmatrix, molProjection);
    EXPECT_EQ(pmatrix, greetingsProjection);
    EXPECT_EQ(pmatrix, fractalProjection);
    EXPECT_EQ(pmatrix, embryoProjection);
    EXPECT_EQ(pmatrix, atomProjection);
    float expected[16];
    perspectiveMatrix(expected, 35, 1.7777f, 0.1f, 1500);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(expected[i], pmatrix[i]) << "element " << i;
}

// Before the clock starts, one frame of every stretch of the timeline is drawn: the first
// frame's instant, then the middle of each stretch between the logo cuts and the scenes'
// windows and turns, except the tunnel's first minute (its carried arcs would move). The
// times are worked out by hand from the timeline; the scissor is off afterwards, the
// projection as built (checked above) and the off-screen framebuffer bound for the first frame.
TEST_F(Director, WarmUpDrawsEveryStretchOnceBeforeTheClockStarts)
{
    size_t start = std::find(initCalls.begin(), initCalls.end(), "StartShow") - initCalls.begin();
    size_t lastInit = 0;
    for (size_t i = 0; i < initCalls.size(); i++)
        if (initCalls[i].compare(0, 4, "init") == 0)
            lastInit = i;
    ASSERT_LT(start, initCalls.size());
    for (size_t i = lastInit + 1; i < start; i++)
        EXPECT_EQ(initCalls[i].compare(initCalls[i].size() - 5, 5, "Scene"), 0) << initCalls[i];
    // The ant below 60 s, the molecules at 90 s, the tunnel and the fractal's wall together
    // (tunnel first), the wall alone, the shaft, the atom, the embryo before and after its
    // camera comes to rest.
    const std::vector<double> expected = {0.0, 3.7, 11.25, 18.765, 26.475, 45.26, 90.0,
                                          187.5, 187.5, 196.0, 226.0, 270.0, 300.0, 322.5};
    ASSERT_EQ(expected.size(), initDrawTimes.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_NEAR(expected[i], initDrawTimes[i], 1e-9) << "draw " << i;
    for (double t : initDrawTimes)
        EXPECT_FALSE(t > 120 && t < 180) << t;
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((GLint)render.framebuffer, bound);   // no frame drawn yet since InitVandrel
}

TEST_F(Director, SceneScheduleTable)
{
    // The scenes the director draws, in drawing order, with their windows (open at both
    // ends). A scene joins the table when it joins the director; where two windows overlap
    // both draw, in table order.
    struct Window { const char *scene; double from, to; };
    const Window timeline[] = {
        {"antScene", -INFINITY, 60},
        {"molScene", 60, 120},
        {"greetingsScene", 120, 195},
        {"fractalScene", 180, 255},
        {"atomScene", 255, 285},
        {"embryoScene", 285, 330},
    };
    const double times[] = {-1e6, -0.5, 0, 30, 59.999, 60, 60.001, 119.999, 120, 120.001, 179.999,
                            180, 180.001, 187.5, 194.999, 195, 195.001, 254.999, 255, 255.001,
                            284.999, 285, 285.001, 329.999, 330, 330.001, 1e6};
    for (double t : times) {
        std::vector<std::string> expected;
        for (const Window &w : timeline)
            if (t > w.from && t < w.to)
                expected.push_back(w.scene);
        calls.clear();
        selectScene(t);
        EXPECT_EQ(expected, calls) << "t = " << t;
    }
}

TEST_F(Director, OverlayScheduleTable)
{
    GLuint none = 0;
    struct Row { double t; GLuint *logo; };
    const Row rows[] = {
        {-3, &bxtex}, {0, &bxtex}, {7.399, &bxtex}, {7.4, &none}, {7.401, &titletex},
        {15.099, &titletex}, {15.1, &none}, {15.101, &crewtex}, {22.429, &crewtex}, {22.43, &none},
        {22.431, &velgardtex}, {30.519, &velgardtex}, {30.52, &none}, {30.521, &none},
        {100, &none}, {330, &none}, {1e6, &none},
    };
    GLuint glutLogo = 0;
    glGenTextures(1, &glutLogo);
    // First as vandrel (no fifth logo), then with a fifth logo where none is scheduled.
    for (GLuint fallback : {0u, glutLogo}) {
        zerotex = fallback;
        none = fallback;
        for (const Row &r : rows) {
            glUseProgram(render.screen_prg);
            selectPostProcess(r.t);
            GLint active = 0, bound = -1, unit = -1;
            glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            glGetUniformiv(render.screen_prg, glGetUniformLocation(render.screen_prg, "text"), &unit);
            EXPECT_EQ(GL_TEXTURE3, active) << "t = " << r.t;
            EXPECT_EQ((GLint)*r.logo, bound) << "t = " << r.t << ", fallback " << fallback;
            EXPECT_EQ(3, unit) << "t = " << r.t;
        }
    }
    zerotex = 0;
    glDeleteTextures(1, &glutLogo);
}

TEST_F(Director, FrameComposesSceneLogoAndFinish)
{
    Picture plain = frameAt(31);          // the ant stand-in's colour, no logo
    EXPECT_EQ((std::vector<std::string>{"ReadDemoClock", "antScene"}), calls);
    // Texture 0 on the overlay unit leaves the scene visible: the middle keeps its colour,
    // the corners fall off under the vignette but stay far from black.
    const uint8_t *mid = plain.at(GL_TEST_WIDTH / 2, GL_TEST_HEIGHT / 2);
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(SCENE[c] * 255, mid[c], 3) << "channel " << c;
    const uint8_t *corner = plain.at(2, 2);
    EXPECT_LT(corner[2], mid[2] - 20);
    EXPECT_GT(corner[2], mid[2] / 2);

    // With the maker group's logo: its letters cover part of the picture, the rest is the
    // same scene as without a logo (the logo's background lets the scene through).
    Picture logo = frameAt(3);
    size_t changed = 0, bright = 0;
    for (int y = 0; y < GL_TEST_HEIGHT; y++)
        for (int x = 0; x < GL_TEST_WIDTH; x++) {
            const uint8_t *a = logo.at(x, y), *b = plain.at(x, y);
            int d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            changed += d > 12;
            bright += a[0] > 200 && a[1] > 200;
        }
    EXPECT_GT(bright, 5000u) << "the letters are light and large";
    EXPECT_LT(changed, (size_t)GL_TEST_WIDTH * GL_TEST_HEIGHT / 5) << "most of the scene stays as it is";
    const uint8_t *left = logo.at(60, GL_TEST_HEIGHT / 2), *leftPlain = plain.at(60, GL_TEST_HEIGHT / 2);
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(leftPlain[c], left[c], 3);

    // No scene draws at 100 s (the molecule stand-in draws nothing): black, with at most a
    // step of grain.
    EXPECT_LE(maxChannel(frameAt(100)), 2);

    // Light in the second colour buffer glows into its surroundings in the picture, and
    // no further.
    molGlows = true;
    Picture glow = frameAt(100);
    molGlows = false;
    int cx = GL_TEST_WIDTH / 2, cy = GL_TEST_HEIGHT / 2;
    EXPECT_GT(glow.at(cx, cy)[1], 60);                 // the source itself
    EXPECT_GT(glow.at(cx - 5, cy - 2)[1], 20);         // around it
    EXPECT_GT(glow.at(cx + 2, cy - 5)[1], 20);
    EXPECT_LE(glow.at(cx + 20, cy)[1], 2);             // not far away
    EXPECT_LE(glow.at(cx, cy - 20)[1], 2);
}

// With a fifth logo (the GLUT program's), it loads after the title, quietly, with its mipmaps.
TEST_F(Director, FallbackLogoLoadsAfterTheFourWithItsMipmaps)
{
    FreeVandrel();
    fallbackFile = "data/texture/zero.png";
    std::string out = captureStdout([] { InitVandrel(GL_TEST_WIDTH, GL_TEST_HEIGHT); });
    fallbackFile = nullptr;
    EXPECT_EQ("", out);
    EXPECT_LT(titletex, zerotex) << "Mesa hands out texture names in ascending order";
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, zerotex);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(GL_LINEAR_MIPMAP_NEAREST, filter);
}

TEST_F(Director, ReleasesInOrder)
{
    FreeVandrel();
    running = false;
    EXPECT_EQ((std::vector<std::string>{"freeSky", "EndShow", "freeAntScene", "freeMolScene", "freeGreetings",
                                        "freeFractalScene", "freeEmbryoScene", "freeAtomScene"}), calls);
    EXPECT_TRUE(rendererGoneAtFreeSky) << "the renderer is released before the sky";
}

// A scratch run folder with the post-process shaders and the logos, minus what a case leaves out.
static std::string scratchRun(const std::vector<std::string> &leaveOut)
{
    std::string dir = makeScratchRun("director");
    std::vector<std::string> files = {"shaders/post.vs", "shaders/post.fs", "data/texture/brellix.png",
                                      "data/texture/vandrel.png", "data/texture/korrindax.png",
                                      "data/texture/velgard_2013.png"};
    std::vector<std::string> keep;
    for (const std::string &f : files)
        if (std::find(leaveOut.begin(), leaveOut.end(), f) == leaveOut.end())
            keep.push_back(f);
    copyFromRun(dir, keep);
    return dir;
}

TEST(DirectorBadInput, MissingLogoLeavesItsSlotEmptyAndTheDemoRuns)
{
    REQUIRE_GL();
    std::string dir = scratchRun({"data/texture/korrindax.png"});
    InDirectory in(dir);
    std::string out = captureStdout([] { InitVandrel(GL_TEST_WIDTH, GL_TEST_HEIGHT); });
    EXPECT_NE(std::string::npos, out.find("korrindax.png")) << out;
    EXPECT_EQ(0u, crewtex);
    EXPECT_NE(0u, bxtex);
    EXPECT_NE(0u, titletex);
    // During the credits the scene shows without a logo.
    Picture p = frameAt(18);
    const uint8_t *mid = p.at(GL_TEST_WIDTH / 2, GL_TEST_HEIGHT / 2);
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(SCENE[c] * 255, mid[c], 3);
    FreeVandrel();
}

TEST(DirectorBadInput, MissingOrBrokenPostProcessGivesBlackRunningFrames)
{
    REQUIRE_GL();
    for (bool broken : {false, true}) {
        std::string dir = scratchRun({"shaders/post.fs"});
        if (broken) {
            FILE *fp = fopen((dir + "/shaders/post.fs").c_str(), "w");
            ASSERT_NE(nullptr, fp);
            fputs("#version 410 core\nout vec4 FragColor;\nvoid main() { FragColor = vec4(1.0) }\n", fp);
            fclose(fp);
        }
        InDirectory in(dir);
        std::string out = captureStdout([] { InitVandrel(GL_TEST_WIDTH, GL_TEST_HEIGHT); });
        EXPECT_NE(std::string::npos, out.find("No shader for dinner")) << out;
        EXPECT_EQ(0u, render.screen_prg);
        for (double t : {3.0, 31.0, 31.02}) {
            Picture p = frameAt(t);
            EXPECT_EQ(0, maxChannel(p)) << (broken ? "broken" : "missing") << " post.fs, t = " << t;
        }
        FreeVandrel();
    }
}
