// test_molscene.cpp - sphere meshes of molecules and the molecule scene, on a headless GL
// context. The binary links with --wrap for realloc (to make the mesh arrays fail to grow)
// and for the calls through which the scene reaches GL and the sky, to see what a frame
// draws and in which order.
#include "scene_test.h"   // SceneSuite, activeUniformName, initWithoutFiles, occurrences

#include "matrix.h"
#include "molscene.h"
#include "pdb.h"
#include "sky.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <malloc.h>   // malloc_usable_size
#include <unistd.h>
#include <string>
#include <vector>

// The scene's molecules and program (module state of molscene.cpp).
extern PDB pyrococcus, dengue, mouth;
extern GLuint mol_prg;

// ---- wrapped calls ------------------------------------------------------------------------
static int reallocsBeforeFailure = -1;   // -1: never fail
extern "C" void *__real_realloc(void *p, size_t size);
extern "C" void *__wrap_realloc(void *p, size_t size)
{
    if (reallocsBeforeFailure == 0)
        return nullptr;
    if (reallocsBeforeFailure > 0)
        reallocsBeforeFailure--;
    return __real_realloc(p, size);
}

// One recorded call: its name, an integer, a float, a matrix, a pointer.
struct Call {
    std::string what;
    int i = 0;
    float f = 0;
    std::vector<float> m;
    const void *ptr = nullptr;
};
static std::vector<Call> calls;
static bool recording = false, inSky = false;
static GLuint currentProgram = 0;
static bool countingPrimitives = false;
static std::vector<GLuint> primitivesPerDraw;

extern "C" {
void __real_glUseProgram(GLuint prg);
void __wrap_glUseProgram(GLuint prg)
{
    currentProgram = prg;
    if (recording && !inSky)
        calls.push_back({"program", (int)prg, 0, {}, nullptr});
    __real_glUseProgram(prg);
}
void __real_glUniform1i(GLint loc, GLint v);
void __wrap_glUniform1i(GLint loc, GLint v)
{
    if (recording && !inSky)
        calls.push_back({activeUniformName(currentProgram, loc), v, 0, {}, nullptr});
    __real_glUniform1i(loc, v);
}
void __real_glUniform1f(GLint loc, GLfloat v);
void __wrap_glUniform1f(GLint loc, GLfloat v)
{
    if (recording && !inSky)
        calls.push_back({activeUniformName(currentProgram, loc), 0, v, {}, nullptr});
    __real_glUniform1f(loc, v);
}
void __real_glUniformMatrix4fv(GLint loc, GLsizei n, GLboolean transpose, const GLfloat *m);
void __wrap_glUniformMatrix4fv(GLint loc, GLsizei n, GLboolean transpose, const GLfloat *m)
{
    if (recording && !inSky)
        calls.push_back({activeUniformName(currentProgram, loc), transpose, 0, std::vector<float>(m, m + 16), m});
    __real_glUniformMatrix4fv(loc, n, transpose, m);
}
void __real_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *offset);
void __wrap_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *offset)
{
    if (recording && !inSky)
        calls.push_back({"draw", count, 0, {}, (const void *)(uintptr_t)(mode == GL_TRIANGLES && type == GL_UNSIGNED_INT)});
    // While counting, what each molecule's draw hands the rasteriser: the triangles its
    // geometry stage emits.
    GLuint query = 0;
    if (countingPrimitives && !inSky) {
        glGenQueries(1, &query);
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    }
    __real_glDrawElements(mode, count, type, offset);
    if (query) {
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint n = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &n);
        primitivesPerDraw.push_back(n);
        glDeleteQueries(1, &query);
    }
}
}
// drawSky(const float *, const float *, float), by its linker name.
extern "C" void __real__Z7drawSkyPKfS0_f(const float *p, const float *c, float size);
extern "C" void __wrap__Z7drawSkyPKfS0_f(const float *p, const float *c, float size)
{
    if (recording)
        calls.push_back({"sky", 0, size, std::vector<float>(c, c + 16), p});
    inSky = true;
    __real__Z7drawSkyPKfS0_f(p, c, size);
    inSky = false;
}

