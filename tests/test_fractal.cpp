// test_fractal.cpp - the fractal scene: the cube generator (counts, emission order, the skip
// rule, the capacity check), the arrays and buffers after initialisation, the failed
// allocation, the wall and the shaft as the GL calls of a frame (camera, spin, copies), frames
// that show them, and a run folder without the shaders. The binary wraps malloc (to make one
// allocation fail) and the GL calls through which the scene draws.
#include "scene_test.h"     // SceneSuite: the director's GL state around the scene
#include "test_util.h"      // captureStdout, makeTempDir
#include "malloc_probe.h"   // g_mallocFailSize, g_mallocFailSkip
#include "fractal.h"
#include "matrix.h"         // perspectiveMatrix

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>         // dup2, chdir, getcwd
#include <vector>

// ---- wrapped GL calls: what a frame hands to GL ----------------------------------------------
struct Frame {
    int programs = 0;                       // glUseProgram(fracprg) calls
    const float *projection = nullptr;      // the matrix uploaded as "pmatrix"
    std::vector<float> camera;              // the matrix uploaded as "camera"
    std::vector<std::vector<float>> models; // every "model" upload, in order
    int draws = 0, goodDraws = 0;           // draws; those of ic 32-bit indices as triangles from 0
    int vaoBinds = 0;                       // bindings of the scene's vertex array
    bool transposed = false;
};
static Frame rec;
static bool recording = false;
static GLuint current = 0;

extern "C" {
void __real_glUseProgram(GLuint prg);
void __wrap_glUseProgram(GLuint prg)
{
    current = prg;
    if (recording && prg == fracprg)
        rec.programs++;
    __real_glUseProgram(prg);
}
void __real_glUniformMatrix4fv(GLint loc, GLsizei n, GLboolean transpose, const GLfloat *m);
void __wrap_glUniformMatrix4fv(GLint loc, GLsizei n, GLboolean transpose, const GLfloat *m)
{
    if (recording && current == fracprg) {
        rec.transposed = rec.transposed || transpose;
        if (loc == glGetUniformLocation(current, "pmatrix"))
            rec.projection = m;
        else if (loc == glGetUniformLocation(current, "camera"))
            rec.camera.assign(m, m + 16);
        else if (loc == glGetUniformLocation(current, "model"))
            rec.models.emplace_back(m, m + 16);
    }
    __real_glUniformMatrix4fv(loc, n, transpose, m);
}
void __real_glBindVertexArray(GLuint array);
void __wrap_glBindVertexArray(GLuint array)
{
    if (recording && array == vao && array != 0)
        rec.vaoBinds++;
    __real_glBindVertexArray(array);
}
void __real_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *offset);
void __wrap_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *offset)
{
    if (recording) {
        rec.draws++;
        rec.goodDraws += mode == GL_TRIANGLES && count == (GLsizei)ic && type == GL_UNSIGNED_INT && !offset;
    }
    __real_glDrawElements(mode, count, type, offset);
}
}

namespace {

// Fresh arrays with room for exactly the given numbers of cubes' vertices and indices, the
// counts at zero; every float 1234 and every index 0xdeadbeef, so untouched parts can be told.
void giveRoom(uint32_t vertexCubes, uint32_t indexCubes)
{
    free(vertices), free(normals), free(indices);
    vmax = vertexCubes * 72;
    imax = indexCubes * 36;
    vertices = (float *)malloc(vmax * sizeof(float));
    normals = (float *)malloc(vmax * sizeof(float));
    indices = (uint32_t *)malloc(imax * sizeof(uint32_t));
    for (uint32_t k = 0; k < vmax; k++)
        vertices[k] = normals[k] = 1234.0f;
    for (uint32_t k = 0; k < imax; k++)
        indices[k] = 0xdeadbeefu;
    vc = nc = tc = ic = 0;
}

void dropRoom()
{
    free(vertices), free(normals), free(indices);
    vertices = normals = nullptr;
    indices = nullptr;
    vmax = imax = 0;
    vc = nc = tc = ic = 0;
}

bool untouched()
{
    for (uint32_t k = 0; k < vmax; k++)
        if (vertices[k] != 1234.0f || normals[k] != 1234.0f)
            return false;
    for (uint32_t k = 0; k < imax; k++)
        if (indices[k] != 0xdeadbeefu)
            return false;
    return true;
}

// Generations in emission order, walked by hand: the root, then each child's whole subtree;
// the root has eight children, every other cube seven, the smallest none.
void generations(int g, bool root, std::vector<int> &out)
{
    out.push_back(g);
    if (g == 3)
        return;
    for (int k = 0; k < (root ? 8 : 7); k++)
        generations(g + 1, false, out);
}

// ---- the failed allocation --------------------------------------------------------------------

// Each of the four allocations, failing: one line naming it on standard output, and status 1.
// Nothing of GL is involved (the child process has no context).
TEST(FractalDeathTest, FailedAllocationPrintsOneLineAndFails)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        size_t bytes;
        int skip;
        const char *line;
    } cases[] = {
        {131616, 0, "FRACTAL: out of memory: cannot allocate 131616 bytes for the vertices\n"},
        {131616, 1, "FRACTAL: out of memory: cannot allocate 131616 bytes for the normals\n"},
        {64000, 0, "FRACTAL: out of memory: cannot allocate 64000 bytes for the texture coordinates\n"},
        {65808, 0, "FRACTAL: out of memory: cannot allocate 65808 bytes for the indices\n"},
    };
    for (const Case &c : cases) {
        float projection[16] = {};
        // From here standard output goes where the death test reads: the whole of it must be
        // the line (what the child printed before is flushed to the old place first).
        EXPECT_EXIT(
            {
                fflush(stdout);
                dup2(STDERR_FILENO, STDOUT_FILENO);
                g_mallocFailSize = c.bytes;
                g_mallocFailSkip = c.skip;
                initFractalScene(projection);
            },
            testing::ExitedWithCode(1), std::string("^") + c.line + "$")
            << c.line;
    }
}

