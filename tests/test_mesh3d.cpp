// test_mesh3d.cpp - the OBJ loader: a table of small files and what they must give, the
// number reading against atof, bad input that must stay inside the lists, real models from
// Debian's assimp test set cross-checked with tinyobjloader, and the GL upload.
#include "glcontext.h"
#include "foundation_helpers.h"
#include "mesh3d.h"
#include <tiny_obj_loader.h>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Both real-model tests read from this directory, and it is also handed to tinyobjloader as the
// place to look for material files.
const std::string kAssimpObj = "/usr/share/assimp/models/OBJ";

// Parses text as an OBJ file without GL.
Mesh3D *parse(const std::string &text, std::string *out = nullptr)
{
    // The mesh is made inside the capture so that whatever the reader prints lands in a string.
    // The caller owns the result and must release it with freeMesh3D.
    Mesh3D *mesh = nullptr;
    std::string printed = captureStdout([&] {
        // The stream reads straight from the bytes of text, so text has to outlive it. Mode "r"
        // never writes, which is why casting away const does no harm here.
        FILE *fp = fmemopen((void *)text.data(), text.size(), "r");
        // fmemopen may refuse a buffer of length zero, so the empty case reads /dev/null, which is
        // at end of file from the first read.
        if (text.empty())
            fp = fopen("/dev/null", "r");
        mesh = readOBJ(fp, "memory");
        fclose(fp);
    });
    if (out)
        *out = printed;
    return mesh;
}

// The triangle count is compared exactly, while each list is only a prefix of the mesh array.
// Normals are three floats a corner and texcoords two, and an empty list leaves that array
// unchecked as well.
struct Expect {
    uint32_t triangles;
    std::vector<float> positions;    // first few mesh vertices, xyz each (empty: unchecked)
    std::vector<float> normals;
    std::vector<float> texcoords;
};

// A triangle has three corners of its own: 9 floats each of positions and normals, 12 of RGBA
// colour, 6 of texture coordinates and 3 indices. Two triangles give 18, 18, 24, 12 and 6. With f
// = 0 the loop does not run, so none of the arrays is touched.
void checkCounts(const Mesh3D *m, uint32_t f, const std::string &what)
{
    EXPECT_EQ(9 * f, m->vcount) << what;
    EXPECT_EQ(9 * f, m->ncount) << what;
    EXPECT_EQ(12 * f, m->ccount) << what;
    EXPECT_EQ(6 * f, m->tcount) << what;
    EXPECT_EQ(3 * f, m->icount) << what;
    for (uint32_t k = 0; k < 3 * f; k++) {
        // Corners are not shared between triangles, so the index list just counts 0, 1, 2 and so
        // on. Every corner is the same grey, 0.6 with alpha 1.
        EXPECT_EQ(k, m->indices[k]) << what;
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(c == 3 ? 1.0f : 0.6f, m->colors[4 * k + c]) << what;
    }
}

// The comparison is exact, without a tolerance, and got must hold at least as many floats as want.
// An empty want reads nothing from got.
void checkPrefix(const float *got, const std::vector<float> &want, const std::string &what)
{
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(want[i], got[i]) << what << " element " << i;
}

// The three positions, texture coordinates and normals all differ from one another, so a corner
// that picks up the wrong entry shows. The text ends in a newline so that face lines can be
// appended directly.
const char *kTriangle =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 0 1\n"
    "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\n";

}  // namespace

