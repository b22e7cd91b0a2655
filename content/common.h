// common.h - what every content generator needs: a deterministic random source, noise,
// an image with PNG output, text set with FreeType, and an OBJ writer.
// Everything here is deterministic: the same code writes the same bytes on every run.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// A 3-vector of floats (meshes) or doubles (molecule geometry), with the few operations the
// generators use. The scalar of `*` is not deduced, so `v * 2` works for both kinds.
template <typename T> struct Vec3 {
    T x, y, z;
};
template <typename T> struct Scalar { using type = T; };
template <typename T> Vec3<T> operator+(Vec3<T> a, Vec3<T> b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
template <typename T> Vec3<T> operator-(Vec3<T> a, Vec3<T> b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
template <typename T> Vec3<T> operator*(Vec3<T> a, typename Scalar<T>::type s) { return {a.x * s, a.y * s, a.z * s}; }
template <typename T> T dot(Vec3<T> a, Vec3<T> b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
template <typename T> Vec3<T> cross(Vec3<T> a, Vec3<T> b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <typename T> T length(Vec3<T> a) { return std::sqrt(dot(a, a)); }
// Unit vector along a; +z for a vector too short to have a direction.
template <typename T> Vec3<T> normalized(Vec3<T> a)
{
    T l = length(a);
    return l > T(1e-12) ? a * (T(1) / l) : Vec3<T>{0, 0, 1};
}

// A small deterministic generator (PCG32); never seeded from the clock.
struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    uint32_t next();
    float uniform();                        // [0, 1)
    float range(float lo, float hi);        // [lo, hi)
    float gaussian();                       // mean 0, deviation 1
};

// Smooth value noise in [0, 1] with integer-lattice hashing, tileable with period `period`
// (0 for no tiling); fbm sums `octaves` of it.
float valueNoise2(float x, float y, uint32_t seed, int period = 0);
float fbm2(float x, float y, int octaves, uint32_t seed, int period = 0);
float valueNoise3(float x, float y, float z, uint32_t seed);

// An 8-bit image with 1 to 4 channels, top row first.
struct Image {
    int width = 0, height = 0, channels = 4;
    std::vector<uint8_t> pixels;
    Image(int w, int h, int c) : width(w), height(h), channels(c), pixels((size_t)w * h * c, 0) {}
    uint8_t *at(int x, int y) { return &pixels[((size_t)y * width + x) * channels]; }
};
// Writes the image as PNG; ends the generator with a message if it cannot.
void writePNG(const std::string &path, const Image &image);

// Text set with FreeType into a coverage mask (one byte per pixel, 0..255).
struct TextMask {
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;
};
// Sets `text` in the font file at pixel size `size`, with extra letter spacing `tracking`
// (pixels), into a mask just large enough (plus `pad` pixels around it).
TextMask renderText(const std::string &fontPath, const std::string &text, int size,
                    float tracking = 0, int pad = 0);
// The fonts that the content uses, from Debian packages (see the README for licences).
extern const char *const FONT_SANS_BOLD;     // DejaVu Sans Bold
extern const char *const FONT_SANS;          // DejaVu Sans
extern const char *const FONT_DISPLAY;       // URW Gothic Demi
extern const char *const FONT_DISPLAY_BOOK;  // URW Gothic Book

// A triangle mesh with per-vertex normals and texture coordinates, written as OBJ.
struct ObjMesh {
    struct V { float x, y, z; };
    struct T { float u, v; };
    std::vector<V> positions, normals;
    std::vector<T> texcoords;
    // Faces reference 0-based indices into positions/texcoords/normals (same index each).
    std::vector<uint32_t> triangles;
    uint32_t addVertex(V p, V n, T t);
    void addTriangle(uint32_t a, uint32_t b, uint32_t c);
    void append(const ObjMesh &other);
};
// Writes "v", "vt", "vn" and "f p/t/n" lines with 6 decimals; lines stay short.
void writeOBJ(const std::string &path, const ObjMesh &mesh, const std::string &comment);
// Recomputes smooth normals from the triangles (area weighted), over shared indices.
void smoothNormals(ObjMesh &mesh);

void fail(const std::string &message);    // prints and exits with status 1
