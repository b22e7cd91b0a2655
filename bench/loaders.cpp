// loaders.cpp - start-up loader throughput: our OBJ parser beside tinyobjloader, and our PNG
// decode beside libpng's simplified read API, on the same files; the GL upload of each is
// timed on its own in a headless context. Prints medians and ratios.
//
//   bench_loaders [file.obj | file.png] ...   (default: real models and images, see below)
#include "mesh3d.h"       // readOBJ, loadOBJ, freeMesh3D
#include "texture.h"      // decodePNG, loadPNGTexture
#include "offscreen.h"    // headless GL context for the uploads
#include "gl.h"
#include <tiny_obj_loader.h>
#include <png.h>          // simplified read API
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Median of runs of f, in milliseconds; the first (cold) run is discarded.
template <typename F>
double medianMs(int runs, F f)
{
    f();
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        auto start = Clock::now();
        f();
        times.push_back(msSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

long fileSize(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

bool endsWith(const std::string &s, const char *suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// A large file made of copies of a real model: its lines repeated, so every face still
// refers to positions of the first copy (the parser does the same work per line).
std::string repeatedModel(const std::string &path, int copies)
{
    FILE *in = fopen(path.c_str(), "rb");
    if (!in)
        return "";
    std::string text;
    char block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, in)) > 0)
        text.append(block, got);
    fclose(in);
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    std::string out = "/tmp/vandrel-bench-" + std::to_string(copies) + "x.obj";
    FILE *fp = fopen(out.c_str(), "wb");
    if (!fp)
        return "";
    for (int i = 0; i < copies; i++)
        fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
    return out;
}

void benchObj(const std::string &path, bool haveGL)
{
    long bytes = fileSize(path);
    if (bytes <= 0) {
        printf("%s: missing, skipped\n", path.c_str());
        return;
    }
    int runs = bytes > (4 << 20) ? 5 : 15;
    uint32_t triangles = 0;
    double ours = medianMs(runs, [&] {
        FILE *fp = fopen(path.c_str(), "r");
        Mesh3D *m = readOBJ(fp, path.c_str());
        fclose(fp);
        triangles = m->icount / 3;
        freeMesh3D(m);
    });
    size_t tinyTriangles = 0;
    double tiny = medianMs(runs, [&] {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), nullptr, false);
        tinyTriangles = 0;
        for (const auto &s : shapes)
            tinyTriangles += s.mesh.num_face_vertices.size();
    });
    double mb = bytes / 1048576.0;
    printf("OBJ %s (%.2f MB, %u triangles; tinyobjloader %zu faces)\n", path.c_str(), mb, triangles,
           tinyTriangles);
    printf("  ours: parse+build %8.2f ms  %7.1f MB/s\n", ours, mb / (ours / 1000.0));
    printf("  tinyobjloader     %8.2f ms  %7.1f MB/s\n", tiny, mb / (tiny / 1000.0));
    printf("  ratio tinyobjloader/ours %.2fx (above 1: ours faster)\n", tiny / ours);
    if (haveGL) {
        double withGL = medianMs(runs, [&] {
            Mesh3D *m = loadOBJ(path.c_str());
            glFinish();
            freeMesh3D(m);
        });
        printf("  loadOBJ with GL upload %8.2f ms (upload about %.2f ms)\n", withGL, withGL - ours);
    }
}

void benchPng(const std::string &path, bool haveGL)
{
    long bytes = fileSize(path);
    if (bytes <= 0) {
        printf("%s: missing, skipped\n", path.c_str());
        return;
    }
    int runs = bytes > (1 << 20) ? 7 : 15;
    int w = 0, h = 0, c = 0;
    double ours = medianMs(runs, [&] {
        FILE *fp = fopen(path.c_str(), "rb");
        unsigned char *image = decodePNG(fp, path.c_str(), 16384, &w, &h, &c);
        fclose(fp);
        free(image);
    });
    // libpng's simplified API, asked for the file's own sample layout (no conversion).
    double simple = medianMs(runs, [&] {
        png_image image;
        memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return;
        std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr);
        png_image_free(&image);
    });
    printf("PNG %s (%.2f MB, %d x %d, %d channels)\n", path.c_str(), bytes / 1048576.0, w, h, c);
    printf("  ours: decode          %8.2f ms\n", ours);
    printf("  libpng simplified API %8.2f ms\n", simple);
    printf("  ratio ours/simplified %.2fx (goal: at most 1.10)\n", ours / simple);
    if (haveGL) {
        FILE *fp = fopen(path.c_str(), "rb");
        unsigned char *image = decodePNG(fp, path.c_str(), 16384, &w, &h, &c);
        fclose(fp);
        const GLenum formats[5] = {GL_RED, GL_RED, GL_RG, GL_RGB, GL_RGBA};
        double upload = medianMs(runs, [&] {
            GLuint tex;
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, formats[c], GL_UNSIGNED_BYTE, image);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glFinish();
            glDeleteTextures(1, &tex);
        });
        free(image);
        double whole = medianMs(runs, [&] {
            GLuint tex = loadPNGTexture(path.c_str());
            glFinish();
            glDeleteTextures(1, &tex);
        });
        printf("  GL upload %8.2f ms; loadPNGTexture in all %8.2f ms\n", upload, whole);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++)
        files.push_back(argv[i]);
    if (files.empty()) {
        // Real files nobody here wrote (Debian's assimp-testmodels), one of them repeated into a
        // large model, and the demo's own largest mesh and texture when the build made them.
        const std::string obj = "/usr/share/assimp/models/OBJ/WusonOBJ.obj";
        files = {obj, repeatedModel(obj, 40), std::string(VANDREL_RUN_DIR) + "/data/ground.obj",
                 "/usr/share/assimp/models/glTF/CesiumMilkTruck/CesiumMilkTruck.png",
                 std::string(VANDREL_RUN_DIR) + "/data/texture/night_sky.png"};
    }
    bool haveGL = offscreenCreate(64, 64);
    if (!haveGL)
        puts("no GL context: upload times skipped");
    for (const std::string &f : files) {
        if (endsWith(f, ".obj") || endsWith(f, ".OBJ"))
            benchObj(f, haveGL);
        else
            benchPng(f, haveGL);
    }
    offscreenDestroy();
    return 0;
}
