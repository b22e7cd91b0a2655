// test_atom_content.cpp - the nucleus, data/atom.obj: the generator writes the same bytes on
// every run; read through the demo's own OBJ parser, it is a tight cluster at the origin of
// 20 protons and 20 neutrons told apart by texture coordinate u, with unit normals and
// triangles wound counter-clockwise seen from outside; and it stays within a vertex budget
// a software rasteriser can carry.
#include "test_util.h"   // makeTempDir, fileBytes
#include "mesh3d.h"      // readOBJ
#include <sys/stat.h>    // mkdir
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

const std::string RUN_OBJ = std::string(VANDREL_RUN_DIR) + "/data/atom.obj";

TEST(AtomContent, GeneratorWritesTheSameBytesEveryRun)
{
    std::string dir = makeTempDir("atomcontent");
    ASSERT_EQ(0, mkdir((dir + "/data").c_str(), 0755));
    std::string cmd = "cd '" + dir + "' && '" GEN_ATOM "' >/dev/null";
    ASSERT_EQ(0, system(cmd.c_str()));
    std::string fresh = fileBytes(dir + "/data/atom.obj");
    EXPECT_GT(fresh.size(), 100000u);
    EXPECT_TRUE(fresh == fileBytes(RUN_OBJ)) << "data/atom.obj differs between two runs";
}

TEST(AtomContent, NucleusOfTwoKindsOfSphere)
{
    FILE *fp = fopen(RUN_OBJ.c_str(), "r");
    ASSERT_NE(nullptr, fp);
    Mesh3D *mesh = readOBJ(fp, "data/atom.obj");
    fclose(fp);
    ASSERT_NE(nullptr, mesh);
    ASSERT_GT(mesh->icount, 0u);
    EXPECT_LT(mesh->icount, 40000u) << "vertices are what a software rasteriser pays for";
    EXPECT_EQ(mesh->icount % 3, 0u);

    // Vertices grouped into nucleons by texture coordinate v, each nucleon's own shade.
    struct Nucleon { int n = 0; float kind = -1; };
    std::map<float, Nucleon> nucleons;
    double far = 0;
    for (uint32_t i = 0; i < mesh->icount; i++) {
        const float *p = mesh->vertices + 3 * i, *nn = mesh->normals + 3 * i, *t = mesh->texcoords + 2 * i;
        ASSERT_NEAR(1.0, std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]), 1e-4);
        ASSERT_TRUE(t[0] == 0.0f || t[0] == 1.0f) << "u is the kind";
        Nucleon &k = nucleons[t[1]];
        if (k.kind < 0)
            k.kind = t[0];
        ASSERT_EQ(k.kind, t[0]) << "one kind per nucleon";
        k.n++;
        far = std::max(far, std::sqrt((double)p[0] * p[0] + (double)p[1] * p[1] + (double)p[2] * p[2]));
    }
    int protons = 0, neutrons = 0;
    for (auto &e : nucleons)
        (e.second.kind == 0 ? protons : neutrons)++;
    EXPECT_EQ(20, protons);
    EXPECT_EQ(20, neutrons);
    EXPECT_GT(far, 1.8) << "some dozens of nucleons, not a single ball";
    EXPECT_LT(far, 3.5) << "well inside the orbit of the lights, 5 from the middle";

    // Every triangle lies on one sphere and turns counter-clockwise seen from outside: its
    // face normal points the way its vertex normals do.
    for (uint32_t f = 0; f < mesh->icount; f += 3) {
        const float *a = mesh->vertices + 3 * f, *b = a + 3, *c = a + 6, *n = mesh->normals + 3 * f;
        double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        double face[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        ASSERT_GT(face[0] * n[0] + face[1] * n[1] + face[2] * n[2], 0.0) << "triangle " << f / 3;
        // One sphere: all three corners carry its v.
        ASSERT_EQ(mesh->texcoords[2 * f + 1], mesh->texcoords[2 * f + 3]) << "triangle " << f / 3;
        ASSERT_EQ(mesh->texcoords[2 * f + 1], mesh->texcoords[2 * f + 5]) << "triangle " << f / 3;
    }
    freeMesh3D(mesh);
}

}  // namespace