// ---- the generator, on arrays of the test's own ------------------------------------------------

// The scene's call: 457 cubes, 10,968 vertices, 16,452 indices; a start depth of 1 leaves out
// the root; a call at its end depth adds nothing, even to full arrays.
TEST(Cube, CountsAndStartAndEndDepth)
{
    giveRoom(457, 457);
    cube(0, 0, 0, 10, 0, 0, 4, zero);
    EXPECT_EQ(32904u, vc);
    EXPECT_EQ(32904u, nc);
    EXPECT_EQ(16452u, ic);
    EXPECT_EQ(0u, tc);
    cube(1, 2, 3, 10, 4, 0, 4, zero);
    cube(0, 0, 0, 10, 2, 0, 2, ppp);
    EXPECT_EQ(32904u, vc);
    EXPECT_EQ(16452u, ic);

    giveRoom(456, 456);
    cube(0, 0, 0, 10, 0, 1, 4, zero);
    EXPECT_EQ(456u * 72, vc);
    EXPECT_EQ(456u * 36, ic);
    // The first cube is now the root's first child, its indices counted from 0.
    EXPECT_NEAR(10.0f / 3, vertices[0], 1e-5);
    EXPECT_NEAR(10.0f / 3, vertices[1], 1e-5);
    EXPECT_NEAR(-20.0f / 3, vertices[2], 1e-5);
    const uint32_t first[6] = {0, 2, 1, 0, 3, 2};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(first[k], indices[k]);
    dropRoom();
}

// A call whose cubes do not fit what is left is refused whole: one line, nothing written
// (the arrays are exactly their size, so a write past them shows under the sanitizers), and
// the same for a call that would never reach its end depth.
TEST(Cube, TooLittleRoomIsRefusedWithoutAWrite)
{
    struct Case {
        uint32_t vertexCubes, indexCubes;
        int depth, enddepth;
        uint32_t emitted;
        const char *said;
    } cases[] = {
        {457, 457, 0, 4, 457, ""},
        {500, 460, 0, 4, 457, ""},
        {456, 457, 0, 4, 0, "FRACTAL: no room for 457 cubes in the arrays; nothing emitted\n"},
        {457, 456, 0, 4, 0, "FRACTAL: no room for 457 cubes in the arrays; nothing emitted\n"},
        {1, 1, 0, 5, 0, "FRACTAL: no room for 3201 cubes in the arrays; nothing emitted\n"},
        {0, 0, 0, 1, 0, "FRACTAL: no room for 1 cube in the arrays; nothing emitted\n"},
        {457, 457, 5, 4, 0, "FRACTAL: a cube at depth 5 never reaches end depth 4; nothing emitted\n"},
    };
    for (const Case &c : cases) {
        giveRoom(c.vertexCubes, c.indexCubes);
        std::string said = captureStdout([&] { cube(0, 0, 0, 10, c.depth, 0, c.enddepth, zero); });
        EXPECT_EQ(c.said, said);
        EXPECT_EQ(c.emitted * 72, vc) << said;
        EXPECT_EQ(c.emitted * 72, nc);
        EXPECT_EQ(c.emitted * 36, ic);
        if (c.emitted == 0) {
            EXPECT_TRUE(untouched()) << said;
        }
    }
    // Without arrays at all nothing is written either.
    dropRoom();
    std::string said = captureStdout([] { cube(0, 0, 0, 10, 0, 0, 1, zero); });
    EXPECT_EQ("FRACTAL: no room for 1 cube in the arrays; nothing emitted\n", said);
    EXPECT_EQ(0u, vc);
}

