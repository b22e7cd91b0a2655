// test_greetings.cpp - the greetings tunnel on a headless GL context: the arcs' renewal over a
// run of frames, the matrices a frame uploads (camera, arcs, screens), and the scene without
// its files. The binary links with --wrap for the calls through which the scene reaches GL,
// to see what a frame draws with which matrices.
#include "scene_test.h"   // SceneSuite, activeUniformName, and the headless context
#include "test_util.h"   // captureStdout, makeTempDir

#include "greetings.h"
#include "matrix.h"

#include <unistd.h>      // chdir, getcwd
#include <cmath>
#include <string>
#include <vector>

// ---- wrapped calls ------------------------------------------------------------------------
// One recorded call: "program", "draw", or the name of the uniform set, with its values.
struct Call {
    std::string what;
    int i = 0;
    std::vector<float> m;
};
static std::vector<Call> calls;
static bool recording = false;
static GLuint currentProgram = 0;

// The name of the active uniform at a location of the current program.
static std::string uniformName(GLint location) { return activeUniformName(currentProgram, location); }

extern "C" {
void __real_glUseProgram(GLuint prg);
void __wrap_glUseProgram(GLuint prg)
{
    currentProgram = prg;
    if (recording)
        calls.push_back({"program", (int)prg, {}});
    __real_glUseProgram(prg);
}
void __real_glUniform1i(GLint loc, GLint v);
void __wrap_glUniform1i(GLint loc, GLint v)
{
    if (recording)
        calls.push_back({uniformName(loc), v, {}});
    __real_glUniform1i(loc, v);
}
void __real_glUniformMatrix4fv(GLint loc, GLsizei n, GLboolean transpose, const GLfloat *m);
void __wrap_glUniformMatrix4fv(GLint loc, GLsizei n, GLboolean transpose, const GLfloat *m)
{
    if (recording)
        calls.push_back({uniformName(loc), transpose, std::vector<float>(m, m + 16)});
    __real_glUniformMatrix4fv(loc, n, transpose, m);
}
void __real_glBindTexture(GLenum target, GLuint texture);
void __wrap_glBindTexture(GLenum target, GLuint texture)
{
    if (recording)
        calls.push_back({"texture", (int)texture, {}});
    __real_glBindTexture(target, texture);
}
void __real_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *offset);
void __wrap_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *offset)
{
    if (recording)
        calls.push_back({"draw", count, {}});
    __real_glDrawElements(mode, count, type, offset);
}
}

namespace {

const double PI = 3.14159265358979;

// The frame's calls at demo time t.
std::vector<Call> frame(double t)
{
    calls.clear();
    recording = true;
    greetingsScene(t);
    recording = false;
    return calls;
}

// A model matrix worked out by hand: a turn by `angle` about y, then a shift to y on the axis.
// Column-major: x axis (cos, 0, -sin), y axis (0, 1, 0), z axis (sin, 0, cos), translation.
std::vector<double> turnedAt(double y, double angle)
{
    double c = std::cos(angle), s = std::sin(angle);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, y, 0, 1};
}

void expectMatrix(const std::vector<float> &got, const std::vector<double> &want, double tolerance, const std::string &what)
{
    ASSERT_EQ(got.size(), 16u) << what;
    for (int k = 0; k < 16; k++)
        EXPECT_NEAR(got[k], want[k], tolerance) << what << ", element " << k;
}

class Greetings : public SceneSuite<initGreetings, freeGreetings> {
protected:
    // The scene as initialisation leaves it: the arcs back at -10 i.
    void SetUp() override
    {
        for (int i = 0; i < GREETINGS_ARCS; i++)
            arcypos[i] = -10.0f * (float)i;
    }
};

