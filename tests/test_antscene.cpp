// test_antscene.cpp - the ant scene: its camera path window by window (with the precision
// the path is computed in), the zoom that rewrites the director's shared projection and the
// rule that puts 35 degrees back, the view matrix handed to the program, frames in which the
// ant stands at the centre of the picture, and a run folder without the scene's files.
#include "scene_director.h"   // REQUIRE_GL, the director's side of a frame
#include "antscene.h"    // initAntScene, antScene, antCameraAt, freeAntScene
#include "matrix.h"      // perspectiveMatrix, lookAt
#include "renderer.h"    // the two-pass frame
#include "sky.h"         // initSky, freeSky
#include <cmath>         // sin, cos, fabs
#include <cstdlib>       // mkdtemp
#include <string>
#include <unistd.h>      // chdir, getcwd
#include <vector>

namespace {

const double TX = 0.0769f, TY = 4.863f, TZ = 16.9051f;   // the target, widened from float

struct CameraCase {
    double t;
    float x, y, z;      // expected position
    int rebuilds;       // 1 when the frame rebuilds the projection
    float fov;          // its field of view then
    float tolerance;    // 0: the very float; otherwise an absolute tolerance
};

// Every window, the instants on its bounds, and the times the scene is known by.
const CameraCase cameraCases[] = {
    // Four cuts; an instant on a cut belongs to the window that starts there.
    {-3.0, 0.29076f, 0.673f, 22.04142f, 0, 0, 0},
    {0.0, 0.29076f, 0.673f, 22.04142f, 0, 0, 0},
    {7.3999, 0.29076f, 0.673f, 22.04142f, 0, 0, 0},
    {7.4, 0.74392f, 6.82751f, 19.259f, 0, 0, 0},
    {10.0, 0.74392f, 6.82751f, 19.259f, 0, 0, 0},
    {15.1, -2.0f, 4.863f, 22.0f, 0, 0, 0},
    {20.0, -2.0f, 4.863f, 22.0f, 0, 0, 0},
    {22.43, 2.0f, 4.863f, 22.0f, 0, 0, 0},
    {30.5199, 2.0f, 4.863f, 22.0f, 0, 0, 0},
    // Descent: one unit below the first cut, sinking 1/1.5 unit a second.
    {30.52, 0.29076f, 0.673f, 21.04142f, 0, 0, 0},
    {34.0, 0.29076f, 0.673f, 18.72142f, 0, 0, 0},                  // 21.04142 - 3.48 / 1.5
    {37.9999, 0.29076f, 0.673f, 16.0548f, 0, 0, 1e-3f},
    // Orbit round the target (0.0769f, 4.863f): x = tx + sin(t/3)(2.045 - tx), y = ty +
    // cos(t/3)(2.5752 - ty), worked to 50 digits and rounded once to float (sinf would give
    // 0.273962498 at 38 s).
    {38.0, 0.273961872f, 2.5866971f, 18.027f, 0, 0, 0},
    {42.0, 2.02651429f, 4.55017233f, 18.027f, 0, 0, 0},
    // Zoom: along y at z = 17 while the field of view widens 10 degrees a second.
    {45.5, 0.29076f, -3.673f, 17.0f, 1, 25.0f, 1e-6f},
    {50.0, 0.29076f, 0.827f, 17.0f, 1, 70.0f, 1e-6f},
    {52.8599, 0.29076f, 3.6869f, 17.0f, 1, 98.599f, 1e-4f},
    // Final rule: 35 degrees again, the camera on the line from the second cut's viewpoint
    // to the target, at percent = (t - 54.86) / 7.140000000000001 in single precision.
    {52.86, 0.93076f, 7.37779f, 19.91836f, 1, 35.0f, 1e-5f},
    {52.908, 0.926276207f, 0, 0, 1, 35.0f, -1},   // x only: the float percent's own rounding
    // The float percent at 53 s is -0.260504216 (exactly -1.86 / 7.14 = -0.2605042017):
    // x = 0.74392 + percent * (0.0769f - 0.74392), worked to 50 digits.
    {53.0, 0.917681515f, 0, 0, 1, 35.0f, -1},
    {54.86, 0.74392f, 6.82751f, 19.259f, 1, 35.0f, 0},
    {59.9, 0.27308f, 5.44080f, 17.59742f, 1, 35.0f, 1e-5f},
    {60.0, 0.26374f, 5.41328f, 17.56446f, 1, 35.0f, 1e-5f},
};

TEST(AntCamera, FollowsThePathWindowByWindow)
{
    for (const CameraCase &c : cameraCases) {
        float p[3] = {-99, -99, -99}, fov = -1;
        int rebuilds = antCameraAt(c.t, p, &fov);
        SCOPED_TRACE("t = " + std::to_string(c.t));
        EXPECT_EQ(c.rebuilds, rebuilds);
        if (c.rebuilds) {
            EXPECT_NEAR(c.fov, fov, 1e-3f);
        }
        if (c.tolerance < 0) {
            EXPECT_EQ(c.x, p[0]);
        } else if (c.tolerance == 0) {
            EXPECT_EQ(c.x, p[0]);
            EXPECT_EQ(c.y, p[1]);
            EXPECT_EQ(c.z, p[2]);
        } else {
            EXPECT_NEAR(c.x, p[0], c.tolerance);
            EXPECT_NEAR(c.y, p[1], c.tolerance);
            EXPECT_NEAR(c.z, p[2], c.tolerance);
        }
    }
}

TEST(AntCamera, OrbitKeepsItsEllipseAroundTheTarget)
{
    for (double t = 38.25; t < 45.5; t += 0.5) {
        float p[3], fov;
        ASSERT_EQ(0, antCameraAt(t, p, &fov));
        double ex = (p[0] - TX) / (2.045 - TX), ey = (p[1] - TY) / (2.5752 - TY);
        EXPECT_NEAR(1.0, ex * ex + ey * ey, 1e-5) << "t = " << t;
    }
}

// ---- with GL -----------------------------------------------------------------------------

// The director's side of a frame: the shared projection, the renderer, the sky and the scene.
using Director = SceneDirector;
Director &director() { return sceneDirector(initAntScene); }

void expectMatrix(const float *expected, const float *actual, const char *what)
{
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(expected[i], actual[i]) << what << " element " << i;
}

// The "pmatrix" and "camera" uniforms of the program current after the scene's draw.
void programMatrices(float *pmatrix, float *camera)
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    ASSERT_NE(0, program);
    glGetUniformfv(program, glGetUniformLocation(program, "pmatrix"), pmatrix);
    glGetUniformfv(program, glGetUniformLocation(program, "camera"), camera);
}

