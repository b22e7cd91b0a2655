// test_atomscene.cpp - the atom scene on a headless GL context: camera and lights at 270 s
// against values worked out by hand, the same eight positions in the light buffer and in
// both programs' "lightpos" in every frame, the draw order (nucleus, sky, then the 8 light
// points with the point program current), a light buffer that cannot be mapped, a run
// folder without the scene's files, and what frames at 260, 270 and 280 s show.
// The binary links with --wrap for the calls through which the scene reaches GL and the sky,
// to record them, and for glMapBufferRange, to make the mapping fail on demand.
#include "scene_test.h"   // SceneSuite, activeUniformName, initWithoutFiles, occurrences
#include "atomscene.h"    // the scene and its globals
#include "matrix.h"       // lookAt, matrixMultiply4x4
#include "sky.h"          // freeSky
#include <cmath>
#include <string>
#include <vector>

// ---- wrapped calls ------------------------------------------------------------------------
struct Call {
    std::string what;      // "map", "unmap", "program", "sky", "elements", "arrays" or a uniform's name
    GLuint program = 0;    // the program current at the call
    int count = 0;
    std::vector<float> values;
    const void *ptr = nullptr;
};
static std::vector<Call> calls;
static bool recording = false, inSky = false, failMapping = false;
static GLuint current = 0;

static void record(Call c)
{
    if (recording && !inSky) {
        c.program = current;
        calls.push_back(c);
    }
}

extern "C" {
void __real_glUseProgram(GLuint prg);
void __wrap_glUseProgram(GLuint prg)
{
    current = prg;
    record({"program", 0, (int)prg, {}, nullptr});
    __real_glUseProgram(prg);
}
void __real_glUniformMatrix4fv(GLint loc, GLsizei n, GLboolean transpose, const GLfloat *m);
void __wrap_glUniformMatrix4fv(GLint loc, GLsizei n, GLboolean transpose, const GLfloat *m)
{
    record({activeUniformName(current, loc), 0, n * (transpose ? -1 : 1), std::vector<float>(m, m + 16), m});
    __real_glUniformMatrix4fv(loc, n, transpose, m);
}
void __real_glUniform3fv(GLint loc, GLsizei n, const GLfloat *v);
void __wrap_glUniform3fv(GLint loc, GLsizei n, const GLfloat *v)
{
    record({activeUniformName(current, loc), 0, n, std::vector<float>(v, v + 3 * n), v});
    __real_glUniform3fv(loc, n, v);
}
void __real_glUniform1f(GLint loc, GLfloat v);
void __wrap_glUniform1f(GLint loc, GLfloat v)
{
    record({activeUniformName(current, loc), 0, 1, {v}, nullptr});
    __real_glUniform1f(loc, v);
}
void __real_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *offset);
void __wrap_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *offset)
{
    record({"elements", 0, count, {(float)mode}, nullptr});
    __real_glDrawElements(mode, count, type, offset);
}
void __real_glDrawArrays(GLenum mode, GLint first, GLsizei count);
void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    GLint vao = 0, vbo = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &vbo);
    record({"arrays", 0, count, {(float)mode, (float)first, (float)vao, (float)vbo}, nullptr});
    __real_glDrawArrays(mode, first, count);
}
void *__real_glMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access);
void *__wrap_glMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    GLint vbo = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &vbo);
    record({"map", 0, (int)vbo, {(float)target, (float)access, (float)offset, (float)length}, nullptr});
    return failMapping ? nullptr : __real_glMapBufferRange(target, offset, length, access);
}
GLboolean __real_glUnmapBuffer(GLenum target);
GLboolean __wrap_glUnmapBuffer(GLenum target)
{
    record({"unmap", 0, 0, {}, nullptr});
    return __real_glUnmapBuffer(target);
}
}
// drawSky(const float *, const float *, float), by its linker name.
extern "C" void __real__Z7drawSkyPKfS0_f(const float *p, const float *c, float size);
extern "C" void __wrap__Z7drawSkyPKfS0_f(const float *p, const float *c, float size)
{
    record({"sky", 0, 0, std::vector<float>(c, c + 16), p});
    if (recording)
        calls.back().values.push_back(size);
    inSky = true;
    __real__Z7drawSkyPKfS0_f(p, c, size);
    inSky = false;
}

namespace {

// The eight light positions read back from the light buffer.
std::vector<float> bufferContents()
{
    std::vector<float> v(24, NAN);
    glBindBuffer(GL_ARRAY_BUFFER, lightvbo);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 96, v.data());
    return v;
}