// From 120.01 s at 60 frames a second: every arc keeps its place modulo the tunnel's 200 units,
// within seven frames all twenty stand ahead of the camera, and from then on all of them lie
// within the 200 units in front of it; on the way the renewal stops at 180 s.
TEST_F(Greetings, ArcsRenewAheadOfTheCamera)
{
    REQUIRE_GL();
    ASSERT_NE(greetprg, 0u);
    int allAheadAt = -1;
    glEnable(GL_SCISSOR_TEST);   // the places are under test, not the pixels
    glScissor(0, 0, 1, 1);
    for (int f = 0; f < 60 * 10; f++) {
        double t = 120.01 + f / 60.0;
        greetingsScene(t);
        float cy = (float)(-10 * t);
        bool allAhead = true;
        for (int i = 0; i < GREETINGS_ARCS; i++) {
            double place = arcypos[i] + 10.0 * i;
            ASSERT_EQ(std::fmod(place, 200.0), 0.0) << "arc " << i << " at frame " << f;
            allAhead = allAhead && arcypos[i] <= cy;
            if (allAheadAt >= 0) {
                EXPECT_LE(arcypos[i], cy) << "arc " << i << " at frame " << f;
                EXPECT_GT(arcypos[i], cy - 200) << "arc " << i << " at frame " << f;
            }
        }
        if (allAhead && allAheadAt < 0)
            allAheadAt = f;
    }
    glDisable(GL_SCISSOR_TEST);
    // Arc 0 starts 1200.1 units behind the camera and jumps 200 a frame: after its seventh
    // jump (frame 6, camera at -1201.1) it stands at -1400, ahead at last.
    EXPECT_EQ(allAheadAt, 6);
}

// An arc just behind the camera moves 200 ahead at 179.99 s; at 180 s and after it stays.
TEST_F(Greetings, RenewalStopsAt180)
{
    REQUIRE_GL();
    struct Case { double t; bool moves; } cases[] = {{179.99, true}, {180.0, false}, {185.0, false}};
    for (const Case &c : cases) {
        float cy = (float)(-10 * c.t);
        for (int i = 0; i < GREETINGS_ARCS; i++)
            arcypos[i] = -1790.0f - 10.0f * (float)i;
        // Arc 0 at -1790 lies behind the camera in every case (at -1799.9 or beyond).
        ASSERT_GT(arcypos[0], cy);
        greetingsScene(c.t);
        EXPECT_EQ(arcypos[0], c.moves ? -1990.0f : -1790.0f) << "t = " << c.t;
        EXPECT_EQ(arcypos[19], -1980.0f) << "an arc ahead never moves, t = " << c.t;
    }
}

// One frame: the arc program with the shared projection and the camera, twenty arcs each with
// its model matrix, then the screen program and eight screens, each with its logo on unit 0.
TEST_F(Greetings, FrameDrawsTwentyArcsAndEightScreens)
{
    REQUIRE_GL();
    frame(120.5);   // the arcs move ahead first; the frame after is steady
    std::vector<Call> c = frame(120.6);
    std::vector<std::string> names, expected = {"program", "pmatrix", "camera"};
    for (const Call &k : c)
        names.push_back(k.what);
    for (int i = 0; i < 20; i++)
        expected.insert(expected.end(), {"model", "draw"});
    expected.insert(expected.end(), {"program", "pmatrix", "camera"});
    for (int i = 0; i < 8; i++)
        expected.insert(expected.end(), {"model", "texture", "image", "draw"});
    ASSERT_EQ(names, expected);
    EXPECT_EQ((GLuint)c[0].i, greetprg);
    EXPECT_EQ((GLuint)c[43].i, msgprg);
    for (size_t k : {1u, 44u}) {
        EXPECT_EQ(c[k].i, GL_FALSE);
        EXPECT_EQ(c[k].m, std::vector<float>(projection, projection + 16));
    }
    EXPECT_EQ(c[2].m, c[45].m) << "one camera for arcs and screens";
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(c[4 + 2 * i].i, (int)arc->icount) << "arc " << i;
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ((GLuint)c[47 + 4 * i].i, imgarr[i]) << "screen " << i;
        EXPECT_NE(imgarr[i], 0u) << "logo " << i << " loaded";
        EXPECT_EQ(c[48 + 4 * i].i, 0) << "\"image\" on unit 0";
        EXPECT_EQ(c[49 + 4 * i].i, (int)keperno->icount);
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The camera at (0, -10 t, 0) looks down -y with -z up: right is +x, up is -z, and the view
// axis is +y, so the view matrix holds the rows (1 0 0 0), (0 0 -1 0), (0 1 0 10 t).
TEST_F(Greetings, CameraFliesDownTheAxis)
{
    REQUIRE_GL();
    for (double t : {120.25, 150.0, 185.1, 194.9}) {
        std::vector<Call> c = frame(t);
        ASSERT_GE(c.size(), 3u);
        ASSERT_EQ(c[2].what, "camera");
        const std::vector<double> want = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 10 * t, 1};
        expectMatrix(c[2].m, want, 2e-4, "camera at " + std::to_string(t));
    }
}

