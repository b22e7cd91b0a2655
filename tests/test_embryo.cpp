// test_embryo.cpp - the closing scene on a headless GL context: the camera and the earth's
// turn at chosen times, the draw order, the embryo program's two outputs landing in the
// renderer's two colour buffers, a second link that fails, frames that are lit and differ,
// and the continents seen the right way round. The binary links with --wrap for drawSky,
// glUseProgram and glDrawElements, to see what a frame draws and in which order.
#include "scene_director.h"    // the director's side of a frame
#include "director_helpers.h"   // scratch run folder, captureStdout, readPicture

#include "embryo.h"
#include "matrix.h"
#include "renderer.h"
#include "sky.h"
#include "timeline.h"           // the sun's direction

#include <cmath>
#include <string>
#include <vector>

// ---- wrapped calls: what a frame draws, in order -----------------------------------------
static std::vector<std::string> calls;
static std::vector<int> drawCounts;
static bool recording = false, inSky = false;

extern "C" {
void __real_glUseProgram(GLuint prg);
void __wrap_glUseProgram(GLuint prg)
{
    if (recording && !inSky)
        calls.push_back(prg == embryoprg ? "embryo program" : prg == earthprg ? "earth program" : "other program");
    __real_glUseProgram(prg);
}
void __real_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *offset);
void __wrap_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *offset)
{
    if (recording && !inSky) {
        calls.push_back("draw");
        drawCounts.push_back(count);
    }
    __real_glDrawElements(mode, count, type, offset);
}
}
// drawSky(const float *, const float *, float), by its linker name.
extern "C" void __real__Z7drawSkyPKfS0_f(const float *p, const float *c, float size);
extern "C" void __wrap__Z7drawSkyPKfS0_f(const float *p, const float *c, float size)
{
    if (recording)
        calls.push_back("sky " + std::to_string((int)size));
    inSky = true;
    __real__Z7drawSkyPKfS0_f(p, c, size);
    inSky = false;
}

