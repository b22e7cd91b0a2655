// loaders.cpp - start-up loader throughput: our OBJ parser beside tinyobjloader, and our PNG
// decode beside libpng's simplified read API, on the same files; the GL upload of each is
// timed on its own in a headless context. Prints medians and ratios. Then the upload of the
// four logos with their mipmaps as a fresh process does it at start-up: level 0 first and the
// chain after it (glTexImage2D, glGenerateMipmap) against storage for the whole chain at once
// (glTexStorage2D, glTexSubImage2D, glGenerateMipmap), in time and page faults.
//
//   bench_loaders [file.obj | file.png] ...   (default: real models and images, see below)
#include "mesh3d.h"       // readOBJ, loadOBJ, freeMesh3D
#include "texture.h"      // decodePNG, loadPNGTexture
#include "offscreen.h"    // headless GL context for the uploads
#include "bench_args.h"   // benchUsage: --help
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
#include <malloc.h>       // mallopt: keep freed memory for the warm runs
#include <sys/resource.h> // getrusage: page faults of the logo uploads
#include <sys/stat.h>
#include <unistd.h>       // getpid for the cold runs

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

// Median over fresh processes (this program run again with --once) of one load each: the
// cost at a real start-up, when every page the loader touches is new to the process.
double coldMs(int runs, const char *kind, const std::string &path)
{
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        std::string cmd = "/proc/" + std::to_string(getpid()) + "/exe --once " + kind + " '" + path + "'";
        FILE *p = popen(cmd.c_str(), "r");
        double ms = -1;
        if (p) {
            if (fscanf(p, "%lf", &ms) != 1)
                ms = -1;
            pclose(p);
        }
        if (ms >= 0)
            times.push_back(ms);
    }
    if (times.empty())
        return -1;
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

// One load of each kind, as the cold runs and the warm loops call it.
uint32_t oursObj(const std::string &path)
{
    FILE *fp = fopen(path.c_str(), "r");
    Mesh3D *m = readOBJ(fp, path.c_str());
    fclose(fp);
    uint32_t triangles = m->icount / 3;
    freeMesh3D(m);
    return triangles;
}

size_t tinyObj(const std::string &path)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), nullptr, false);
    size_t faces = 0;
    for (const auto &s : shapes)
        faces += s.mesh.num_face_vertices.size();
    return faces;
}

void oursPng(const std::string &path, int *w, int *h, int *c)
{
    FILE *fp = fopen(path.c_str(), "rb");
    unsigned char *image = decodePNG(fp, path.c_str(), 16384, w, h, c);
    fclose(fp);
    free(image);
}

// libpng's simplified API, asked for the file's own sample layout (no conversion).
void simplePng(const std::string &path)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return;
    png_bytep buffer = (png_bytep)malloc(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, buffer, 0, nullptr);
    png_image_free(&image);
    free(buffer);
}

// Times one OBJ file; false when it is missing.
bool benchObj(const std::string &path, bool haveGL)
{
    long bytes = fileSize(path);
    if (bytes <= 0) {
        printf("%s: missing, skipped\n", path.c_str());
        return false;
    }
    int runs = bytes > (4 << 20) ? 5 : 15;
    uint32_t triangles = 0;
    size_t tinyTriangles = 0;
    double oursCold = coldMs(5, "ours-obj", path), tinyCold = coldMs(5, "tiny-obj", path);
    double ours = medianMs(runs, [&] { triangles = oursObj(path); });
    double tiny = medianMs(runs, [&] { tinyTriangles = tinyObj(path); });
    double mb = bytes / 1048576.0;
    printf("OBJ %s (%.2f MB, %u triangles; tinyobjloader %zu faces)\n", path.c_str(), mb, triangles,
           tinyTriangles);
    printf("  ours = readOBJ (parse and de-indexed arrays, no GL); ratio = tinyobjloader/ours, above 1: ours faster\n");
    printf("  cold (fresh process):  ours %8.2f ms %7.1f MB/s | tinyobjloader %8.2f ms %7.1f MB/s | ratio %.2fx\n",
           oursCold, mb / (oursCold / 1000.0), tinyCold, mb / (tinyCold / 1000.0), tinyCold / oursCold);
    printf("  warm (memory reused):  ours %8.2f ms %7.1f MB/s | tinyobjloader %8.2f ms %7.1f MB/s | ratio %.2fx\n",
           ours, mb / (ours / 1000.0), tiny, mb / (tiny / 1000.0), tiny / ours);
    if (haveGL) {
        // The upload alone: createOpenGLBinding over a mesh parsed beforehand.
        std::vector<double> times;
        for (int i = 0; i < runs; i++) {
            FILE *fp = fopen(path.c_str(), "r");
            Mesh3D *m = readOBJ(fp, path.c_str());
            fclose(fp);
            glFinish();
            auto start = Clock::now();
            createOpenGLBinding(m);
            glFinish();
            times.push_back(msSince(start));
            freeMesh3D(m);
        }
        std::sort(times.begin(), times.end());
        printf("  GL upload alone (createOpenGLBinding) %8.2f ms\n", times[times.size() / 2]);
    }
    return true;
}

