// test_content.cpp - the director's and the sky's content, the molecules and the music: the
// generators are deterministic (run again in a scratch folder, each writes the same bytes as
// the build did into the run folder), the dome is a sphere seen from inside, and the night
// sky has no seam.
#include "director_helpers.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

TEST(Content, GeneratorsWriteTheSameBytesEveryRun)
{
    struct Generator { const char *program; std::vector<std::string> outputs; };
    const Generator generators[] = {
        {GEN_OVERLAY, {"data/texture/brellix.png", "data/texture/vandrel.png", "data/texture/korrindax.png",
                       "data/texture/velgard_2013.png", "data/texture/zero.png"}},
        {GEN_SKY_DOME, {"data/sky.obj"}},
        {GEN_NIGHT_SKY, {"data/texture/night_sky.png"}},
    };
    for (const Generator &g : generators)
        expectGeneratorRepeatsItself(g.program, g.outputs);
}

// The molecule scene's three structures.
TEST(Content, MoleculesWriteTheSameBytesEveryRun)
{
    expectGeneratorRepeatsItself(GEN_MOLECULES, {"data/2E0Z.pdb", "data/4B03.pdb", "data/4GH4.pdb"});
}

// The soundtrack: 330 s rendered and encoded again, the slow one (about 8 s), in a run of its
// own (test_content_music).
TEST(SlowContent, MusicWritesTheSameBytesEveryRun)
{
    expectGeneratorRepeatsItself(GEN_MUSIC, {"data/mantra.ogg"});
}

// The dome as the sky needs it: a sphere of radius 200 around the origin, every normal and
// every triangle's front facing the centre, texture coordinates within 0..1 with no triangle
// spanning the wrap from u = 1 back to u = 0.
TEST(Content, DomeIsASphereSeenFromInside)
{
    FILE *fp = fopen("data/sky.obj", "r");
    ASSERT_NE(nullptr, fp);
    struct V { double x, y, z; };
    std::vector<V> positions, normals;
    std::vector<std::pair<double, double>> uvs;
    std::vector<int> faces;
    char line[256];
    while (fgets(line, sizeof line, fp)) {
        V v;
        double u, w;
        int a[9];
        if (sscanf(line, "v %lf %lf %lf", &v.x, &v.y, &v.z) == 3)
            positions.push_back(v);
        else if (sscanf(line, "vn %lf %lf %lf", &v.x, &v.y, &v.z) == 3)
            normals.push_back(v);
        else if (sscanf(line, "vt %lf %lf", &u, &w) == 2)
            uvs.push_back({u, w});
        else if (sscanf(line, "f %d/%d/%d %d/%d/%d %d/%d/%d", a, a + 1, a + 2, a + 3, a + 4, a + 5, a + 6, a + 7, a + 8) == 9)
            for (int k = 0; k < 9; k++)
                faces.push_back(a[k] - 1);
    }
    fclose(fp);
    ASSERT_GT(faces.size(), 9u * 1000);
    for (size_t i = 0; i < positions.size(); i++) {
        const V &p = positions[i], &n = normals[i];
        double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        ASSERT_NEAR(200.0, r, 0.01);
        ASSERT_LT(std::fabs(n.x + p.x / r) + std::fabs(n.y + p.y / r) + std::fabs(n.z + p.z / r), 1e-4);
        ASSERT_TRUE(uvs[i].first >= 0 && uvs[i].first <= 1 && uvs[i].second >= 0 && uvs[i].second <= 1);
    }
    for (size_t f = 0; f < faces.size(); f += 9) {
        const V &a = positions[faces[f]], &b = positions[faces[f + 3]], &c = positions[faces[f + 6]];
        V u = {b.x - a.x, b.y - a.y, b.z - a.z}, w = {c.x - a.x, c.y - a.y, c.z - a.z};
        V g = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
        ASSERT_LT(g.x * (a.x + b.x + c.x) + g.y * (a.y + b.y + c.y) + g.z * (a.z + b.z + c.z), 0) << "face " << f / 9;
        double u0 = uvs[faces[f + 1]].first, u1 = uvs[faces[f + 4]].first, u2 = uvs[faces[f + 7]].first;
        ASSERT_LT(std::max(u0, std::max(u1, u2)) - std::min(u0, std::min(u1, u2)), 0.5) << "face " << f / 9;
    }
}

// The night sky's left and right edges meet on the sphere: the step across the wrap is no
// larger than a step between neighbouring columns inside the picture, and each pole row (one
// point of the sky) is nearly one colour.
TEST(Content, NightSkyWrapsWithoutSeam)
{
    Picture sky = readPicture("data/texture/night_sky.png");
    ASSERT_EQ(4096, sky.width);
    ASSERT_EQ(2048, sky.height);
    auto step = [&](int xa, int xb) {
        double sum = 0;
        for (int y = 0; y < sky.height; y++)
            for (int c = 0; c < 3; c++)
                sum += std::abs(sky.at(xa, y)[c] - sky.at(xb, y)[c]);
        return sum / (sky.height * 3);
    };
    double inside = 0;
    for (int x = 512; x < 4096; x += 512)
        inside += step(x - 1, x) / 7;
    EXPECT_LT(step(sky.width - 1, 0), inside * 1.5 + 0.1);
    for (int y : {0, sky.height - 1}) {
        int lo = 255, hi = 0;
        for (int x = 0; x < sky.width; x++)
            for (int c = 0; c < 3; c++) {
                lo = std::min(lo, (int)sky.at(x, y)[c]);
                hi = std::max(hi, (int)sky.at(x, y)[c]);
            }
        EXPECT_LE(hi - lo, 8) << "row " << y;
    }
}