// The eight vectors of a program's "lightpos", read back from GL.
std::vector<float> uniformContents(GLuint prg)
{
    std::vector<float> v(24, NAN);
    for (int i = 0; i < 8; i++) {
        std::string name = "lightpos[" + std::to_string(i) + "]";
        glGetUniformfv(prg, glGetUniformLocation(prg, name.c_str()), &v[3 * i]);
    }
    return v;
}

// The camera's position from a view matrix (a rigid transform): -R^T t.
void eyeOf(const std::vector<float> &m, double *eye)
{
    for (int c = 0; c < 3; c++)
        eye[c] = -(m[4 * c + 0] * m[12] + m[4 * c + 1] * m[13] + m[4 * c + 2] * m[14]);
}

class AtomScene : public SceneSuite<initAtomScene, freeAtomScene> {
protected:
    static std::vector<Call> frame(double t)
    {
        calls.clear();
        recording = true;
        atomScene(t);
        recording = false;
        return calls;
    }
    static const Call *find(const std::vector<Call> &c, const std::string &what, GLuint prg)
    {
        for (const Call &k : c)
            if (k.what == what && k.program == prg)
                return &k;
        return nullptr;
    }
};

TEST_F(AtomScene, LoadsQuietly)
{
    REQUIRE_GL();
    EXPECT_EQ("", initOutput);
    EXPECT_NE(0u, atomprg);
    EXPECT_NE(0u, ppprg);
    ASSERT_NE(nullptr, nucleus);
    EXPECT_GT(nucleus->icount, 3000u);
    EXPECT_NE(0u, lightvao);
    GLint size = 0, usage = 0;
    glBindBuffer(GL_ARRAY_BUFFER, lightvbo);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(96, size);
    EXPECT_EQ(GL_DYNAMIC_DRAW, usage);
}

// At 270 s: tau = 810 rad, sin(810) = -0.506322, cos(810) = 0.862341 (so 5 sin = -2.5316,
// 5 cos = 4.3117), and sin(270) = -0.176046, cos(270) = 0.984382 for the camera. Lights 0
// and 2 run at -810, the others at +810; the phases shift the heights: sin(x + pi/2) = cos x,
// sin(x + pi) = -sin x, sin(x + 1.57) = cos x + 0.000796 sin x, and sin(810 + 4.8) = -0.903336.
TEST_F(AtomScene, CameraAndLightsAt270)
{
    REQUIRE_GL();
    std::vector<Call> c = frame(270);
    const Call *cam = find(c, "camera", atomprg);
    ASSERT_NE(nullptr, cam);
    double eye[3];
    eyeOf(cam->values, eye);
    EXPECT_NEAR(-1.7605, eye[0], 2e-4);
    EXPECT_NEAR(9.8438, eye[1], 2e-4);
    EXPECT_NEAR(10.0, eye[2], 2e-4);
    // Looking at the origin: the view direction (the matrix's third row, negated) points from
    // the eye to the origin.
    double len = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(eye[k] / len, cam->values[4 * k + 2], 1e-5);

    const float expect[8][3] = {
        {2.5316f, 2.5316f, 4.3117f},  {-2.5316f, 4.3117f, 4.3117f}, {2.5316f, -2.5316f, 4.3117f},
        {-2.5316f, -4.5167f, 4.3117f}, {-2.5316f, -2.5316f, 4.3117f}, {-2.5316f, 4.3097f, 4.3117f},
        {-2.5316f, 2.5316f, 4.3117f}, {-2.5316f, -4.5167f, 4.3117f}};
    for (int i = 0; i < 8; i++)
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(expect[i][k], lightpos[3 * i + k], 2e-3) << "light " << i << ", component " << k;
    // Lights 3 and 7 coincide exactly; 1 and 5 only nearly (phases 1.570796 and 1.57).
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(lightpos[9 + k], lightpos[21 + k]);
    EXPECT_NE(lightpos[3 + 1], lightpos[15 + 1]);
    EXPECT_NEAR(lightpos[3 + 1], lightpos[15 + 1], 1e-2);
}