// Times one PNG file; false when it is missing.
bool benchPng(const std::string &path, bool haveGL)
{
    long bytes = fileSize(path);
    if (bytes <= 0) {
        printf("%s: missing, skipped\n", path.c_str());
        return false;
    }
    int runs = bytes > (1 << 20) ? 7 : 15;
    int w = 0, h = 0, c = 0;
    double oursCold = coldMs(5, "ours-png", path), simpleCold = coldMs(5, "simple-png", path);
    double ours = medianMs(runs, [&] { oursPng(path, &w, &h, &c); });
    double simple = medianMs(runs, [&] { simplePng(path); });
    printf("PNG %s (%.2f MB, %d x %d, %d channels)\n", path.c_str(), bytes / 1048576.0, w, h, c);
    printf("  ours = decodePNG; ratio = ours/simplified, goal at most 1.10\n");
    printf("  cold (fresh process):  ours %8.2f ms | libpng simplified %8.2f ms | ratio %.2fx\n",
           oursCold, simpleCold, oursCold / simpleCold);
    printf("  warm (memory reused):  ours %8.2f ms | libpng simplified %8.2f ms | ratio %.2fx\n",
           ours, simple, ours / simple);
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
        printf("  GL upload alone %8.2f ms; loadPNGTexture in all (warm) %8.2f ms\n", upload, whole);
    }
    return true;
}

// The four logos, decoded, then uploaded with their mipmaps the one way or the other in this
// fresh process; prints the milliseconds and page faults of the uploads alone.
void uploadLogosOnce(bool wholeChain)
{
    const char *names[4] = {"brellix", "korrindax", "velgard_2013", "vandrel"};
    unsigned char *images[4];
    int w[4], h[4], c[4];
    for (int i = 0; i < 4; i++) {
        std::string path = std::string(VANDREL_RUN_DIR) + "/data/texture/" + names[i] + ".png";
        FILE *fp = fopen(path.c_str(), "rb");
        images[i] = fp ? decodePNG(fp, path.c_str(), 16384, &w[i], &h[i], &c[i]) : nullptr;
        if (fp)
            fclose(fp);
        if (!images[i] || c[i] != 4 || !offscreenCreate(64, 64))
            return;
    }
    rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    auto start = Clock::now();
    for (int i = 0; i < 4; i++) {
        GLuint tex;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        if (wholeChain) {
            int levels = 1;
            for (int side = std::max(w[i], h[i]); side > 1; side /= 2)
                levels++;
            glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, w[i], h[i]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w[i], h[i], GL_RGBA, GL_UNSIGNED_BYTE, images[i]);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w[i], h[i], 0, GL_RGBA, GL_UNSIGNED_BYTE, images[i]);
        }
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glFinish();
    double ms = msSince(start);
    getrusage(RUSAGE_SELF, &after);
    printf("%.3f %ld\n", ms, after.ru_minflt - before.ru_minflt);
}

// Medians over fresh processes of uploadLogosOnce, both ways, run in turn; false when the
// logos could not be uploaded.
bool benchLogoUploads()
{
    std::vector<double> ms[2], faults[2];
    for (int i = 0; i < 7; i++)
        for (int way = 0; way < 2; way++) {
            std::string cmd = "/proc/" + std::to_string(getpid()) + "/exe --once " +
                              (way ? "logos-storage" : "logos-teximage") + " -";
            FILE *p = popen(cmd.c_str(), "r");
            double t = -1, f = -1;
            if (p) {
                if (fscanf(p, "%lf %lf", &t, &f) != 2)
                    t = -1;
                pclose(p);
            }
            if (t >= 0) {
                ms[way].push_back(t);
                faults[way].push_back(f);
            }
        }
    if (ms[0].empty() || ms[1].empty()) {
        puts("logo uploads: no GL context or no logos in the run folder, skipped");
        return false;
    }
    for (auto *v : {&ms[0], &ms[1], &faults[0], &faults[1]})
        std::sort(v->begin(), v->end());
    printf("Four 1920x1080 logos with mipmaps, fresh process, median of %zu\n", ms[0].size());
    printf("  level 0, then the chain (glTexImage2D, glGenerateMipmap):   %8.2f ms, %6.0f page faults\n",
           ms[0][ms[0].size() / 2], faults[0][faults[0].size() / 2]);
    printf("  the whole chain at once (glTexStorage2D, glTexSubImage2D):  %8.2f ms, %6.0f page faults\n",
           ms[1][ms[1].size() / 2], faults[1][faults[1].size() / 2]);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (int status = benchUsage(argc, argv, "usage: bench_loaders [FILE.obj | FILE.png ...]   (default: Debian's "
                                            "test models and the build's own files; from anywhere)");
        status >= 0)
        return status;
    if (argc == 4 && strcmp(argv[1], "--once") == 0) {
        // A cold run: one load in this fresh process, its time on standard output.
        std::string kind = argv[2], path = argv[3];
        int w, h, c;
        auto start = Clock::now();
        if (kind == "logos-teximage" || kind == "logos-storage") {
            uploadLogosOnce(kind == "logos-storage");
            return 0;
        }
        if (kind == "ours-obj")
            oursObj(path);
        else if (kind == "tiny-obj")
            tinyObj(path);
        else if (kind == "ours-png")
            oursPng(path, &w, &h, &c);
        else
            simplePng(path);
        printf("%.3f\n", msSince(start));
        return 0;
    }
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
    // Freed memory stays with the process, as the demo arranges at start-up: the warm runs
    // then measure the loaders' own work rather than the kernel's page faults.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    bool haveGL = offscreenCreate(64, 64);
    if (!haveGL)
        puts("no GL context: upload times skipped");
    int missing = 0;
    for (const std::string &f : files)
        missing += !((endsWith(f, ".obj") || endsWith(f, ".OBJ")) ? benchObj(f, haveGL) : benchPng(f, haveGL));
    offscreenDestroy();
    missing += !benchLogoUploads();
    if (missing)
        printf("bench_loaders: %d of the files or uploads asked for were missing (said above)\n", missing);
    return missing ? 1 : 0;
}