// At 120.5 s arc 0 is turned by 120.5 radians about y and arc 1 by -(18 + 120.5); each
// stands at its own y.
TEST_F(Greetings, ArcAnglesAt120_5)
{
    REQUIRE_GL();
    std::vector<Call> c = frame(120.5);
    ASSERT_GE(c.size(), 7u);
    expectMatrix(c[3].m, turnedAt(arcypos[0], 120.5), 1e-4, "arc 0");
    expectMatrix(c[5].m, turnedAt(arcypos[1], -138.5), 1e-4, "arc 1");
    expectMatrix(c[7].m, turnedAt(arcypos[2], 156.5), 1e-4, "arc 2");
}

// Screen i stands at -1200 - 93 i turned half a turn, in every frame alike.
TEST_F(Greetings, ScreensStandStill)
{
    REQUIRE_GL();
    std::vector<Call> a = frame(121), b = frame(175.3);
    // The eighth screen's model matrix is call 46 + 4 * 7 of a frame.
    ASSERT_GE(a.size(), 75u) << "the frame at 121 s made too few calls";
    ASSERT_GE(b.size(), 75u) << "the frame at 175.3 s made too few calls";
    for (int i = 0; i < 8; i++) {
        const Call &ma = a[46 + 4 * i], &mb = b[46 + 4 * i];
        ASSERT_EQ(ma.what, "model");
        EXPECT_EQ(ma.m, mb.m) << "screen " << i;
        expectMatrix(ma.m, turnedAt(-1200 - 93 * i, PI), 1e-6, "screen " + std::to_string(i));
        EXPECT_EQ(imgypos[i], (float)(-1200 - 93 * i));
    }
}

} // namespace

// Started where neither data/ nor shaders/ exist: every missing file is named, a frame draws
// nothing and raises no GL error, and the arcs still renew.
TEST(GreetingsWithoutFiles, DrawsNothingAndKeepsTheTunnel)
{
    REQUIRE_GL();
    float projection[16];
    perspectiveMatrix(projection, 35, 1.7777f, 0.1f, 1500);
    std::string dir = makeTempDir("greetings");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string said = captureStdout([&] { initGreetings(projection); });
    ASSERT_EQ(chdir(here), 0);

    for (const char *file : {"data/arc.obj", "data/keperno.obj", "data/texture/ostrel.png", "data/texture/zorbel.png"})
        EXPECT_NE(said.find(file), std::string::npos) << file << "\n" << said;
    EXPECT_NE(said.find("No shader for dinner"), std::string::npos);
    EXPECT_EQ(greetprg, 0u);
    EXPECT_EQ(msgprg, 0u);
    std::vector<Call> c = frame(121);
    EXPECT_TRUE(c.empty()) << c.size() << " calls";
    EXPECT_EQ(arcypos[0], -200.0f) << "the first frame moved arc 0 one step";
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    freeGreetings();
    greetingsScene(122);   // after release: nothing, no crash
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