// In every frame the buffer and both programs' "lightpos" hold the same eight positions,
// and they move from frame to frame; the buffer stays the one made at start-up, 96 bytes.
TEST_F(AtomScene, BufferAndUniformsAgreeEveryFrame)
{
    REQUIRE_GL();
    std::vector<float> previous;
    const GLuint made = lightvbo;
    for (double t : {255.01, 261.3, 270.0, 277.77, 284.99}) {
        frame(t);
        EXPECT_EQ(made, lightvbo);
        EXPECT_EQ(96, bufferSize(GL_ARRAY_BUFFER, lightvbo));
        std::vector<float> buffer = bufferContents();
        std::vector<float> own(lightpos, lightpos + 24);
        EXPECT_EQ(own, buffer) << "t = " << t;
        EXPECT_EQ(own, uniformContents(atomprg)) << "t = " << t;
        EXPECT_EQ(own, uniformContents(ppprg)) << "t = " << t;
        for (int i = 0; i < 8; i++) {
            float r = std::sqrt(own[3 * i] * own[3 * i] + own[3 * i + 2] * own[3 * i + 2]);
            EXPECT_NEAR(5.0f, r, 1e-4f) << "light " << i << " circles the y axis at radius 5";
        }
        EXPECT_NE(previous, buffer);
        previous = buffer;
    }
}

// One frame: the whole buffer mapped for writing with its old contents given up (orphaned, so
// the write never waits for the previous frame) and unmapped; the nucleus program with the shared
// projection, the camera and the eight lights draws the nucleus; the sky at size 1 with the
// same camera; then the point program draws exactly 8 points from the light buffer, and
// stays current with the light vertex array bound.
TEST_F(AtomScene, DrawOrder)
{
    REQUIRE_GL();
    std::vector<Call> c = frame(266.5);
    std::vector<std::string> names;
    for (const Call &k : c)
        names.push_back(k.what);
    const std::vector<std::string> expect = {"map", "unmap", "program", "pmatrix", "camera", "lightpos", "time",
                                             "elements", "sky", "program", "pmatrix", "camera", "lightpos",
                                             "time", "arrays"};
    ASSERT_EQ(expect, names);
    EXPECT_EQ((int)lightvbo, c[0].count);
    EXPECT_EQ((float)(GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT), c[0].values[1]);
    EXPECT_EQ(0.0f, c[0].values[2]) << "from the start";
    EXPECT_EQ(96.0f, c[0].values[3]) << "the whole store";
    EXPECT_EQ((int)atomprg, c[2].count);
    EXPECT_EQ((const void *)projection, c[3].ptr);
    EXPECT_EQ(1, c[3].count) << "one matrix, not transposed";
    EXPECT_EQ(1, c[4].count);
    EXPECT_EQ(8, c[5].count);
    EXPECT_EQ(atomprg, c[7].program);
    EXPECT_EQ((int)nucleus->icount, c[7].count);
    EXPECT_EQ((float)GL_TRIANGLES, c[7].values[0]);
    EXPECT_EQ((const void *)projection, c[8].ptr);
    EXPECT_EQ(1.0f, c[8].values[16]);
    EXPECT_EQ(std::vector<float>(c[4].values.begin(), c[4].values.end()),
              std::vector<float>(c[8].values.begin(), c[8].values.begin() + 16))
        << "the sky gets the scene's camera";
    EXPECT_EQ((int)ppprg, c[9].count);
    EXPECT_EQ(c[4].values, c[11].values);
    const Call &points = c[14];
    EXPECT_EQ(ppprg, points.program);
    EXPECT_EQ(8, points.count);
    EXPECT_EQ((float)GL_POINTS, points.values[0]);
    EXPECT_EQ(0.0f, points.values[1]);
    EXPECT_EQ((float)lightvao, points.values[2]);
    EXPECT_EQ((float)lightvbo, points.values[3]);
    GLint prg = 0, vao = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &prg);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    EXPECT_EQ((GLint)ppprg, prg);
    EXPECT_EQ((GLint)lightvao, vao);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

// A light buffer that cannot be mapped: nothing is written through the null pointer and
// nothing is unmapped, the buffer keeps the last frame's points, the message comes once
// however many frames fail, and every frame still draws nucleus, sky and points.
TEST_F(AtomScene, FailedMappingSkipsTheWrite)
{
    REQUIRE_GL();
    frame(259);
    std::vector<float> before = bufferContents();
    failMapping = true;
    std::string said = captureStdout([] {
        for (double t : {260.0, 260.5, 261.0}) {
            std::vector<Call> c = frame(t);
            std::vector<std::string> names;
            for (const Call &k : c)
                if (k.what == "map" || k.what == "unmap" || k.what == "elements" || k.what == "sky" || k.what == "arrays")
                    names.push_back(k.what);
            EXPECT_EQ((std::vector<std::string>{"map", "elements", "sky", "arrays"}), names) << "t = " << t;
        }
    });
    failMapping = false;
    EXPECT_EQ(before, bufferContents());
    std::vector<float> own(lightpos, lightpos + 24);
    EXPECT_EQ(own, uniformContents(atomprg)) << "the nucleus still gets this frame's lights";
    EXPECT_EQ("ATOMSCENE: [lightvbo] cannot map the light buffer; the light points stay where they were\n", said);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    // Mapping works again: the next frame writes its lights.
    frame(262);
    EXPECT_EQ(std::vector<float>(lightpos, lightpos + 24), bufferContents());
}