namespace {

const int W = GL_TEST_WIDTH, H = GL_TEST_HEIGHT;

// The director's side of a frame: the shared projection, the renderer, the sky and the scene.
using Director = SceneDirector;
Director &director() { return sceneDirector(initEmbryoScene); }

// One frame into the renderer's first stage.
void frame(double t)
{
    Director &d = director();
    renderFirstStage(d.render);
    embryoScene(t);
    glFinish();
}

// Frees the shared scene for a test that starts it from other files; however the test
// ends (an assertion returns early), the scene is started again from the run folder for
// the tests that follow.
struct SceneRebuiltAfterwards {
    SceneRebuiltAfterwards() { freeEmbryoScene(); }
    ~SceneRebuiltAfterwards()
    {
        freeEmbryoScene();
        initEmbryoScene(director().pmatrix);
    }
};

// A colour buffer (0 or 1) of the first stage as RGBA rows, bottom row first.
std::vector<uint8_t> colourBuffer(int n)
{
    std::vector<uint8_t> px((size_t)W * H * 4);
    glReadBuffer(GL_COLOR_ATTACHMENT0 + n);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

std::vector<float> depthBuffer()
{
    std::vector<float> z((size_t)W * H);
    glReadPixels(0, 0, W, H, GL_DEPTH_COMPONENT, GL_FLOAT, z.data());
    return z;
}

void uniformMatrix(GLuint prg, const char *name, float *m)
{
    glGetUniformfv(prg, glGetUniformLocation(prg, name), m);
}

// ---- tests --------------------------------------------------------------------------------

// The camera and the earth's turn, against values worked out by hand: the orbit at radius 30
// (sin and cos of t), the rest at (22.353998, 0, 20.007467) from 315 s on, the earth's spin
// t - pi/2 about y and, from 315 s on, t + 315 about z.
TEST(EmbryoScene, CameraAndEarthTurnAtChosenTimes)
{
    REQUIRE_GL();
    director();
    ASSERT_NE(0u, embryoprg) << "the embryo program did not build";
    ASSERT_NE(0u, earthprg);
    struct Case {
        double t;
        float eye[3];
        float angles[3];
    } cases[] = {
        {300.0, {-29.9927f, 0, -0.6629f}, {0, 298.4292f, 0}},
        {314.9999, {22.3540f, 0, 20.0075f}, {0, 313.4291f, 0}},   // the orbit ends where the rest is
        {315.0, {22.353998f, 0, 20.007467f}, {0, 313.4292f, 630}},
        {320.0, {22.353998f, 0, 20.007467f}, {0, 318.4292f, 635}},
    };
    const float target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    for (const Case &c : cases) {
        SCOPED_TRACE("t = " + std::to_string(c.t));
        frame(c.t);
        float camera[16], model[16], embryoCamera[16], projection[16];
        float expectCamera[16], expectModel[16];
        lookAt(expectCamera, c.eye, target, up);
        rotate(expectModel, c.angles[0], c.angles[1], c.angles[2]);
        uniformMatrix(earthprg, "camera", camera);
        uniformMatrix(earthprg, "model", model);
        uniformMatrix(embryoprg, "camera", embryoCamera);
        uniformMatrix(embryoprg, "pmatrix", projection);
        for (int i = 0; i < 16; i++) {
            EXPECT_NEAR(expectCamera[i], camera[i], 2e-3) << "camera element " << i;
            EXPECT_EQ(camera[i], embryoCamera[i]) << "both programs see the same camera";
            EXPECT_NEAR(expectModel[i], model[i], 5e-4) << "model element " << i;
            EXPECT_EQ(director().pmatrix[i], projection[i]);
        }
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

// Sky first (size 1), then the embryo with its program, then the earth with its program and
// its image on unit 0; the earth's program and image stay bound after the frame.
TEST(EmbryoScene, DrawsSkyThenEmbryoThenEarth)
{
    REQUIRE_GL();
    director();
    calls.clear();
    drawCounts.clear();
    recording = true;
    frame(300);
    recording = false;
    const std::vector<std::string> expect = {"sky 1", "embryo program", "draw", "earth program", "draw"};
    ASSERT_EQ(expect, calls);
    EXPECT_EQ((int)embryo->icount, drawCounts[0]);
    EXPECT_EQ((int)earth->icount, drawCounts[1]);
    GLint program = 0, unit = 0, texture = 0, image = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetUniformiv(earthprg, glGetUniformLocation(earthprg, "image"), &image);
    EXPECT_EQ((GLint)earthprg, program);
    EXPECT_EQ(GL_TEXTURE0, unit);
    EXPECT_EQ((GLint)earthtex, texture);
    EXPECT_EQ(0, image);
}

// "FragColor" is bound to colour number 0 and "BloomColor" to 1, and a frame shows it: where
// the embryo is drawn, buffer 0 holds its lit skin and buffer 1 its dimmer glow; over the
// earth's face buffer 1 stays nearly black.
TEST(EmbryoScene, OutputsLandInTheRenderersTwoColourBuffers)
{
    REQUIRE_GL();
    director();
    EXPECT_EQ(0, glGetFragDataLocation(embryoprg, "FragColor"));
    EXPECT_EQ(1, glGetFragDataLocation(embryoprg, "BloomColor"));
    frame(318);   // at rest: the embryo on the left, the earth in the middle
    std::vector<uint8_t> c0 = colourBuffer(0), c1 = colourBuffer(1);
    std::vector<float> z = depthBuffer();
    double embryo0 = 0, embryo1 = 0, earth0 = 0, earth1 = 0;
    size_t embryoPixels = 0, earthPixels = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            size_t i = (size_t)y * W + x;
            if (z[i] > 0.999f)
                continue;    // the sky dome, 200 units out
            double l0 = c0[4 * i] + c0[4 * i + 1] + c0[4 * i + 2], l1 = c1[4 * i] + c1[4 * i + 1] + c1[4 * i + 2];
            double dx = x - W / 2.0, dy = y - H / 2.0;
            if (x < W * 2 / 5) {
                embryo0 += l0, embryo1 += l1, embryoPixels++;
            } else if (dx * dx + dy * dy < 80.0 * 80.0) {
                earth0 += l0, earth1 += l1, earthPixels++;
            }
        }
    ASSERT_GT(embryoPixels, (size_t)W * H / 30) << "the embryo is on the left of the resting view";
    ASSERT_GT(earthPixels, 15000u);
    embryo0 /= embryoPixels, embryo1 /= embryoPixels, earth0 /= earthPixels, earth1 /= earthPixels;
    EXPECT_GT(embryo0, 1.8 * embryo1) << "buffer 0: the picture";
    EXPECT_GT(embryo1, 3 * 12.0) << "buffer 1: the glow";
    EXPECT_LT(earth1, 0.25 * earth0) << "the earth glows at most a little";
}

// Frames at 290, 310 and 325 s: at least a fortieth of the picture is brighter than the night
// sky (the earth's disc alone is a tenth of it; at 310 s the embryo is behind the earth and
// the sun lights its far side), and no two of the frames look alike.
TEST(EmbryoScene, FramesAreLitAndDiffer)
{
    REQUIRE_GL();
    director();
    std::vector<std::vector<uint8_t>> frames;
    for (double t : {290.0, 310.0, 325.0}) {
        frame(t);
        frames.push_back(colourBuffer(0));
        size_t lit = 0;
        for (size_t i = 0; i < frames.back().size(); i += 4)
            lit += frames.back()[i] + frames.back()[i + 1] + frames.back()[i + 2] > 45;
        EXPECT_GT(lit, (size_t)W * H / 40) << "at " << t << " s";
    }
    for (int a = 0; a < 3; a++)
        for (int b = a + 1; b < 3; b++) {
            double diff = 0;
            for (size_t i = 0; i < frames[a].size(); i++)
                diff += std::abs((int)frames[a][i] - (int)frames[b][i]);
            EXPECT_GT(diff / (double)(W * H), 6.0) << "frames " << a << " and " << b;
        }
}

// Pearson correlation of two series.
double correlation(const std::vector<double> &a, const std::vector<double> &b)
{
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); i++)
        ma += a[i], mb += b[i];
    ma /= (double)a.size(), mb /= (double)b.size();
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); i++)
        sab += (a[i] - ma) * (b[i] - mb), saa += (a[i] - ma) * (a[i] - ma), sbb += (b[i] - mb) * (b[i] - mb);
    return sab / std::sqrt(saa * sbb);
}