// What frac.vs reads from the geometry: in 27ths of 5 every coordinate is a whole number whose
// largest power-of-3 divisor (27, 9, 3 or 1) names the generation of its cube, and the residue
// in steps of that divisor is the sign of its template corner.
TEST(Cube, GenerationIsWrittenInTheCoordinates)
{
    giveRoom(457, 457);
    cube(0, 0, 0, 10, 0, 0, 4, zero);
    std::vector<int> gens;
    generations(0, true, gens);
    ASSERT_EQ(457u, gens.size());
    int counted[4] = {0, 0, 0, 0};
    for (uint32_t c = 0; c < 457; c++) {
        counted[gens[c]]++;
        for (int k = 0; k < 72; k++) {
            double scaled = vertices[c * 72 + k] * 5.4;
            long q = std::lround(scaled);
            ASSERT_NEAR((double)q, scaled, 1e-3) << "cube " << c;
            long a = std::labs(q);
            int g = a % 27 == 0 ? 0 : a % 9 == 0 ? 1 : a % 3 == 0 ? 2 : 3;
            ASSERT_EQ(gens[c], g) << "cube " << c << ", float " << k;
            long unit = 27 / (long)std::pow(3, g);
            long residue = q - 3 * unit * std::lround((double)q / (3 * unit));
            // The template's corners: -1 or 1 per axis, face 0 corner 0 first.
            static const int corner[72] = {-1, -1, -1, -1, -1, 1, 1, -1, 1, 1, -1, -1, -1, 1, -1, -1, 1, 1,
                                           1, 1, 1, 1, 1, -1, -1, -1, -1, -1, 1, -1, 1, 1, -1, 1, -1, -1,
                                           -1, -1, 1, -1, 1, 1, 1, 1, 1, 1, -1, 1, -1, -1, -1, -1, -1, 1,
                                           -1, 1, 1, -1, 1, -1, 1, -1, -1, 1, -1, 1, 1, 1, 1, 1, 1, -1};
            ASSERT_EQ(corner[k] * unit, residue) << "cube " << c << ", float " << k;
        }
    }
    EXPECT_EQ(1, counted[0]);
    EXPECT_EQ(8, counted[1]);
    EXPECT_EQ(56, counted[2]);
    EXPECT_EQ(392, counted[3]);
    dropRoom();
}

// ---- the scene on a headless context -------------------------------------------------------------

// The GL calls of one frame of the scene at demo time t.
Frame recordFrame(double t)
{
    rec = Frame();
    recording = true;
    fractalScene(t);
    recording = false;
    return rec;
}

class FractalScene : public SceneSuite<initFractalScene, freeFractalScene> {
protected:
    static Frame frame(double t) { return recordFrame(t); }
};