TEST(AntSceneGL, ZoomRewritesTheSharedProjectionAndTheFinalRuleRestoresIt)
{
    REQUIRE_GL();
    Director &d = director();
    float degrees70[16], degrees35[16], degrees50[16], used[16], camera[16];
    perspectiveMatrix(degrees70, 70, 1.7777f, 0.1f, 1500);
    perspectiveMatrix(degrees35, 35, 1.7777f, 0.1f, 1500);
    perspectiveMatrix(degrees50, 50, 1.7777f, 0.1f, 1500);

    renderFirstStage(d.render);
    antScene(50);
    expectMatrix(degrees70, d.pmatrix, "shared matrix at 50 s");
    programMatrices(used, camera);
    expectMatrix(degrees70, used, "program's pmatrix at 50 s");

    renderFirstStage(d.render);
    antScene(53);
    expectMatrix(degrees35, d.pmatrix, "shared matrix at 53 s");
    programMatrices(used, camera);
    expectMatrix(degrees35, used, "program's pmatrix at 53 s");

    // Outside the zoom and the final rule the scene leaves the matrix alone.
    perspectiveMatrix(d.pmatrix, 50, 1.7777f, 0.1f, 1500);
    renderFirstStage(d.render);
    antScene(20);
    expectMatrix(degrees50, d.pmatrix, "shared matrix at 20 s");
    perspectiveMatrix(d.pmatrix, 35, 1.7777f, 0.1f, 1500);
}

TEST(AntSceneGL, ViewMatrixLooksFromTheFirstViewpointAtTheAnt)
{
    REQUIRE_GL();
    Director &d = director();
    renderFirstStage(d.render);
    antScene(0);
    const float eye[3] = {0.29076f, 0.673f, 22.04142f}, target[3] = {0.0769f, 4.863f, 16.9051f}, up[3] = {0, 0, 1};
    float expected[16], used[16], camera[16];
    lookAt(expected, eye, target, up);
    programMatrices(used, camera);
    expectMatrix(expected, camera, "camera at 0 s");
}