// The continents the right way round. Through every pixel of a frame the test casts its own
// ray from the camera at the sphere (north at the earth's +y, longitude 0 at +z, 90 degrees
// east at +x, seen from outside east lies to the right of north) and reads the land-or-sea
// channel of the earth's image where the ray lands. How green-brown rather than blue the
// rendered pixels are follows that map closely, and not its mirror image about the middle
// longitude. Only sunlit pixels away from the limb count (the night side and the haze say
// little about land).
TEST(EmbryoScene, ContinentsTheRightWayRound)
{
    REQUIRE_GL();
    director();
    Picture image = readPicture("data/texture/earth.png");
    ASSERT_GT(image.width, 0);
    const int iw = image.width, ih = image.height;
    double radius = 0;
    for (uint32_t i = 0; i + 2 < earth->vcount; i += 3)
        radius = std::max(radius, std::sqrt((double)earth->vertices[i] * earth->vertices[i] +
                                            (double)earth->vertices[i + 1] * earth->vertices[i + 1] +
                                            (double)earth->vertices[i + 2] * earth->vertices[i + 2]));
    const double sun[3] = {EMBRYO_SUN_X, EMBRYO_SUN_Y, EMBRYO_SUN_Z};
    const double sunLength = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    const double pi = 3.14159265358979323846, tanHalf = std::tan(17.5 * pi / 180);
    auto land = [&](double lon, double lat) {
        lon = std::fmod(lon + 3 * pi, 2 * pi) - pi;
        int x = std::min(iw - 1, (int)((lon + pi) / (2 * pi) * iw));
        int y = std::min(ih - 1, (int)((pi / 2 - lat) / pi * ih));   // top row first
        return image.at(x, y)[3] > 32 ? 1.0 : 0.0;
    };
    // Times when the camera, still orbiting, looks at the sunlit side: the earth shows 90
    // degrees east (the orbit and the spin turn together), and after the stop a tumbled globe.
    for (double t : {291.03, 303.59, 319.0}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        frame(t);
        std::vector<uint8_t> c0 = colourBuffer(0);
        std::vector<float> z = depthBuffer();
        float camera[16], model[16];
        uniformMatrix(earthprg, "camera", camera);
        uniformMatrix(earthprg, "model", model);
        // The eye and its axes from the view matrix's rows.
        double right[3] = {camera[0], camera[4], camera[8]}, upv[3] = {camera[1], camera[5], camera[9]},
               back[3] = {camera[2], camera[6], camera[10]}, eye[3];
        for (int k = 0; k < 3; k++)
            eye[k] = -(right[k] * camera[12] + upv[k] * camera[13] + back[k] * camera[14]);
        std::vector<double> rendered, map, mirrored, centreLon;
        struct Hit { double lon, lat, redness; };
        std::vector<Hit> hits;
        for (int y = 0; y < H; y += 2)
            for (int x = 0; x < W; x += 2) {
                double sx = ((x + 0.5) / W * 2 - 1) * tanHalf * 1.7777, sy = ((y + 0.5) / H * 2 - 1) * tanHalf;
                double d[3], dd = 0;
                for (int k = 0; k < 3; k++)
                    d[k] = right[k] * sx + upv[k] * sy - back[k], dd += d[k] * d[k];
                double ed = 0, ee = 0;
                for (int k = 0; k < 3; k++)
                    ed += eye[k] * d[k], ee += eye[k] * eye[k];
                double disc = ed * ed - dd * (ee - radius * radius);
                if (disc <= 0)
                    continue;
                double s = (-ed - std::sqrt(disc)) / dd, p[3];
                for (int k = 0; k < 3; k++)
                    p[k] = eye[k] + s * d[k];
                // Something nearer than the globe (the embryo) hides it here.
                float zd = z[(size_t)y * W + x];
                double ndc = 2.0 * zd - 1, seen = 2 * 0.1 * 1500 / (1500 + 0.1 - ndc * (1500 - 0.1));
                double dist = s * std::sqrt(dd);
                double forward = -(d[0] * back[0] + d[1] * back[1] + d[2] * back[2]) / std::sqrt(dd);
                if (std::fabs(seen - dist * forward) > 0.3)
                    continue;
                double view = 0, light = 0;
                for (int k = 0; k < 3; k++)
                    view -= p[k] / radius * d[k] / std::sqrt(dd), light += p[k] / radius * sun[k] / sunLength;
                if (view < 0.55 || light < 0.35)
                    continue;
                // Into the globe's own frame: the transpose of the model's rotation.
                double q[3];
                for (int c = 0; c < 3; c++)
                    q[c] = model[4 * c] * p[0] + model[4 * c + 1] * p[1] + model[4 * c + 2] * p[2];
                const uint8_t *px = &c0[((size_t)y * W + x) * 4];
                hits.push_back({std::atan2(q[0], q[2]), std::asin(std::max(-1.0, std::min(1.0, q[1] / radius))),
                                (double)px[0] + px[1] - 2.0 * px[2]});
            }
        ASSERT_GT(hits.size(), 3000u) << "too little of the sunlit globe in view";
        // The middle longitude of what is seen, for the mirror image.
        double cx = 0, cz = 0;
        for (const Hit &h : hits)
            cx += std::sin(h.lon), cz += std::cos(h.lon);
        double middle = std::atan2(cx, cz);
        for (const Hit &h : hits) {
            rendered.push_back(h.redness);
            map.push_back(land(h.lon, h.lat));
            mirrored.push_back(land(2 * middle - h.lon, h.lat));
        }
        // Both land and sea in view, or the comparison says nothing.
        double landShare = 0;
        for (double l : map)
            landShare += l / (double)map.size();
        ASSERT_GT(landShare, 0.15);
        ASSERT_LT(landShare, 0.85);
        double right_way = correlation(rendered, map), mirror = correlation(rendered, mirrored);
        EXPECT_GT(right_way, 0.6);
        EXPECT_GT(right_way, mirror + 0.3) << "mirrored: " << mirror;
    }
}

