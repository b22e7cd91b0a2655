// test_embryo_content.cpp - the closing scene's content: the generators write the same bytes
// every run; the earth is a sphere with its north up, east to the right and no triangle across
// the seam; its image holds land and sea where the world has them; the embryo has smooth
// normals, stays clear of the earth and fits the picture of the resting camera.
#include "director_helpers.h"   // generator runs, readPicture
#include "matrix.h"             // lookAt, perspectiveMatrix: the resting view
#include "mesh3d.h"             // readOBJ
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

Mesh3D *readMesh(const char *path)
{
    FILE *fp = fopen(path, "r");
    if (!fp)
        return nullptr;
    Mesh3D *m = readOBJ(fp, path);
    fclose(fp);
    return m;
}

TEST(EmbryoContent, GeneratorsWriteTheSameBytesEveryRun)
{
    expectGeneratorRepeatsItself(GEN_EMBRYO_MESHES, {"data/embryo.obj", "data/earth.obj"});
    expectGeneratorRepeatsItself(GEN_EARTH_TEXTURE, {"data/texture/earth.png"});
}

// A sphere of radius 4.5 with outward normals and outward-facing triangles; texture
// coordinates u = (longitude + 180) / 360 with longitude 0 at +z and 90 east at +x, so that
// seen from outside with north (+y) up, east is on the right; v = 1 at the north pole; no
// triangle spans the wrap.
TEST(EmbryoContent, EarthIsASphereWithNorthUpAndEastToTheRight)
{
    Mesh3D *m = readMesh("data/earth.obj");
    ASSERT_NE(nullptr, m);
    ASSERT_GT(m->icount, 3000u);
    const double pi = 3.14159265358979323846;
    for (uint32_t v = 0; v < m->icount; v++) {
        const float *p = m->vertices + 3 * v, *n = m->normals + 3 * v, *t = m->texcoords + 2 * v;
        double r = std::sqrt((double)p[0] * p[0] + (double)p[1] * p[1] + (double)p[2] * p[2]);
        ASSERT_NEAR(4.5, r, 1e-4) << "vertex " << v;
        for (int k = 0; k < 3; k++)
            ASSERT_NEAR(p[k] / r, n[k], 1e-4);
        ASSERT_NEAR(std::asin(p[1] / r) / pi + 0.5, t[1], 1e-4) << "latitude of vertex " << v;
        if (std::fabs(p[1] / r) < 0.999) {   // longitude where it is defined
            double u = std::atan2(p[0], p[2]) / (2 * pi) + 0.5;
            double du = std::fabs(u - t[0]);
            ASSERT_TRUE(du < 1e-4 || std::fabs(du - 1) < 1e-4) << "longitude of vertex " << v << ": u " << t[0];
        }
    }
    for (uint32_t f = 0; f < m->icount; f += 3) {
        const float *a = m->vertices + 3 * f, *b = a + 3, *c = a + 6;
        float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]}, n[3];
        crossproduct3v(e1, e2, n);
        float centre[3] = {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
        ASSERT_GT(dotproduct(n, centre, 3), 0.0f) << "triangle " << f / 3 << " faces in";
        const float *t = m->texcoords + 2 * f;
        float umin = std::min({t[0], t[2], t[4]}), umax = std::max({t[0], t[2], t[4]});
        ASSERT_LT(umax - umin, 0.1f) << "triangle " << f / 3 << " spans the seam";
    }
    freeMesh3D(m);
}

// Places whose land or sea everybody knows, read from the image's land channel (alpha: 0 sea,
// more on land), top row north: a mirrored or upside-down image fails them.
TEST(EmbryoContent, EarthImageHasLandAndSeaWhereTheWorldHasThem)
{
    Picture img = readPicture("data/texture/earth.png");
    const int w = img.width, h = img.height;
    ASSERT_GT(w, 0);
    EXPECT_EQ(2 * h, w);
    struct Place { const char *name; double lat, lon; bool land; } places[] = {
        {"Sahara", 22, 10, true},          {"central Atlantic", 0, -30, false},
        {"Australia", -25, 134, true},     {"central Pacific", 0, -150, false},
        {"India", 22, 78, true},           {"Bay of Bengal", 14, 88, false},
        {"Brazil", -10, -52, true},        {"Indian Ocean", -30, 80, false},
        {"Siberia", 62, 100, true},        {"North Pacific", 40, -160, false},
        {"United States", 40, -100, true}, {"South Atlantic", -35, -20, false},
    };
    for (const Place &p : places) {
        int x = (int)((p.lon + 180) / 360 * w), y = (int)((90 - p.lat) / 180 * h);
        int a = img.at(x, y)[3];
        EXPECT_EQ(p.land, a > 32) << p.name << ": alpha " << a;
    }
}

// The embryo: a closed-looking, finely meshed surface within the vertex budget, normals of
// unit length that turn gently from corner to corner, clear of the earth (radius 4.5 and its
// atmosphere), and whole inside the picture seen from where the camera rests.
TEST(EmbryoContent, EmbryoIsSmoothBesideTheEarthAndInThePicture)
{
    Mesh3D *m = readMesh("data/embryo.obj");
    ASSERT_NE(nullptr, m);
    EXPECT_GT(m->icount, 3u * 10000);
    EXPECT_LT(m->icount, 3u * 45000) << "every vertex costs on a software rasteriser";
    size_t sharp = 0;
    for (uint32_t f = 0; f < m->icount; f += 3) {
        const float *n = m->normals + 3 * f;
        for (int k = 0; k < 3; k++)
            ASSERT_NEAR(1.0f, std::sqrt(dotproduct(n + 3 * k, n + 3 * k, 3)), 1e-3);
        float c = std::min({dotproduct(n, n + 3, 3), dotproduct(n + 3, n + 6, 3), dotproduct(n, n + 6, 3)});
        sharp += c < 0.5f;   // more than 60 degrees across one triangle
    }
    // Only the folds where arms and legs lie against the body turn that fast.
    EXPECT_LT(sharp, m->icount / 3 / 100) << "creases in the normals";

    float view[16], proj[16], pv[16];
    const float rest[3] = {22.353998f, 0, 20.007467f}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    lookAt(view, rest, target, up);
    perspectiveMatrix(proj, 35, 1.7777f, 0.1f, 1500);
    matrixMultiply4x4(view, proj, pv);
    double nearest = 1e9, xmin = 1, xmax = -1, ymin = 1, ymax = -1;
    for (uint32_t v = 0; v < m->icount; v++) {
        const float *p = m->vertices + 3 * v;
        nearest = std::min(nearest, std::sqrt((double)dotproduct(p, p, 3)));
        float clip[4];
        for (int r = 0; r < 4; r++)
            clip[r] = pv[r] * p[0] + pv[4 + r] * p[1] + pv[8 + r] * p[2] + pv[12 + r];
        xmin = std::min(xmin, (double)(clip[0] / clip[3])), xmax = std::max(xmax, (double)(clip[0] / clip[3]));
        ymin = std::min(ymin, (double)(clip[1] / clip[3])), ymax = std::max(ymax, (double)(clip[1] / clip[3]));
    }
    EXPECT_GT(nearest, 4.5 * 1.08) << "into the earth's atmosphere";
    EXPECT_GT(xmin, -0.95);
    EXPECT_LT(xmax, 0.0) << "the embryo floats left of the earth's middle";
    EXPECT_GT(ymin, -0.95);
    EXPECT_LT(ymax, 0.95);
    freeMesh3D(m);
}

}  // namespace