// Each row goes through parse alone, so no GL context is needed. The rows pin what happens to odd
// input as much as to good input: " v 9 9 9" with a leading space adds no position, so "f 1 2 3"
// still starts at (0,0,0).
TEST(Mesh3D, TableOfSmallFiles)
{
    struct Case {
        const char *what;
        std::string text;
        Expect e;
    };
    const std::string tri = kTriangle;
    // In the "relative" row the second face is read with four positions in the list, so -4 -3 -1
    // means 1, 2 and 4 and the last corner is (5,5,5). In "vt/vn past the end" the first two
    // corners get zeros, but the third keeps its own values and the triangle still counts.
    const Case cases[] = {
        {"one full triangle", tri + "f 1/1/1 2/2/2 3/3/3\n",
         {1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 1, 0, 1, 0, 0}, {0, 0, 1, 0, 0, 1}}},
        {"p//n without vt", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n",
         {1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 0, 0, 0, 0, 0}}},
        {"positions only, zero-filled", "v 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3\n",
         {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}},
        {"quad keeps first triangle", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n",
         {1, {0, 0, 0, 1, 0, 0, 1, 1, 0}, {}, {}}},
        {"shared corners copied", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n",
         {2, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0}, {}, {}}},
        {"ignored statements", "o thing\ng group\ns 1\nusemtl m\nmtllib a.mtl\n\n v 9 9 9\n#v 5 5 5\n"
                               "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\np 1\nf 1 2 3\n",
         {1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {}}},
        {"CRLF", "v 0 0 0\r\nv 1.5 0 0\r\nv 0 1 2.25\r\nvt 0.5 0.25\r\nf 1/1 2/1 3/1\r\n",
         {1, {0, 0, 0, 1.5f, 0, 0, 0, 1, 2.25f}, {}, {0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f}}},
        {"no final newline", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3", {1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {}}},
        {"runs of spaces", "v   1   2    3\nv 4 5 6\nv 7 8 9\nf  3   2  1  \n",
         {1, {7, 8, 9, 4, 5, 6, 1, 2, 3}, {}, {}}},
        {"vt third number ignored", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.1 0.2 0.3\nf 1/1 2/1 3/1\n",
         {1, {}, {}, {0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f}}},
        {"no faces", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", {0, {}, {}, {}}},
        {"empty file", "", {0, {}, {}, {}}},
        // Negative numbers count back from the list as it stands at the face.
        {"relative", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf -3//-1 -2//-1 -1//-1\nv 5 5 5\nf -4 -3 -1\n",
         {2, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 5, 5}, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}, {}}},
        // Bad numbers: faces with an unusable position are left out, others zero-filled.
        {"index 0", tri + "f 0 1 2\nf 1 2 3\n", {1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {}}},
        {"index past the end", tri + "f 1 2 4\nf 1 2 99999999999\nf 1 2 3\n", {1, {}, {}, {}}},
        {"relative before the start", tri + "f -4 1 2\nf 1 2 3\n", {1, {}, {}, {}}},
        {"two corners", tri + "f 1 2\nf 1\nf\nf 1 2 3\n", {1, {}, {}, {}}},
        {"empty position part", tri + "f /1/1 2/2/2 3/3/3\nf 1 2 3\n", {1, {}, {}, {}}},
        {"missing vt/vn numbers", tri + "f 1 2/2 3//3\n",
         {1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 0, 1, 0, 0, 0}}},
        {"vt/vn past the end", tri + "f 1/9/9 2/-9/-9 3/3/3\n",
         {1, {}, {0, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 1}}},
        {"short v line", "v 1\nv 2 3\nv \nf 1 2 3\n", {1, {1, 0, 0, 2, 3, 0, 0, 0, 0}, {}, {}}},
        {"short vt line", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5\nf 1/1 2/1 3/1\n", {1, {}, {}, {0.5f, 0}}},
        {"four parts", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1/7 2//1 3//1\n", {1, {}, {0, 0, 1}, {}}},
    };
    for (const Case &k : cases) {
        std::string out;
        Mesh3D *m = parse(k.text, &out);
        ASSERT_NE(nullptr, m) << k.what;
        // The reader is expected to stay silent for every row, including those whose bad faces are
        // left out.
        EXPECT_EQ("", out) << k.what;
        checkCounts(m, k.e.triangles, k.what);
        checkPrefix(m->vertices, k.e.positions, k.what);
        checkPrefix(m->normals, k.e.normals, k.what);
        checkPrefix(m->texcoords, k.e.texcoords, k.what);
        // readOBJ only fills the lists and makes no GL objects, so vao stays 0, and freeMesh3D
        // must cope with a mesh that was never uploaded.
        EXPECT_EQ(0u, m->vao);
        EXPECT_EQ(0, freeMesh3D(m));
    }
}