namespace {

// A record with n atoms spread out on a line, as loadPDB would leave it.
PDB withAtoms(unsigned long n)
{
    PDB pdb = {};
    pdb.atoms = (ATOM *)malloc(10000 * sizeof(ATOM));
    pdb.atomnum = n;
    for (unsigned long i = 0; i < n; i++)
        pdb.atoms[i] = {3.0f * (float)i - 7.5f, 0.25f * (float)i, -2.0f + (float)(i % 5)};
    return pdb;
}

// Mesh sizes for N atoms: 91 vertices and 468 indices per sphere, the arrays grown in steps
// of 100 vertices and 600 indices, and the buffers holding exactly what was built.
TEST(GenerateMesh, CountsForNAtoms)
{
    REQUIRE_GL();
    for (unsigned long n : {1ul, 2ul, 11ul, 250ul}) {
        PDB pdb = withAtoms(n);
        generateMesh(&pdb);
        EXPECT_EQ(pdb.vcount, 273 * n);
        EXPECT_EQ(pdb.ncount, 273 * n);
        EXPECT_EQ(pdb.ccount, 273 * n);
        EXPECT_EQ(pdb.icount, 468 * n);
        EXPECT_LT(pdb.vcount, pdb.vmax);
        EXPECT_EQ(pdb.imax, 2 * pdb.vmax);
        EXPECT_EQ(pdb.vmax % 300, 0u);
        EXPECT_LE(pdb.vmax, pdb.vcount + 300) << "grown by more than one step past the need";
        for (const void *block : {(const void *)pdb.vertices, (const void *)pdb.normals, (const void *)pdb.colors})
            EXPECT_GE(malloc_usable_size((void *)block), pdb.vmax * sizeof(float));
        EXPECT_GE(malloc_usable_size(pdb.indices), pdb.imax * sizeof(uint32_t));
        if (n == 1) {
            EXPECT_EQ(pdb.vmax, 300u);
            EXPECT_EQ(pdb.imax, 600u);
        }
        EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, pdb.vbo[0]), (GLint)(pdb.vcount * 4));
        EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, pdb.vbo[1]), (GLint)(pdb.ncount * 4));
        EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, pdb.vbo[2]), (GLint)(pdb.ccount * 4));
        glBindVertexArray(pdb.vao);
        GLint element = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
        EXPECT_EQ((GLuint)element, pdb.vbo[3]);
        EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, pdb.vbo[3]), (GLint)(pdb.icount * 4));
        glBindVertexArray(0);
        freePDB(&pdb);
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Every vertex lies at distance 1 from its own atom along its unit normal, colours are white,
// and every sphere's indices stay among its own 91 vertices.
TEST(GenerateMesh, SpheresAroundTheirAtoms)
{
    REQUIRE_GL();
    PDB pdb = withAtoms(3);
    generateMesh(&pdb);
    for (unsigned int v = 0; v < pdb.vcount / 3; v++) {
        const ATOM &a = pdb.atoms[v / 91];
        const float *p = pdb.vertices + 3 * v, *n = pdb.normals + 3 * v, *c = pdb.colors + 3 * v;
        float d[3] = {p[0] - a.px, p[1] - a.py, p[2] - a.pz};
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0, 1e-5) << "vertex " << v;
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-5) << "vertex " << v;
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(d[k], n[k], 1e-5);
            EXPECT_EQ(c[k], 1.0f);
        }
    }
    for (unsigned int i = 0; i < pdb.icount; i++) {
        unsigned int sphere = i / 468;
        EXPECT_GE(pdb.indices[i], 91 * sphere);
        EXPECT_LE(pdb.indices[i], 91 * sphere + 90);
    }
    // The first quad of the second sphere: (v, v+1, v+13) and (v, v+13, v+12).
    const uint32_t first[6] = {91, 92, 104, 91, 104, 103};
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(pdb.indices[468 + k], first[k]);
    freePDB(&pdb);
}

