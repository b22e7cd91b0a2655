// test_greetings_content.cpp - the greetings tunnel's content: both generators write the same
// bytes every run; the arc is a band round the camera's path that a screen fits inside; the
// screen's picture is mapped so that a logo reads after the scene's half turn; the eight logos
// are eight different pictures.
#include "director_helpers.h"
#include <cmath>
#include <string>
#include <vector>

namespace {

struct Obj {
    struct V { double x, y, z; };
    std::vector<V> positions, normals;
    std::vector<std::pair<double, double>> uvs;
    std::vector<int> corners;   // position, texture, normal index per corner, 0-based
};

Obj readObj(const char *path)
{
    Obj o;
    FILE *fp = fopen(path, "r");
    if (!fp)
        return o;
    char line[256];
    while (fgets(line, sizeof line, fp)) {
        Obj::V v;
        double u, w;
        int a[9];
        if (sscanf(line, "v %lf %lf %lf", &v.x, &v.y, &v.z) == 3)
            o.positions.push_back(v);
        else if (sscanf(line, "vn %lf %lf %lf", &v.x, &v.y, &v.z) == 3)
            o.normals.push_back(v);
        else if (sscanf(line, "vt %lf %lf", &u, &w) == 2)
            o.uvs.push_back({u, w});
        else if (sscanf(line, "f %d/%d/%d %d/%d/%d %d/%d/%d", a, a + 1, a + 2, a + 3, a + 4, a + 5, a + 6, a + 7, a + 8) == 9)
            for (int k = 0; k < 9; k++)
                o.corners.push_back(a[k] - 1);
    }
    fclose(fp);
    return o;
}

TEST(GreetingsContent, GeneratorsWriteTheSameBytesEveryRun)
{
    struct Generator { const char *program; std::vector<std::string> outputs; };
    const Generator generators[] = {
        {GEN_GREET_MESHES, {"data/arc.obj", "data/keperno.obj"}},
        {GEN_GREET_LOGOS, {"data/texture/ostrel.png", "data/texture/vintaro.png", "data/texture/kelmspar.png",
                           "data/texture/drubbin.png", "data/texture/tamsk.png", "data/texture/plonder.png",
                           "data/texture/wextide.png", "data/texture/zorbel.png"}},
    };
    for (const Generator &g : generators)
        expectGeneratorRepeatsItself(g.program, g.outputs);
}

// The arc: every point between 6.65 and 7.35 from the y axis and within 0.7 of y = 0 (so
// arcs 10 apart never touch and the camera on the axis flies through), unit normals, u along
// the arc within 0..1, and a band that covers more than half the circle but not all of it.
TEST(GreetingsContent, ArcIsABandRoundTheAxis)
{
    Obj arc = readObj("data/arc.obj");
    ASSERT_GT(arc.corners.size(), 9u * 500);
    double minAngle = 10, maxAngle = -10;
    for (size_t c = 0; c < arc.corners.size(); c += 3) {
        const Obj::V &p = arc.positions[arc.corners[c]], &n = arc.normals[arc.corners[c + 2]];
        double r = std::hypot(p.x, p.z);
        EXPECT_GE(r, 6.65 - 1e-4);
        EXPECT_LE(r, 7.35 + 1e-4);
        EXPECT_LE(std::fabs(p.y), 0.7 + 1e-4);
        EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-4);
        const auto &uv = arc.uvs[arc.corners[c + 1]];
        EXPECT_GE(uv.first, 0.0);
        EXPECT_LE(uv.first, 1.0);
        double a = std::atan2(p.z, p.x);
        minAngle = std::min(minAngle, a);
        maxAngle = std::max(maxAngle, a);
    }
    double span = (maxAngle - minAngle) * 180 / M_PI;
    EXPECT_GT(span, 180.0);
    EXPECT_LT(span, 300.0);
}

// The screen: the picture faces +y; after the half turn about y (x -> -x, z -> -z) and with
// the camera's right +x and up -z, a logo reads when u grows toward -x and v toward +z in the
// mesh. The whole screen, frame included, fits inside the arcs' inner rim (6.65).
TEST(GreetingsContent, ScreenReadsAfterTheHalfTurn)
{
    Obj screen = readObj("data/keperno.obj");
    ASSERT_GE(screen.corners.size(), 9u * 2);
    int pictureTriangles = 0;
    for (size_t c = 0; c < screen.corners.size(); c += 3) {
        const Obj::V &p = screen.positions[screen.corners[c]];
        const auto &uv = screen.uvs[screen.corners[c + 1]];
        EXPECT_LT(std::hypot(p.x, p.z), 6.65);
        // One affine map for picture and frame: u = 0.5 - x / 10, v = 0.5 + z / 5.625.
        EXPECT_NEAR(uv.first, 0.5 - p.x / 10, 1e-4);
        EXPECT_NEAR(uv.second, 0.5 + p.z / 5.625, 1e-4);
    }
    // The picture: triangles in the plane y = 0 within the unit square, facing +y.
    for (size_t c = 0; c < screen.corners.size(); c += 9) {
        bool inPicture = true;
        for (int k = 0; k < 3; k++) {
            const Obj::V &p = screen.positions[screen.corners[c + 3 * k]];
            const auto &uv = screen.uvs[screen.corners[c + 3 * k + 1]];
            inPicture = inPicture && std::fabs(p.y) < 1e-6 && uv.first > -1e-4 && uv.first < 1 + 1e-4 &&
                        uv.second > -1e-4 && uv.second < 1 + 1e-4;
        }
        if (inPicture) {
            pictureTriangles++;
            EXPECT_NEAR(screen.normals[screen.corners[c + 2]].y, 1.0, 1e-6);
        }
    }
    EXPECT_EQ(pictureTriangles, 2);
}

// Eight logos of the screens' 16:9, each its own picture.
TEST(GreetingsContent, EightDifferentLogos)
{
    const char *names[8] = {"ostrel", "vintaro", "kelmspar", "drubbin", "tamsk", "plonder", "wextide", "zorbel"};
    std::vector<Picture> p;
    for (const char *n : names) {
        p.push_back(readPicture(std::string("data/texture/") + n + ".png"));
        ASSERT_EQ(p.back().width, 1024) << n;
        ASSERT_EQ(p.back().height, 576) << n;
    }
    for (int a = 0; a < 8; a++)
        for (int b = a + 1; b < 8; b++) {
            double sum = 0;
            for (size_t i = 0; i < p[a].rgba.size(); i++)
                sum += std::abs(p[a].rgba[i] - p[b].rgba[i]);
            EXPECT_GT(sum / p[a].rgba.size(), 8.0) << names[a] << " and " << names[b];
        }
}

} // namespace