TEST(Mesh3D, LongLinesGoOnAsLinesOfTheirOwn)
{
    // "v 1 2" padded to 198 characters plus the newline: read whole (z is missing, so 0).
    std::string head = "v 1 2", filler(193, ' ');
    std::string exact = head + filler + "\n";
    // The case sits exactly on the boundary: 5 characters, 193 spaces and the newline make 199.
    // One character either way would test something else.
    ASSERT_EQ(199u, exact.size());
    // One character more: the first 199 are a line, and the rest, "v 7 8 9", one of its own.
    std::string over = head + filler + " " + "v 7 8 9\n";
    // The last face proves that the tail was read: if "v 7 8 9" were dropped, only three positions
    // would exist, "f 1 2 4" would be left out and the count would be 1 instead of 2.
    Mesh3D *m = parse(exact + over + "v 0 0 0\nf 1 2 3\nf 1 2 4\n");
    ASSERT_NE(nullptr, m);
    // Positions: (1,2,0), (1,2,0), (7,8,9), (0,0,0): four, so both faces are usable.
    checkCounts(m, 2, "long lines");
    checkPrefix(m->vertices, {1, 2, 0, 1, 2, 0, 7, 8, 9, 1, 2, 0, 1, 2, 0, 0, 0, 0}, "long lines");
    freeMesh3D(m);
}

TEST(Mesh3D, NumbersReadLikeAtof)
{
    // Bit for bit what (float)atof gives, for plain and odd spellings.
    std::vector<std::string> fields = {
        "0", "-0", "1", "+1", "-1", "2.", ".5", "-.5", "3.1", "0.1", "1e2", "2.e1", "3.1+e2", "3.1-e2",
        "1E2", "1e+2", "1e-2", "1e10", "2.e01", "1e39", "1e-46", "-1e-50", "1e-400", "1e400",
        "123456789012345678901234567890", "0.000000000000000000000000001", "16777217", "0.30000000000000004",
        "3.4028235e38", "3.4028236e38", "1.17549435e-38", "1.4e-45", "0x1p3", "0X10", "inf", "-INF",
        "nan", "abc", "1.5abc", "1.5.3", "--1", "+-1", "1e", "1e+", "9007199254740993", "1.0000000596046448",
        "0.1234567890123456789", "00000000000000000000001.5", "7\r", "\r7"};
    // A fixed seed gives the same 3000 numbers in each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    for (int i = 0; i < 3000; i++) {
        // Random decimals of varying length and exponent.
        std::string s = (rng() & 1) ? "-" : "";
        // From 1 to 22 digits, which goes past what a double, or a 64-bit integer, can hold
        // exactly.
        int digits = 1 + rng() % 22;
        for (int d = 0; d < digits; d++)
            s += (char)('0' + rng() % 10);
        // About two in three get a decimal point, placed anywhere from after the last digit to
        // just before the first. For "-12" the results are "-12.", "-1.2" and "-.12".
        if (rng() % 3)
            s.insert(s.size() - rng() % (digits + 1), ".");
        // The exponent runs from -40 to 39. The cast comes before the subtraction because the
        // remainder is unsigned and would wrap instead of going negative.
        if (rng() % 4 == 0)
            s += "e" + std::to_string((int)(rng() % 80) - 40);
        fields.push_back(s);
    }
    for (const std::string &f : fields) {
        VertexCoord *list = nullptr;
        uint32_t count = 0;
        // The same field is used for x, y and z, so it is read both with a space after it and with
        // the newline after it.
        std::string line = "v " + f + " " + f + " " + f + "\n";
        addVertices(line.c_str(), &list, &count);
        // Text that is no number, such as "abc", still has to add a position; atof makes it 0.
        ASSERT_EQ(1u, count);
        // Rounding to double first and then to float can differ from rounding once.
        // "1.0000000596046448" lies just above the midpoint between two floats, but the nearest
        // double is the midpoint itself, which then goes to the even neighbour, 1.0. Reading
        // directly to float would give the next float up.
        float expected = (float)atof(f.c_str());
        float got[3] = {list[0].x, list[0].y, list[0].z};
        for (float g : got) {
            // NaN differs from itself, so it is only tested for being NaN. Everything else is
            // compared by its bits, which tells -0 from 0: "-1e-50" must come out as -0.
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(g)) << f;
            else
                EXPECT_EQ(0, memcmp(&expected, &g, sizeof g)) << "\"" << f << "\": " << expected << " vs " << g;
        }
        free(list);
    }
}

