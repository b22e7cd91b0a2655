// test_ant_content.cpp - the ant scene's content: the generators write the same bytes on every
// run; the three meshes stay within the OBJ subset that the loader reads (short lines, whole
// triangles with a position, texture coordinate and normal at every corner, unit normals);
// the ant stands on the ground relief at the camera's target without sinking into it; the
// plant's foot is at its origin; the images have the sizes and channels the shaders expect.
#include "test_util.h"  // makeTempDir, fileBytes
#include "antworld.h"   // target, relief
#include <png.h>        // simplified reading API
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>   // mkdir
#include <vector>

namespace {

std::string runFolder(const std::string &name) { return std::string(VANDREL_RUN_DIR) + "/" + name; }

TEST(AntContent, GeneratorsWriteTheSameBytesEveryRun)
{
    std::string dir = makeTempDir("antcontent");
    ASSERT_EQ(0, mkdir((dir + "/data").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir + "/data/texture").c_str(), 0755));
    std::string cmd = "cd '" + dir + "' && '" GEN_ANT_MESHES "' >/dev/null && '" GEN_ANT_TEXTURES "'";
    ASSERT_EQ(0, system(cmd.c_str()));
    const char *outputs[] = {"data/ant.obj", "data/plant.obj", "data/ground.obj", "data/texture/hangya_textura.png",
                             "data/texture/foldkep.png", "data/texture/fu_textura.png"};
    for (const char *f : outputs) {
        std::string fresh = fileBytes(dir + "/" + f);
        EXPECT_GT(fresh.size(), 1000u) << f;
        EXPECT_TRUE(fresh == fileBytes(runFolder(f))) << f << " differs between two runs";
    }
    std::string rm = "rm -rf '" + dir + "'";
    EXPECT_EQ(0, system(rm.c_str()));
}

struct Obj {
    std::vector<float> v, vn;   // 3 per entry
    std::vector<float> vt;      // 2 per entry
    std::vector<int> f;         // position index (0-based) of every corner
};

// Reads a mesh, checking every line against the loader's subset as it goes.
Obj readChecked(const std::string &path)
{
    Obj o;
    FILE *fp = fopen(path.c_str(), "r");
    EXPECT_NE(nullptr, fp) << path;
    if (!fp)
        return o;
    char line[1024];
    std::vector<std::string> faces;
    int number = 0;
    while (fgets(line, sizeof line, fp)) {
        number++;
        std::string s = line;
        EXPECT_LE(s.size(), 199u) << path << ":" << number << " is longer than the loader's line";
        std::istringstream in(s);
        std::string key;
        in >> key;
        float a, b, c;
        if (key == "#") {
            continue;
        } else if (key == "v" && (in >> a >> b >> c)) {
            o.v.insert(o.v.end(), {a, b, c});
        } else if (key == "vt" && (in >> a >> b)) {
            o.vt.insert(o.vt.end(), {a, b});
        } else if (key == "vn" && (in >> a >> b >> c)) {
            o.vn.insert(o.vn.end(), {a, b, c});
            EXPECT_NEAR(1.0f, std::sqrt(a * a + b * b + c * c), 2e-3f) << path << ":" << number;
        } else if (key == "f") {
            faces.push_back(s);
        } else {
            ADD_FAILURE() << path << ":" << number << " is outside the subset: " << s;
        }
    }
    fclose(fp);
    size_t nv = o.v.size() / 3, nt = o.vt.size() / 2, nn = o.vn.size() / 3;
    for (const std::string &s : faces) {
        std::istringstream in(s.substr(2));
        std::string corner;
        int corners = 0;
        while (in >> corner) {
            unsigned p = 0, t = 0, n = 0;
            if (sscanf(corner.c_str(), "%u/%u/%u", &p, &t, &n) != 3) {
                ADD_FAILURE() << "corner without p/t/n: " << s;
                break;
            }
            EXPECT_TRUE(p >= 1 && p <= nv && t >= 1 && t <= nt && n >= 1 && n <= nn) << s;
            o.f.push_back((int)p - 1);
            corners++;
        }
        EXPECT_EQ(3, corners) << s;
    }
    return o;
}

TEST(AntContent, MeshesStayWithinTheLoadersSubset)
{
    for (const char *name : {"data/ant.obj", "data/plant.obj", "data/ground.obj"}) {
        Obj o = readChecked(runFolder(name));
        EXPECT_GT(o.f.size(), 3000u) << name;
    }
}

TEST(AntContent, AntStandsOnTheGroundAtTheTargetAndThePlantOnItsFoot)
{
    Obj ant = readChecked(runFolder("data/ant.obj"));
    ASSERT_FALSE(ant.v.empty());
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    float lowestAboveGround = 1e9f;
    for (size_t i = 0; i < ant.v.size(); i += 3) {
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], ant.v[i + k]);
            hi[k] = std::max(hi[k], ant.v[i + k]);
        }
        float above = ant.v[i + 2] - antworld::reliefHeight(ant.v[i], ant.v[i + 1]);
        lowestAboveGround = std::min(lowestAboveGround, above);
    }
    // The target (the thorax) lies inside the ant's bounds, and the ant is about two units long.
    const float target[3] = {ANT_X, ANT_Y, ANT_Z};
    for (int k = 0; k < 3; k++) {
        EXPECT_LT(lo[k], target[k]);
        EXPECT_GT(hi[k], target[k]);
    }
    float extent = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    EXPECT_GT(extent, 1.8f);
    EXPECT_LT(extent, 3.5f);
    // Its feet touch the ground and nothing sinks into it.
    EXPECT_GT(lowestAboveGround, -0.02f);
    EXPECT_LT(lowestAboveGround, 0.02f);

    Obj plant = readChecked(runFolder("data/plant.obj"));
    ASSERT_FALSE(plant.v.empty());
    float minZ = 1e9f, maxZ = -1e9f, reach = 0;
    for (size_t i = 0; i < plant.v.size(); i += 3) {
        minZ = std::min(minZ, plant.v[i + 2]);
        maxZ = std::max(maxZ, plant.v[i + 2]);
        reach = std::max(reach, std::sqrt(plant.v[i] * plant.v[i] + plant.v[i + 1] * plant.v[i + 1]));
    }
    EXPECT_NEAR(0.0f, minZ, 0.02f);
    EXPECT_GT(maxZ, 0.8f);
    EXPECT_LT(maxZ, 1.6f);
    EXPECT_LT(reach, 0.8f);   // the clump's footprint, which the plant field keeps off the camera path
}

TEST(AntContent, ImagesHaveTheirSizesAndAGlossChannel)
{
    struct Expected { const char *name; unsigned size; } images[] = {
        {"data/texture/hangya_textura.png", 1024}, {"data/texture/foldkep.png", 1024},
        {"data/texture/fu_textura.png", 512}};
    for (const Expected &e : images) {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, runFolder(e.name).c_str())) << e.name;
        EXPECT_EQ(e.size, image.width) << e.name;
        EXPECT_EQ(e.size, image.height) << e.name;
        EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_ALPHA) << e.name;
        png_image_free(&image);
    }
}

}  // namespace