// Eye-space distance of the nearest surface at the middle of the first stage's picture.
float depthAtCentre(float near, float far)
{
    float z = 1;
    glReadPixels(GL_TEST_WIDTH / 2, GL_TEST_HEIGHT / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
    float ndc = 2 * z - 1;
    return 2 * near * far / (far + near - ndc * (far - near));
}

TEST(AntSceneGL, TheAntStandsAtTheCentreOfEveryShot)
{
    REQUIRE_GL();
    Director &d = director();
    const double times[] = {0, 10, 18, 26, 34, 42, 50, 53, 56, 59.9};
    const float target[3] = {0.0769f, 4.863f, 16.9051f};
    for (double t : times) {
        SCOPED_TRACE("t = " + std::to_string(t));
        while (glGetError() != GL_NO_ERROR) {
        }
        renderFirstStage(d.render);
        antScene(t);
        glFinish();
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
        float p[3], fov;
        antCameraAt(t, p, &fov);
        float dx = target[0] - p[0], dy = target[1] - p[1], dz = target[2] - p[2];
        float toTarget = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The sight line to the thorax meets the ant's body: neither the ground behind the
        // ant nor the sky, and nothing far in front of it.
        float seen = depthAtCentre(0.1f, 1500);
        EXPECT_LT(seen, toTarget + 0.2f);
        EXPECT_GT(seen, toTarget - 1.4f);
        // And the picture there is the ant's lit chitin, not the black of the night sky.
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        std::vector<uint8_t> px(16 * 16 * 4);
        glReadPixels(GL_TEST_WIDTH / 2 - 8, GL_TEST_HEIGHT / 2 - 8, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        double sum = 0;
        for (size_t i = 0; i < px.size(); i += 4)
            sum += px[i] + px[i + 1] + px[i + 2];
        EXPECT_GT(sum / (16 * 16 * 3), 12.0);
    }
    perspectiveMatrix(d.pmatrix, 35, 1.7777f, 0.1f, 1500);
}

// The sky leaves out what the ground covers (shaders/sky.vs); in every shot the ground does
// cover it: the first stage ends with every pixel drawn. The stage clears to alpha 0, and
// everything the scene draws has alpha 1.
TEST(AntSceneGL, EveryPixelOfEveryShotIsDrawn)
{
    REQUIRE_GL();
    Director &d = director();
    std::vector<uint8_t> px((size_t)GL_TEST_WIDTH * GL_TEST_HEIGHT * 4);
    for (double t = 0.5; t < 60; t += 1) {
        renderFirstStage(d.render);
        antScene(t);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, GL_TEST_WIDTH, GL_TEST_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        size_t holes = 0;
        for (size_t i = 3; i < px.size(); i += 4)
            holes += px[i] != 255;
        EXPECT_EQ(0u, holes) << "t = " << t;
    }
    perspectiveMatrix(d.pmatrix, 35, 1.7777f, 0.1f, 1500);
}

TEST(AntSceneGL, WithoutItsFilesTheSceneStillRunsAndKeepsThePath)
{
    REQUIRE_GL();
    Director &d = director();
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    char templ[] = "/tmp/vandrel-ant-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(templ));
    ASSERT_EQ(0, chdir(templ));
    // A second scene instance over an empty folder: every loader reports and returns nothing.
    freeAntScene();
    float pmatrix[16];
    perspectiveMatrix(pmatrix, 35, 1.7777f, 0.1f, 1500);
    testing::internal::CaptureStdout();
    initAntScene(pmatrix);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, said.find("data/ant.obj")) << said;
    EXPECT_NE(std::string::npos, said.find("No shader for dinner")) << said;
    while (glGetError() != GL_NO_ERROR) {
    }
    renderFirstStage(d.render);
    antScene(50);
    antScene(56);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    float degrees35[16];
    perspectiveMatrix(degrees35, 35, 1.7777f, 0.1f, 1500);
    expectMatrix(degrees35, pmatrix, "projection after the final rule");
    freeAntScene();
    freeAntScene();   // twice is harmless
    ASSERT_EQ(0, chdir(here));
    rmdir(templ);
    // The director's instance again, for the tests that follow.
    initAntScene(d.pmatrix);
}

}  // namespace