TEST(Mesh3D, ListsGrowByDoublingAndKeepEverything)
{
    VertexCoord *list = nullptr;
    uint32_t count = 0;
    // Each position carries its own number in x. Integers below 2^24 are exact as floats, so the
    // later checks can compare for equality.
    for (int i = 0; i < 100000; i++) {
        std::string line = "v " + std::to_string(i) + " 1 2\n";
        addVertices(line.c_str(), &list, &count);
    }
    ASSERT_EQ(100000u, count);
    for (uint32_t i = 0; i < count; i += 997)
        EXPECT_EQ((float)i, list[i].x);
    // The stride of 997 stops at 99700, so the last entry needs a check of its own.
    EXPECT_EQ(99999.0f, list[99999].x);
    free(list);

    Index *faces = nullptr;
    count = 0;
    // With ten entries in each list, -1, -2 and -3 resolve to 10, 9 and 8. The missing texture
    // number of "4//6" is stored as 0, and the fourth corner is dropped.
    addIndices("f 1/2/3 -1/-2/-3 4//6 7/8/9\n", &faces, &count, 10, 10, 10);
    // A face with two corners must leave both the list and the count as they were.
    addIndices("f 1 2\n", &faces, &count, 10, 10, 10);
    ASSERT_EQ(1u, count);
    const unsigned int v[3] = {1, 10, 4}, t[3] = {2, 9, 0}, n[3] = {3, 8, 6};
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(v[c], faces[0].vertices[c]);
        EXPECT_EQ(t[c], faces[0].texcoords[c]);
        EXPECT_EQ(n[c], faces[0].normals[c]);
    }
    free(faces);
}

TEST(Mesh3D, LargeMeshKeepsEveryCorner)
{
    // 100000 triangles: every mesh array is past 4 MB, where they take huge pages.
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0.5 0.5\n";
    const uint32_t faces = 100000;
    // Alternating the corner order makes neighbouring faces differ, so data shifted by one face is
    // noticed.
    for (uint32_t i = 0; i < faces; i++)
        text += (i & 1) ? "f 3/1/1 2/1/1 1/1/1\n" : "f 1/1/1 2/1/1 3/1/1\n";
    Mesh3D *m = parse(text);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(3 * faces, m->icount);
    // Even faces run 1, 2, 3 and odd ones 3, 2, 1: the y of the first and last corners swap.
    for (uint32_t f = 0; f < faces; f++) {
        // k is the number of the face's first corner. For face 1, k is 3, and the checks read
        // vertices[10] = 1, vertices[12] = 1 and vertices[16] = 0.
        uint32_t k = 3 * f;
        float odd = (f & 1) ? 1.0f : 0.0f;
        ASSERT_EQ(odd, m->vertices[3 * k + 1]) << f;
        ASSERT_EQ(1.0f, m->vertices[3 * (k + 1)]) << f;
        ASSERT_EQ(1.0f - odd, m->vertices[3 * (k + 2) + 1]) << f;
        ASSERT_EQ(1.0f, m->normals[3 * (k + 2) + 2]) << f;
        ASSERT_EQ(0.5f, m->texcoords[2 * (k + 2) + 1]) << f;
        ASSERT_EQ(1.0f, m->colors[4 * (k + 2) + 3]) << f;
        ASSERT_EQ(k + 2, m->indices[k + 2]) << f;
    }
    freeMesh3D(m);
}