// After initialisation: the counts, the largest index, the four buffers at their sizes (the
// texture-coordinate buffer empty), the index buffer recorded in the vertex array, a program.
TEST_F(FractalScene, ArraysAndBuffers)
{
    REQUIRE_GL();
    EXPECT_EQ(32904u, vc);
    EXPECT_EQ(32904u, nc);
    EXPECT_EQ(0u, tc);
    EXPECT_EQ(16452u, ic);
    uint32_t largest = 0;
    for (uint32_t k = 0; k < ic; k++)
        largest = std::max(largest, indices[k]);
    EXPECT_EQ(10967u, largest);
    EXPECT_NE(0u, fracprg);
    EXPECT_EQ(131616, bufferSize(GL_ARRAY_BUFFER, vbo[0]));
    EXPECT_EQ(131616, bufferSize(GL_ARRAY_BUFFER, vbo[1]));
    EXPECT_EQ(0, bufferSize(GL_ARRAY_BUFFER, vbo[2]));
    glBindVertexArray(vao);
    GLint element = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
    EXPECT_EQ(vbo[3], (GLuint)element);
    EXPECT_EQ(65808, bufferSize(GL_ELEMENT_ARRAY_BUFFER, vbo[3]));
    glBindVertexArray(0);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

// The first three cubes: the root, its child 1 at (5, 5, -5) with edge 10/3, and that child's
// own child 1 at (20/3, 20/3, -20/3) with edge 10/9; each starts with face 0's first corner.
TEST_F(FractalScene, FirstThreeCubes)
{
    REQUIRE_GL();
    struct Case {
        float x, y, z;         // first vertex
        uint32_t firstIndex;   // first index; the face's pattern 0 2 1 0 3 2 follows
    } cases[] = {
        {-5, -5, -5, 0},
        {5 - 5.0f / 3, 5 - 5.0f / 3, -5 - 5.0f / 3, 24},
        {20.0f / 3 - 5.0f / 9, 20.0f / 3 - 5.0f / 9, -20.0f / 3 - 5.0f / 9, 48},
    };
    const uint32_t pattern[6] = {0, 2, 1, 0, 3, 2};
    for (int c = 0; c < 3; c++) {
        SCOPED_TRACE("cube " + std::to_string(c));
        EXPECT_NEAR(cases[c].x, vertices[72 * c], 1e-5);
        EXPECT_NEAR(cases[c].y, vertices[72 * c + 1], 1e-5);
        EXPECT_NEAR(cases[c].z, vertices[72 * c + 2], 1e-5);
        EXPECT_EQ(0.0f, normals[72 * c]);
        EXPECT_EQ(-1.0f, normals[72 * c + 1]);
        EXPECT_EQ(0.0f, normals[72 * c + 2]);
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(cases[c].firstIndex + pattern[k], indices[36 * c + k]);
    }
    EXPECT_EQ(-5.0f, vertices[0]);
}

// Which view draws when: the wall's 100 copies strictly between 180 and the drop, the shaft's
// 120 after it, nothing at the drop itself; each copy one draw of the whole index buffer with
// the vertex array bound again, and one program use per frame.
TEST_F(FractalScene, CopiesPerFrame)
{
    REQUIRE_GL();
    struct Case { double t; int copies; } cases[] = {
        {170, 0}, {180, 0}, {180.01, 100}, {185, 100}, {196.99, 100},
        {197, 0}, {197.01, 120}, {230, 120}, {254.99, 120},
    };
    for (const Case &c : cases) {
        Frame f = frame(c.t);
        EXPECT_EQ(c.copies, f.draws) << "t = " << c.t;
        EXPECT_EQ(c.copies, f.goodDraws) << "t = " << c.t;
        EXPECT_EQ(c.copies, f.vaoBinds) << "t = " << c.t;
        EXPECT_EQ(c.copies, (int)f.models.size()) << "t = " << c.t;
        EXPECT_EQ(c.copies ? 1 : 0, f.programs) << "t = " << c.t;
        if (c.copies) {
            EXPECT_EQ((const float *)projection, f.projection);
        }
        EXPECT_FALSE(f.transposed);
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

// The eye of a view matrix (-R^T d) and the direction it looks in (minus its third row).
void eyeAndGaze(const std::vector<float> &m, double eye[3], double gaze[3])
{
    for (int a = 0; a < 3; a++) {
        eye[a] = -(m[4 * a] * (double)m[12] + m[4 * a + 1] * (double)m[13] + m[4 * a + 2] * (double)m[14]);
        gaze[a] = -m[4 * a + 2];
    }
}

void expectCamera(const Frame &f, const double eye[3], const double target[3])
{
    ASSERT_EQ(16u, f.camera.size());
    double seen[3], gaze[3], want[3], length = 0;
    eyeAndGaze(f.camera, seen, gaze);
    for (int a = 0; a < 3; a++) {
        want[a] = target[a] - eye[a];
        length += want[a] * want[a];
    }
    for (int a = 0; a < 3; a++) {
        EXPECT_NEAR(eye[a], seen[a], 2e-3) << "eye axis " << a;
        EXPECT_NEAR(want[a] / std::sqrt(length), gaze[a], 1e-5) << "gaze axis " << a;
    }
    // Up is -z: the picture's upward axis (second row) points that way.
    EXPECT_LT(f.camera[9], -0.9f);
}

// At 190 s: the eye at (0, -1900, 7.5) looking at (0, -2000, 0); every copy turned by
// -191.4 radians about x, then 95.7 about y, then moved to its place in the grid.
TEST_F(FractalScene, WallAt190)
{
    REQUIRE_GL();
    Frame f = frame(190);
    const double eye[3] = {0, -1900, 7.5}, target[3] = {0, -2000, 0};
    expectCamera(f, eye, target);

    // Ry(95.7) Rx(-191.4), textbook matrices multiplied out.
    double a = -191.4, b = 95.7;
    double rx[3][3] = {{1, 0, 0}, {0, cos(a), -sin(a)}, {0, sin(a), cos(a)}};
    double ry[3][3] = {{cos(b), 0, sin(b)}, {0, 1, 0}, {-sin(b), 0, cos(b)}};
    double r[3][3] = {};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++)
                r[i][j] += ry[i][k] * rx[k][j];
    ASSERT_EQ(100u, f.models.size());
    int n = 0;
    for (int i = -5; i <= 4; i++)
        for (int j = -5; j <= 4; j++, n++) {
            const std::vector<float> &m = f.models[n];
            SCOPED_TRACE("copy " + std::to_string(n));
            for (int row = 0; row < 3; row++)
                for (int col = 0; col < 3; col++)
                    EXPECT_NEAR(r[row][col], m[4 * col + row], 1e-4);
            EXPECT_EQ(14.0f * i, m[12]);
            EXPECT_EQ(-1970.0f, m[13]);
            EXPECT_EQ(14.0f * j, m[14]);
            EXPECT_EQ(1.0f, m[15]);
        }
}

// At 200 s the eye stands at (0, 0, 7.5) and looks at about (-17.4659, -100, 4.8719); the
// copies stand unturned in two columns, (0, -14 i, 0) then (0, -14 i, 14).
TEST_F(FractalScene, ShaftAt200)
{
    REQUIRE_GL();
    Frame f = frame(200);
    const double eye[3] = {0, 0, 7.5}, target[3] = {-17.4659, -100, 4.8719};
    expectCamera(f, eye, target);
    ASSERT_EQ(120u, f.models.size());
    for (int k = 0; k < 120; k++) {
        const std::vector<float> &m = f.models[k];
        SCOPED_TRACE("copy " + std::to_string(k));
        for (int e = 0; e < 12; e++)
            EXPECT_EQ(e % 5 == 0 ? 1.0f : 0.0f, m[e]);
        EXPECT_EQ(0.0f, m[12]);
        EXPECT_EQ(-14.0f * (k / 2), m[13]);
        EXPECT_EQ(k % 2 ? 14.0f : 0.0f, m[14]);
    }
}

// What the views show at 1280x720: the wall, the shaft at its top and half-way down, each
// lighting most of the picture, and each a different picture.
TEST_F(FractalScene, FramesAreLitAndDiffer)
{
    REQUIRE_GL();
    std::vector<std::vector<uint8_t>> shots;
    for (double t : {185.0, 200.0, 230.0}) {
        shots.push_back(drawnInWindow(fractalScene, t));
        size_t lit = 0, pixels = (size_t)GL_TEST_WIDTH * GL_TEST_HEIGHT;
        for (size_t p = 0; p < pixels; p++)
            lit += shots.back()[4 * p] + shots.back()[4 * p + 1] + shots.back()[4 * p + 2] > 40;
        EXPECT_GT((double)lit / (double)pixels, 0.5) << "at " << t << " s";
    }
    for (size_t a = 0; a < shots.size(); a++)
        for (size_t b = a + 1; b < shots.size(); b++) {
            double sum = 0;
            for (size_t k = 0; k < shots[a].size(); k++)
                sum += std::abs(shots[a][k] - shots[b][k]);
            EXPECT_GT(sum / (double)shots[a].size(), 10.0) << "frames " << a << " and " << b;
        }
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

// Started where shaders/ does not exist: both stages say so, there is no program, and frames
// of either view draw nothing, without a GL error; the arrays are released afterwards.
TEST(FractalSceneWithoutShaders, DrawsNothing)
{
    REQUIRE_GL();
    float projection[16];
    perspectiveMatrix(projection, 35, 1.7777f, 0.1f, 1500);
    std::string dir = makeTempDir("fractal");
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    ASSERT_EQ(0, chdir(dir.c_str()));
    std::string said = captureStdout([&] { initFractalScene(projection); });
    ASSERT_EQ(0, chdir(here));
    EXPECT_EQ("No shader for dinner\nNo shader for dinner\nProgram not linked: one of its shaders did not compile\n", said);
    EXPECT_EQ(0u, fracprg);
    EXPECT_EQ(16452u, ic);
    for (double t : {185.0, 230.0})
        EXPECT_EQ(0, recordFrame(t).draws) << "at " << t << " s";
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    GLuint buffers[4] = {vbo[0], vbo[1], vbo[2], vbo[3]};
    freeFractalScene();
    EXPECT_EQ(nullptr, vertices);
    EXPECT_EQ(nullptr, indices);
    for (GLuint b : buffers)
        EXPECT_FALSE(glIsBuffer(b));
}

}  // namespace