// A second link that fails (a fragment stage whose "FragColor" is an array of two, so that
// binding "BloomColor" to 1 collides with it) prints the linker's log as the first link
// would, and leaves no embryo program; the frame still draws the sky and the earth.
TEST(EmbryoSceneBadInput, FailedSecondLinkIsReportedAndLeavesNoProgram)
{
    REQUIRE_GL();
    Director &d = director();
    std::string dir = makeScratchRun("embryo");
    copyFromRun(dir, {"shaders/embryo.vs", "shaders/earth.vs", "shaders/earth.fs", "data/earth.obj",
                      "data/embryo.obj", "data/texture/earth.png"});
    FILE *fs = fopen((dir + "/shaders/embryo.fs").c_str(), "w");
    ASSERT_NE(nullptr, fs);
    fputs("#version 410 core\n"
          "out vec4 FragColor[2];\n"
          "out vec4 BloomColor;\n"
          "void main() { FragColor[0] = vec4(1.0); FragColor[1] = vec4(0.5); BloomColor = vec4(0.0); }\n",
          fs);
    fclose(fs);
    SceneRebuiltAfterwards rebuilt;
    std::string said;
    {
        InDirectory in(dir);
        said = captureStdout([&] { initEmbryoScene(d.pmatrix); });
    }
    EXPECT_EQ(0u, embryoprg);
    EXPECT_NE(0u, earthprg);
    EXPECT_NE(std::string::npos, said.find("BloomColor")) << said;
    while (glGetError() != GL_NO_ERROR) {
    }
    calls.clear();
    recording = true;
    frame(300);
    recording = false;
    EXPECT_EQ((std::vector<std::string>{"sky 1", "earth program", "draw"}), calls);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

// Without any of its files the scene reports each, and a frame draws the sky alone.
TEST(EmbryoSceneBadInput, WithoutFilesOnlyTheSkyIsDrawn)
{
    REQUIRE_GL();
    Director &d = director();
    std::string dir = makeScratchRun("embryo-empty");
    while (glGetError() != GL_NO_ERROR) {
    }
    SceneRebuiltAfterwards rebuilt;
    std::string said;
    {
        InDirectory in(dir);
        said = captureStdout([&] { initEmbryoScene(d.pmatrix); });
    }
    EXPECT_NE(std::string::npos, said.find("data/embryo.obj")) << said;
    EXPECT_NE(std::string::npos, said.find("data/texture/earth.png")) << said;
    EXPECT_NE(std::string::npos, said.find("No shader for dinner")) << said;
    EXPECT_EQ(0u, embryoprg);
    EXPECT_EQ(0u, earthprg);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError()) << "after init";
    calls.clear();
    recording = true;
    frame(320);
    recording = false;
    EXPECT_EQ((std::vector<std::string>{"sky 1"}), calls);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    freeEmbryoScene();   // twice is harmless: the guard frees it once more
}

}  // namespace