TEST(Mesh3D, HostileTextStaysInsideTheLists)
{
    // Random bytes drawn from OBJ's alphabet: nothing may crash or read outside (the
    // sanitizer build watches), and every usable triangle keeps the layout.
    const char alphabet[] = "vtnf /-0123456789.e\n\r#\t";
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; round++) {
        std::string text;
        // Texts run from 50 to 2049 characters. How many faces a text yields is not known
        // beforehand, so only relations between the counts are checked.
        int n = 50 + rng() % 2000;
        for (int i = 0; i < n; i++)
            text += alphabet[rng() % (sizeof alphabet - 1)];
        Mesh3D *m = parse(text);
        ASSERT_NE(nullptr, m);
        // Nine floats make one triangle, so a remainder would mean that a partial triangle was
        // stored.
        ASSERT_EQ(0u, m->vcount % 9);
        ASSERT_EQ(m->vcount, m->ncount);
        ASSERT_EQ(m->icount * 3, m->vcount);
        freeMesh3D(m);
    }
}

// ---- real models ---------------------------------------------------------------------------

TEST(Mesh3D, RealModelsAgreeWithTinyObjLoader)
{
    // For files within the subset (short lines, space separators), every triangle is the first
    // three corners of tinyobjloader's untriangulated face, with the same positions.
    std::vector<std::string> files = filesEndingIn(kAssimpObj, ".obj", true);
    ASSERT_GE(files.size(), 15u) << "assimp test models missing: install assimp-testmodels";
    int compared = 0;
    for (const std::string &name : files) {
        std::string path = kAssimpObj + "/" + name;
        std::string text = fileBytes(path);
        bool subset = text.find('\t') == std::string::npos || name == "box.obj";
        size_t longest = 0, start = 0;
        // The loop goes one step past the text so that a last line without a newline is measured
        // too. The length includes the newline, to match the limit of 199.
        for (size_t i = 0; i <= text.size(); i++)
            if (i == text.size() || text[i] == '\n') {
                longest = std::max(longest, i - start + 1);
                start = i + 1;
            }
        if (longest > 199 || text.find('\0') != std::string::npos || name == "box_UTF16BE.obj")
            subset = false;

        // Files outside the subset are read as well: they must still give a mesh whose counts
        // agree, and only the comparison is skipped.
        FILE *fp = fopen(path.c_str(), "r");
        ASSERT_NE(nullptr, fp);
        Mesh3D *m = nullptr;
        captureStdout([&] { m = readOBJ(fp, path.c_str()); });
        fclose(fp);
        ASSERT_NE(nullptr, m) << name;
        ASSERT_EQ(m->icount * 3, m->vcount) << name;
        if (!subset) {
            freeMesh3D(m);
            continue;
        }

        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        // The last argument turns triangulation off, so a quad stays one face of four corners and
        // its first three can be picked out.
        bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(),
                                   kAssimpObj.c_str(), false);
        ASSERT_TRUE(ok) << name << ": " << err;
        std::vector<float> expected;
        for (const tinyobj::shape_t &s : shapes) {
            // The indices of all faces lie in one flat list, so offset moves on by each face's
            // corner count, also for faces with fewer than three corners that add nothing. A quad
            // followed by a triangle starts at 0 and then 4.
            size_t offset = 0;
            for (auto corners : s.mesh.num_face_vertices) {
                if (corners >= 3)
                    for (int j = 0; j < 3; j++) {
                        int vi = s.mesh.indices[offset + j].vertex_index;
                        for (int c = 0; c < 3; c++)
                            expected.push_back(attrib.vertices[3 * vi + c]);
                    }
                offset += corners;
            }
        }
        ASSERT_EQ(expected.size(), (size_t)m->vcount) << name;
        // The two readers may round a number differently, so the tolerance grows with the value:
        // about 1e-6 near zero and about 0.001 at 1000.
        for (size_t i = 0; i < expected.size(); i++)
            ASSERT_NEAR(expected[i], m->vertices[i], 1e-6f * (1.0f + std::fabs(expected[i]))) << name << " " << i;
        compared++;
        freeMesh3D(m);
    }
    // Without this, a subset test that turned away too many files would let the whole test pass
    // with little or nothing compared.
    EXPECT_GE(compared, 10);
}