// When the arrays cannot grow, the spheres built so far stay whole and nothing more is added.
TEST(GenerateMesh, FailedGrowthKeepsWholeSpheres)
{
    REQUIRE_GL();
    // realloc calls: 4 for the first growth (before any sphere), 4 more during the second
    // sphere (its ninth vertex fills the first 100), none during the third (the blocks moved
    // with room for half as much again), 4 more during the fourth, none during the fifth.
    struct Case {
        int okCalls;
        unsigned int spheres;
    } cases[] = {{0, 0}, {2, 0}, {4, 1}, {6, 1}, {8, 3}, {11, 3}, {12, 5}};
    for (const Case &c : cases) {
        PDB pdb = withAtoms(5);
        reallocsBeforeFailure = c.okCalls;
        generateMesh(&pdb);
        reallocsBeforeFailure = -1;
        EXPECT_EQ(pdb.vcount, 273 * c.spheres) << "after " << c.okCalls << " growth calls";
        EXPECT_EQ(pdb.ncount, pdb.vcount);
        EXPECT_EQ(pdb.ccount, pdb.vcount);
        EXPECT_EQ(pdb.icount, 468 * c.spheres);
        EXPECT_LE(pdb.vcount, pdb.vmax);
        EXPECT_LE(pdb.icount, pdb.imax);
        for (unsigned int i = 0; i < pdb.icount; i++)
            ASSERT_LT(pdb.indices[i], pdb.vcount / 3);
        EXPECT_EQ(pdb.atomnum, 5u);
        drawPDB(pdb);   // draws what is there, or nothing
        freePDB(&pdb);
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// A molecule without atoms (a file without atom lines, or a file that was never there) makes
// an empty mesh that draws nothing; releasing it twice is harmless.
TEST(GenerateMesh, EmptyMolecule)
{
    REQUIRE_GL();
    PDB missing = {};
    EXPECT_EQ(loadPDB(&missing, "data/no-such-molecule.pdb"), -1);
    generateMesh(&missing);
    EXPECT_EQ(missing.icount, 0u);
    EXPECT_EQ(missing.vcount, 0u);
    drawPDB(missing);
    freePDB(&missing);
    freePDB(&missing);
    EXPECT_EQ(missing.atoms, nullptr);
    EXPECT_EQ(missing.vao, 0u);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Started where neither data/ nor shaders/ exist: each shader says it is missing, the
// molecules are empty, and a frame draws the sky alone, without a GL error.
TEST(MolSceneWithoutFiles, DrawsTheSkyAlone)
{
    REQUIRE_GL();
    float projection[16];
    std::string said = initWithoutFiles(initMolScene, projection);
    EXPECT_EQ(occurrences(said, "No shader for dinner"), 3u) << said;
    EXPECT_EQ(mol_prg, 0u);
    EXPECT_EQ(pyrococcus.atomnum + dengue.atomnum + mouth.atomnum, 0u);
    calls.clear();
    recording = true;
    molScene(70);
    recording = false;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "sky");
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    freeMolScene();
    freeSky();
}

// The camera of the scene: from (-100, 0, -100) at the origin, z up.
const float CAMERA[16] = {0, -0.70710678f, -0.70710678f, 0, -1, 0, 0, 0,
                          0, 0.70710678f, -0.70710678f, 0, 0, 0, -141.421356f, 1};

class MolScene : public SceneSuite<initMolScene, freeMolScene> {
protected:
    static std::vector<Call> frame(double t)
    {
        calls.clear();
        recording = true;
        molScene(t);
        recording = false;
        return calls;
    }
};

// The shipped molecules load within the cap, centred, and fit the frame (at most 40 units
// from the middle, where the camera 141 units away sees about 44 units up and down).
TEST_F(MolScene, ShippedMolecules)
{
    REQUIRE_GL();
    ASSERT_NE(mol_prg, 0u) << "the molecule program did not build";
    for (const PDB *m : {&pyrococcus, &dengue, &mouth}) {
        ASSERT_GT(m->atomnum, 0u);
        EXPECT_LE(m->atomnum, 10000u);
        EXPECT_EQ(m->icount, 468 * m->atomnum);
        double sum[3] = {0, 0, 0}, far = 0;
        for (unsigned long i = 0; i < m->atomnum; i++) {
            const ATOM &a = m->atoms[i];
            sum[0] += a.px, sum[1] += a.py, sum[2] += a.pz;
            far = std::max(far, std::sqrt((double)a.px * a.px + (double)a.py * a.py + (double)a.pz * a.pz));
        }
        for (double s : sum)
            EXPECT_NEAR(s / (double)m->atomnum, 0.0, 1e-3);
        EXPECT_GT(far, 25.0);
        EXPECT_LT(far, 40.0);
    }
}

// One frame: the program, the shared projection, the fixed camera, the time; then the three
// molecules in the order pyrococcus (type 1), dengue (2), mouth (3); then the sky, last, at
// size 3 with the same camera and the shared projection.
TEST_F(MolScene, DrawOrderAndCamera)
{
    REQUIRE_GL();
    std::vector<Call> c = frame(75.25);
    std::vector<std::string> names;
    for (const Call &k : c)
        names.push_back(k.what);
    const std::vector<std::string> expect = {"program", "pmatrix", "camera", "time", "type", "draw",
                                             "type", "draw", "type", "draw", "sky"};
    ASSERT_EQ(names, expect);
    EXPECT_EQ((GLuint)c[0].i, mol_prg);
    EXPECT_EQ(c[1].ptr, (const void *)projection);
    EXPECT_EQ(c[1].i, GL_FALSE);
    EXPECT_EQ(c[2].i, GL_FALSE);
    for (int k = 0; k < 16; k++)
        EXPECT_NEAR(c[2].m[k], CAMERA[k], 1e-4) << "camera element " << k;
    EXPECT_EQ(c[3].f, 75.25f);
    const PDB *order[3] = {&pyrococcus, &dengue, &mouth};
    for (int n = 0; n < 3; n++) {
        EXPECT_EQ(c[4 + 2 * n].i, n + 1);
        EXPECT_EQ(c[5 + 2 * n].i, (int)order[n]->icount) << "molecule of type " << n + 1;
        EXPECT_TRUE(c[5 + 2 * n].ptr) << "indexed triangles, 32-bit";
    }
    EXPECT_EQ(c[10].ptr, (const void *)projection);
    EXPECT_EQ(c[10].f, 3.0f);
    EXPECT_EQ(c[10].m, c[2].m) << "the sky gets the scene's camera";
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The camera is the same in every frame; only the time moves.
TEST_F(MolScene, FramesDifferOnlyInTime)
{
    REQUIRE_GL();
    std::vector<Call> a = frame(60.5), b = frame(119.5);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); k++) {
        EXPECT_EQ(a[k].what, b[k].what);
        EXPECT_EQ(a[k].m, b[k].m) << a[k].what;
        if (a[k].what != "time") {
            EXPECT_EQ(a[k].i, b[k].i) << a[k].what;
        }
    }
    EXPECT_EQ(a[3].f, 60.5f);
    EXPECT_EQ(b[3].f, 119.5f);
}

// Each atom is one hexagon facing the camera, on which the pixel stage works out its sphere:
// a molecule's draw emits four triangles for every atom that is on (a molecule out of its
// stretch emits none), not the triangles of the sphere meshes it is given.
TEST_F(MolScene, OneHexagonAnAtom)
{
    REQUIRE_GL();
    const GLuint perAtom = 4;
    struct Case {
        double t;
        int on;   // the molecule on at t (0, 1, 2), or -1: none
    };
    const Case cases[] = {{59.5, -1}, {70.0, 0}, {90.0, 1}, {110.0, 2}};
    const PDB *order[3] = {&pyrococcus, &dengue, &mouth};
    for (const Case &c : cases) {
        primitivesPerDraw.clear();
        countingPrimitives = true;
        drawnInWindow(molScene, c.t);
        countingPrimitives = false;
        ASSERT_EQ(primitivesPerDraw.size(), 3u) << "at " << c.t << " s";
        for (int m = 0; m < 3; m++) {
            GLuint n = primitivesPerDraw[m];
            EXPECT_EQ(n % perAtom, 0u) << "hexagons, at " << c.t << " s, molecule " << m + 1;
            if (m != c.on) {
                EXPECT_EQ(n, 0u) << "at " << c.t << " s, molecule " << m + 1;
                continue;
            }
            // The far half of a shell shrinks away behind its pores; the near half is drawn.
            EXPECT_LE(n, perAtom * order[m]->atomnum) << "at " << c.t << " s";
            EXPECT_GE(n, perAtom * order[m]->atomnum * 2 / 5) << "at " << c.t << " s";
        }
    }
}

// What the frame shows: in each stretch of the minute a molecule covers most of the middle
// of the picture (the cage has pores), and once the last one has burnt out only the night
// sky is left.
TEST_F(MolScene, MoleculesFillTheMiddle)
{
    REQUIRE_GL();
    auto litShare = [](double t) {
        std::vector<uint8_t> px = drawnInWindow(molScene, t);
        // The middle 200x200 pixels: the share brighter than the night sky there.
        int lit = 0;
        for (int y = GL_TEST_HEIGHT / 2 - 100; y < GL_TEST_HEIGHT / 2 + 100; y++)
            for (int x = GL_TEST_WIDTH / 2 - 100; x < GL_TEST_WIDTH / 2 + 100; x++) {
                const uint8_t *p = &px[((size_t)y * GL_TEST_WIDTH + x) * 4];
                lit += p[0] + p[1] + p[2] > 40;
            }
        return lit / 40000.0;
    };
    for (double t : {70.0, 90.0, 110.0})
        EXPECT_GT(litShare(t), 0.5) << "at " << t << " s";
    EXPECT_LT(litShare(119.99), 0.02);
}

}  // namespace
