// test_sky.cpp - the night-sky dome with the real mesh, shaders and loaders on a headless
// context. A fixture image whose colour is a smooth function of the direction (0.5 + 0.5 d)
// replaces the night sky, so that every pixel drawn can be checked against the direction of
// its view ray: across the seam of the image, at both poles, from every scene's camera, at
// sizes 1 and 3. Then missing or broken inputs: nothing crashes, the demo goes on.
#include "glcontext.h"
#include "director_helpers.h"
#include "sky.h"
#include "antscene.h"   // antCameraAt: the opening scene's camera path
#include "matrix.h"
#include "timeline.h"   // the scenes' windows, the ant's place, the ground line
#include <algorithm>
#include <cmath>
#include <string>

static const double PI = 3.14159265358979323846;

// The fixture: an equirectangular image of 0.5 + 0.5 d, z up, top row at +90 degrees.
static void writeDirectionImage(const std::string &path)
{
    Picture p;
    p.width = 1024;
    p.height = 512;
    p.rgba.resize((size_t)p.width * p.height * 4);
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            double lon = (x + 0.5) / p.width * 2 * PI - PI, lat = (0.5 - (y + 0.5) / p.height) * PI;
            double d[3] = {cos(lat) * cos(lon), cos(lat) * sin(lon), sin(lat)};
            uint8_t *px = &p.rgba[((size_t)y * p.width + x) * 4];
            for (int c = 0; c < 3; c++)
                px[c] = (uint8_t)std::lround((0.5 + 0.5 * d[c]) * 255);
            px[3] = 255;
        }
    ASSERT_TRUE(writePicture(path, p));
}

// A scratch run folder with the real dome and shaders and the fixture image.
static std::string skyRun()
{
    std::string dir = makeScratchRun("sky");
    copyFromRun(dir, {"data/sky.obj", "shaders/sky.vs", "shaders/sky.fs"});
    writeDirectionImage(dir + "/data/texture/night_sky.png");
    return dir;
}

struct View {
    const char *name;
    float eye[3], target[3], up[3];
    float size;
};

// How a view's picture stands against the sky it should show: pixels left empty above the
// opening scene's ground line (GROUND_HIDES_BELOW) and below it, empty pixels well below it
// (two rows of the dome's triangles), pixels drawn in the wrong colour, and pixels checked.
struct Coverage {
    size_t holesAbove = 0, holesBelow = 0, drawnWellBelow = 0, off = 0, checked = 0;
};

static const float FOV = 35, ASPECT = (float)GL_TEST_WIDTH / GL_TEST_HEIGHT;
static const uint8_t MAGENTA[4] = {255, 0, 255, 255};