TEST(Mesh3D, AssimpSpecialFiles)
{
    struct Case {
        const char *name;
        uint32_t triangles;
    };
    // box.obj: 8 corners and 6 quads; in box_longline.obj one quad is an "f" line of 1874
    // characters: its first 199 give the triangle, the continuations start with digits and
    // are ignored; the UTF-16 file has no line starting with "v " or "f " as bytes;
    // number_formats.obj has one face over odd spellings; "l" and "p" lines draw nothing.
    const Case cases[] = {{"box.obj", 6}, {"box_longline.obj", 6}, {"box_UTF16BE.obj", 0},
                          {"box_without_lineending.obj", 6}, {"number_formats.obj", 1},
                          {"point_cloud.obj", 0}, {"testline.obj", 0}, {"testmixed.obj", 6}};
    for (const Case &k : cases) {
        std::string path = kAssimpObj + "/" + k.name;
        FILE *fp = fopen(path.c_str(), "r");
        ASSERT_NE(nullptr, fp) << path;
        Mesh3D *m = readOBJ(fp, path.c_str());
        fclose(fp);
        ASSERT_NE(nullptr, m);
        // Six quads give 18 indices, not 36, since only the first triangle of each is kept.
        EXPECT_EQ(3 * k.triangles, m->icount) << k.name;
        freeMesh3D(m);
    }
}