// What the frame shows, drawn straight into the window: at 260, 270 and 280 s the middle of
// the picture is lit (the nucleus), the lights in view shine white-hot where they project
// (camera from (10 sin t, 10 cos t, 10) at the origin, y up), and the frames differ clearly.
TEST_F(AtomScene, FramesAreLitAndDiffer)
{
    REQUIRE_GL();
    std::vector<std::vector<uint8_t>> shots;
    for (double t : {260.0, 270.0, 280.0}) {
        shots.push_back(drawnInWindow(atomScene, t));
        const std::vector<uint8_t> &px = shots.back();
        auto at = [&](int x, int y) { return &px[((size_t)y * GL_TEST_WIDTH + x) * 4]; };
        int lit = 0;
        for (int y = GL_TEST_HEIGHT / 2 - 100; y < GL_TEST_HEIGHT / 2 + 100; y++)
            for (int x = GL_TEST_WIDTH / 2 - 100; x < GL_TEST_WIDTH / 2 + 100; x++)
                lit += at(x, y)[0] + at(x, y)[1] + at(x, y)[2] > 45;    // far above the night sky
        EXPECT_GT(lit, 40000 * 6 / 10) << "the nucleus at " << t << " s";

        const float eye[3] = {(float)(10 * sin(t)), (float)(10 * cos(t)), 10}, origin[3] = {0, 0, 0},
                    up[3] = {0, 1, 0};
        float view[16], clip[16];
        lookAt(view, eye, origin, up);
        matrixMultiply4x4(view, projection, clip);
        int inView = 0, hot = 0;
        for (int i = 0; i < 8; i++) {
            const float *p = lightpos + 3 * i;
            float c[4];
            for (int r = 0; r < 4; r++)
                c[r] = clip[r] * p[0] + clip[4 + r] * p[1] + clip[8 + r] * p[2] + clip[12 + r];
            int x = (int)((c[0] / c[3] * 0.5f + 0.5f) * GL_TEST_WIDTH);
            int y = (int)((0.5f - c[1] / c[3] * 0.5f) * GL_TEST_HEIGHT);    // rows top first
            if (x < 2 || y < 2 || x >= GL_TEST_WIDTH - 2 || y >= GL_TEST_HEIGHT - 2)
                continue;
            inView++;
            const uint8_t *q = at(x, y);
            hot += q[0] > 235 && q[1] > 235 && q[2] > 235;
        }
        EXPECT_GT(inView, 0) << t << " s";
        EXPECT_GT(hot, 0) << "a light's core at " << t << " s";
    }
    for (int a = 0; a < 3; a++)
        for (int b = a + 1; b < 3; b++) {
            size_t changed = 0;
            for (size_t i = 0; i < shots[a].size(); i += 4)
                changed += std::abs(shots[a][i] - shots[b][i]) + std::abs(shots[a][i + 1] - shots[b][i + 1]) +
                               std::abs(shots[a][i + 2] - shots[b][i + 2]) > 60;
            EXPECT_GT(changed, shots[a].size() / 4 / 20) << "frames " << a << " and " << b;
        }
}

// Started where neither data/ nor shaders/ exist: each of the six shaders and the mesh say
// what is missing, and a frame draws the sky alone, without a GL error.
TEST(AtomSceneWithoutFiles, DrawsTheSkyAlone)
{
    REQUIRE_GL();
    float projection[16];
    std::string said = initWithoutFiles(initAtomScene, projection);
    EXPECT_EQ(6u, occurrences(said, "No shader for dinner")) << said;
    EXPECT_NE(std::string::npos, said.find("data/atom.obj")) << said;
    EXPECT_EQ(0u, atomprg);
    EXPECT_EQ(0u, ppprg);
    calls.clear();
    recording = true;
    atomScene(270);
    recording = false;
    std::vector<std::string> names;
    for (const Call &k : calls)
        names.push_back(k.what);
    EXPECT_EQ((std::vector<std::string>{"map", "unmap", "sky"}), names);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    freeAtomScene();
    freeSky();
}

}  // namespace