// Clears the window to magenta and draws the dome from a view; returns the picture.
static Picture drawView(const View &v)
{
    float projection[16], camera[16];
    perspectiveMatrix(projection, FOV, ASPECT, 0.1f, 1500);
    lookAt(camera, v.eye, v.target, v.up);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, GL_TEST_WIDTH, GL_TEST_HEIGHT);
    glEnable(GL_DEPTH_TEST);
    glClearColor(MAGENTA[0] / 255.0f, 0, MAGENTA[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    drawSky(projection, camera, v.size);
    Picture p;
    p.width = GL_TEST_WIDTH;
    p.height = GL_TEST_HEIGHT;
    p.rgba = offscreenReadPixels(GL_TEST_WIDTH, GL_TEST_HEIGHT);
    return p;
}

static bool isMagenta(const uint8_t *px) { return px[0] == 255 && px[1] == 0 && px[2] == 255; }

// The direction of the view ray through the centre of pixel (x, y), top row first.
static void rayDirection(const View &v, int x, int y, double d[3])
{
    double n[3] = {v.eye[0] - v.target[0], v.eye[1] - v.target[1], v.eye[2] - v.target[2]};
    double u[3] = {v.up[1] * n[2] - v.up[2] * n[1], v.up[2] * n[0] - v.up[0] * n[2], v.up[0] * n[1] - v.up[1] * n[0]};
    double w[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    auto unit = [](double *a) { double l = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); for (int i = 0; i < 3; i++) a[i] /= l; };
    unit(n); unit(u); unit(w);
    double t = tan(FOV * PI / 360);
    double sx = ((x + 0.5) / GL_TEST_WIDTH * 2 - 1) * t * ASPECT, sy = (1 - (y + 0.5) / GL_TEST_HEIGHT * 2) * t;
    for (int i = 0; i < 3; i++)
        d[i] = -n[i] + sx * u[i] + sy * w[i];
    unit(d);
}

// Draws the view and sorts every stride-th pixel in each direction (every fifth checked for
// colour).
static Coverage coverage(const View &v, int stride = 1)
{
    Picture p = drawView(v);
    Coverage c;
    for (int y = 0; y < p.height; y += stride)
        for (int x = 0; x < p.width; x += stride) {
            const uint8_t *px = p.at(x, y);
            double d[3];
            rayDirection(v, x, y, d);
            // A folded triangle has all three corners below the line; the sliver clipped off a
            // crossing one lies within a hundredth of an edge (0.001 in height) of its corners.
            bool above = d[2] > GROUND_HIDES_BELOW + 0.002, wellBelow = d[2] < GROUND_HIDES_BELOW - 0.2;
            if (isMagenta(px)) {
                (above ? c.holesAbove : c.holesBelow)++;
                continue;
            }
            c.drawnWellBelow += wellBelow;
            if ((x % 5) || (y % 5))
                continue;
            c.checked++;
            for (int k = 0; k < 3; k++)
                if (std::fabs((0.5 + 0.5 * d[k]) * 255 - px[k]) > 4) {
                    c.off++;
                    break;
                }
        }
    return c;
}

TEST(Sky, EveryPixelShowsTheSkyOfItsViewDirection)
{
    REQUIRE_GL();
    std::string dir = skyRun();
    InDirectory in(dir);
    std::string out = captureStdout([] { initSky(); });
    EXPECT_EQ("", out);
    ASSERT_NE(0u, skyprg);

    const View views[] = {
        {"seam (-x)", {0, 0, 0}, {-1, 0, 0}, {0, 0, 1}, 1},
        {"north pole", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1},
        {"south pole", {0, 0, 0}, {0.001f, 0, -1}, {1, 0, 0}, 1},
        {"molecule camera, far side", {-100, 0, -100}, {0, 0, 0}, {0, 0, 1}, 3},
        {"molecule camera, looking back", {-100, 0, -100}, {-200, 0, -200}, {0, 0, 1}, 3},
        {"atom camera", {-1.7605f, 9.8438f, 10}, {0, 0, 0}, {0, 1, 0}, 1},
        {"embryo camera", {22.353998f, 0, 20.007467f}, {0, 0, 0}, {0, 1, 0}, 1},
    };
    for (const View &v : views) {
        Coverage c = coverage(v);
        EXPECT_EQ(0u, c.holesAbove + c.holesBelow) << v.name << ": the dome surrounds the camera and lies before the far plane";
        EXPECT_EQ(0u, c.off) << v.name << ": of " << c.checked << " pixels checked";
    }

    // From the clearing round the ant, the dome leaves out what the opening scene's ground
    // covers (drawn right after the sky, it fills those pixels): nothing above the line,
    // everything well below it. Here the camera of the zoom at 50 s, looking a little down
    // across the horizon.
    const View ant = {"ant camera, zoom", {0.29076f, 0.827f, 17}, {0.0769f, 4.863f, 16}, {0, 0, 1}, 1};
    Coverage c = coverage(ant);
    EXPECT_EQ(0u, c.holesAbove);
    EXPECT_GT(c.holesBelow, (size_t)GL_TEST_WIDTH * GL_TEST_HEIGHT / 4);
    EXPECT_EQ(0u, c.drawnWellBelow);
    EXPECT_EQ(0u, c.off) << "of " << c.checked << " pixels checked";

    // Shrunk to radius 100 the dome leaves the molecule camera (141 out) outside, looking away
    // from it: the coverage check does see holes when there are some.
    View outside = views[4];
    outside.size = 0.5f;
    Picture p = drawView(outside);
    size_t holes = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            holes += isMagenta(p.at(x, y));
    EXPECT_GT(holes, 0u);

    // What drawSky leaves behind: its program, unit 0 with the sky image, the dome's vertex array.
    GLint program = 0, active = 0, texture = 0, vao = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    EXPECT_EQ((GLint)skyprg, program);
    EXPECT_EQ(GL_TEXTURE0, active);
    EXPECT_EQ((GLint)nightskytext, texture);
    EXPECT_EQ((GLint)sky->vao, vao);
    freeSky();
    EXPECT_EQ(nullptr, sky);
}

// Only the opening scene's camera stands in the clearing: along the paths of the atom and
// embryo cameras the dome is whole, along the ant's it leaves out the covered part.
TEST(Sky, OnlyTheOpeningScenesCameraLeavesTheLowSkyToTheGround)
{
    REQUIRE_GL();
    std::string dir = skyRun();
    InDirectory in(dir);
    initSky();
    const float origin[3] = {0, 0, 0}, yUp[3] = {0, 1, 0};
    for (double t = ATOM_START_TIME + 0.5; t < EMBRYO_END_TIME; t += 2) {
        View v = {"", {}, {origin[0], origin[1], origin[2]}, {yUp[0], yUp[1], yUp[2]}, 1};
        if (t < ATOM_END_TIME) {
            float eye[3] = {(float)(10 * sin(t)), (float)(10 * cos(t)), 10};
            std::copy(eye, eye + 3, v.eye);
        } else {
            double s = t < EMBRYO_STOP_TIME ? t : EMBRYO_STOP_TIME;
            float eye[3] = {(float)(30 * sin(s)), 0, (float)(30 * cos(s))};
            std::copy(eye, eye + 3, v.eye);
        }
        Coverage c = coverage(v, 4);
        EXPECT_EQ(0u, c.holesAbove + c.holesBelow) << "t = " << t;
    }
    for (double t = 0.5; t < ANT_END_TIME; t += 1.5) {
        View v = {"", {}, {ANT_X, ANT_Y, ANT_Z}, {0, 0, 1}, 1};
        float fov;
        antCameraAt(t, v.eye, &fov);
        Coverage c = coverage(v, 4);
        EXPECT_EQ(0u, c.holesAbove) << "t = " << t;
        EXPECT_GT(c.holesBelow, 0u) << "t = " << t;
    }
    freeSky();
}

TEST(SkyBadInput, MissingOrBrokenInputsKeepRunning)
{
    REQUIRE_GL();
    const View view = {"ahead", {0, 0, 0}, {1, 0, 0.2f}, {0, 0, 1}, 1};
    struct Case { const char *name, *file; std::string replacement; const char *message; bool drawsBlack; };
    const Case cases[] = {
        {"no dome mesh", "data/sky.obj", "", "Cannot load mesh", false},
        {"no sky image", "data/texture/night_sky.png", "", "Cannot load texture", true},
        {"truncated sky image", "data/texture/night_sky.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "Cannot load texture", true},
        {"no fragment shader", "shaders/sky.fs", "", "No shader for dinner", false},
        {"broken fragment shader", "shaders/sky.fs", "#version 410 core\nvoid main() { x = 1; }\n", "No shader for dinner", false},
    };
    for (const Case &k : cases) {
        std::string dir = skyRun();
        std::string path = dir + "/" + k.file;
        remove(path.c_str());
        if (!k.replacement.empty()) {
            FILE *fp = fopen(path.c_str(), "wb");
            ASSERT_NE(nullptr, fp);
            fwrite(k.replacement.data(), 1, k.replacement.size(), fp);
            fclose(fp);
        }
        InDirectory in(dir);
        while (glGetError() != GL_NO_ERROR) {}
        std::string out = captureStdout([] { initSky(); });
        EXPECT_NE(std::string::npos, out.find(k.message)) << k.name << ": " << out;
        Picture p = drawView(view);
        EXPECT_EQ(GL_NO_ERROR, (int)glGetError()) << k.name << ": the GL was called with something that is not there";
        size_t magenta = 0, black = 0;
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++) {
                const uint8_t *px = p.at(x, y);
                magenta += isMagenta(px);
                black += px[0] == 0 && px[1] == 0 && px[2] == 0;
            }
        size_t all = (size_t)p.width * p.height;
        if (k.drawsBlack)
            EXPECT_EQ(all, black) << k.name << ": the dome is drawn, without an image it is black";
        else
            EXPECT_EQ(all, magenta) << k.name << ": nothing is drawn";
        freeSky();
    }
}