TEST(Mesh3D, LoadUploadsAndDraws)
{
    REQUIRE_GL();
    std::string path = writeScratch("tri.obj", std::string(kTriangle) + "f 1/1/1 2/2/2 3/3/3\nf 3/3/3 2/2/2 1/1/1\n");
    Mesh3D *m = loadOBJ(path.c_str());
    ASSERT_NE(nullptr, m);
    ASSERT_NE(0u, m->vao);
    checkCounts(m, 2, "tri.obj");
    struct Buf {
        int index;
        const float *data;
        uint32_t floats;
        GLenum usage;
        int location, size;
    };
    // Each row ties a buffer to its attribute location and components per corner. Only the
    // positions are expected as GL_DYNAMIC_DRAW.
    const Buf bufs[] = {{0, m->vertices, m->vcount, GL_DYNAMIC_DRAW, 0, 3},
                        {1, m->normals, m->ncount, GL_STATIC_DRAW, 1, 3},
                        {2, m->colors, m->ccount, GL_STATIC_DRAW, 2, 4},
                        {3, m->texcoords, m->tcount, GL_STATIC_DRAW, 3, 2}};
    // Attribute settings and the element buffer binding belong to the vertex array object, so it
    // must be bound for the queries below to describe this mesh.
    glBindVertexArray(m->vao);
    for (const Buf &b : bufs) {
        GLint bound = 0, enabled = 0, size = 0, bytes = 0, usage = 0;
        glGetVertexAttribiv(b.location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &bound);
        glGetVertexAttribiv(b.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(b.location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        EXPECT_EQ((GLint)m->vbo[b.index], bound);
        EXPECT_EQ(1, enabled);
        EXPECT_EQ(b.size, size);
        // Size, usage and contents are queried through the GL_ARRAY_BUFFER target, so the buffer
        // is bound there first. This leaves the attribute's own buffer binding unchanged.
        glBindBuffer(GL_ARRAY_BUFFER, m->vbo[b.index]);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
        EXPECT_EQ((GLint)(4 * b.floats), bytes);
        EXPECT_EQ((GLint)b.usage, usage);
        std::vector<float> back(b.floats);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, bytes, back.data());
        EXPECT_EQ(0, memcmp(back.data(), b.data, bytes)) << "buffer " << b.index;
    }
    GLint element = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
    EXPECT_EQ((GLint)m->vbo[4], element);
    std::vector<uint32_t> idx(m->icount);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, 4 * m->icount, idx.data());
    EXPECT_EQ(0, memcmp(idx.data(), m->indices, 4 * m->icount));
    // Unbinding here means that drawMesh3D has to bind the vertex array itself; the query after
    // the draw confirms it did.
    glBindVertexArray(0);

    // Drawn with a flat program, the first triangle covers the lower-left half of the screen.
    const char *vs = "#version 410 core\nlayout(location = 0) in vec3 vertex;\n"
                     "void main() { gl_Position = vec4(vertex * 2.0 - 1.0, 1.0); }\n";
    const char *fs = "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    // The vertex stage maps 0..1 to -1..1, so the corners (0,0), (1,0) and (0,1) land at the lower
    // left, lower right and upper left of the viewport.
    GLuint prg = glCreateProgram();
    for (int i = 0; i < 2; i++) {
        GLuint s = glCreateShader(i ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
        const char *src = i ? fs : vs;
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        glAttachShader(prg, s);
        // A shader attached to a program is only marked for deletion and goes away with the
        // program.
        glDeleteShader(s);
    }
    glLinkProgram(prg);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, GL_TEST_WIDTH, GL_TEST_HEIGHT);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(prg);
    EXPECT_EQ(0, drawMesh3D(m));
    GLint vao = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    EXPECT_EQ((GLint)m->vao, vao);
    uint8_t inside[4], outside[4];
    // Window coordinates start at the lower left, so the first pixel lies near the triangle's
    // right angle and the second beyond its long edge.
    glReadPixels(100, 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
    glReadPixels(1200, 700, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);
    EXPECT_EQ(255, inside[0]);
    EXPECT_EQ(0, outside[0]);
    glUseProgram(0);
    glDeleteProgram(prg);

    // The names are copied out first because m must not be read once freeMesh3D has run.
    GLuint vbo0 = m->vbo[0], vao0 = m->vao;
    EXPECT_EQ(0, freeMesh3D(m));
    EXPECT_FALSE(glIsBuffer(vbo0));
    EXPECT_FALSE(glIsVertexArray(vao0));
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST(Mesh3D, UnopenableFileGivesAnEmptyDrawableMesh)
{
    REQUIRE_GL();
    // A missing file and a directory fail differently: on Linux fopen can open a directory for
    // reading, and only the read fails.
    for (std::string path : {scratchDir() + "/missing.obj", scratchDir()}) {
        Mesh3D *m = nullptr;
        std::string out = captureStdout([&] { m = loadOBJ(path.c_str()); });
        ASSERT_NE(nullptr, m) << path;
        // Exactly one line is printed, and it names the path.
        EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << out;
        EXPECT_NE(std::string::npos, out.find(path)) << out;
        checkCounts(m, 0, path);
        // Even an empty mesh gets its vertex array, so callers can draw and free it like a loaded
        // one.
        EXPECT_NE(0u, m->vao);
        EXPECT_EQ(0, drawMesh3D(m));
        EXPECT_EQ(0, freeMesh3D(m));
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}
