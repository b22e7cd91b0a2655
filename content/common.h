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

// The fonts that the content uses, from Debian packages (see the README for licences).
extern const char *const FONT_SANS_BOLD;     // DejaVu Sans Bold
extern const char *const FONT_SANS;          // DejaVu Sans
extern const char *const FONT_DISPLAY;       // URW Gothic Demi
extern const char *const FONT_DISPLAY_BOOK;  // URW Gothic Book
// The greeting logos' faces, all from the URW base 35 set.
extern const char *const FONT_SCRIPT;        // Z003 Medium Italic (a chancery script)
extern const char *const FONT_SCHOOLBOOK;    // C059 Bold (a heavy book serif)
extern const char *const FONT_NARROW;        // Nimbus Sans Narrow Bold (a condensed grotesque)
extern const char *const FONT_MONO;          // Nimbus Mono PS Bold (a typewriter slab)
extern const char *const FONT_GROTESQUE;     // Nimbus Sans Bold
extern const char *const FONT_BOOKMAN_ITALIC;// URW Bookman Demi Italic
extern const char *const FONT_PALATINO;      // P052 Bold

// ---- typesetting: text set with FreeType into float layers, composed on a canvas ----------
struct Colour { float r, g, b; };

// One line of text set into a coverage mask, with its baseline and pen advance.
struct Line {
    int width = 0, height = 0;
    int baseline = 0;      // row of the baseline inside the mask
    int left = 0;          // column of the pen origin inside the mask
    int advance = 0;       // pen advance of the whole line, tracking included except after the last glyph
    std::vector<float> coverage;
};

// A picture-sized float layer: coverage 0..1 per pixel, top row first.
struct Layer {
    int width, height;
    std::vector<float> v;
    Layer(int w, int h) : width(w), height(h), v((size_t)w * h, 0.0f) {}
    float &at(int x, int y) { return v[(size_t)y * width + x]; }
};

// The picture being built: colour premultiplied by opacity, and the opacity.
struct Canvas {
    int width, height;
    std::vector<float> r, g, b, a;
    Canvas(int w, int h)
        : width(w), height(h), r((size_t)w * h, 0), g((size_t)w * h, 0), b((size_t)w * h, 0), a((size_t)w * h, 0) {}
};

// Sets text in a font at a pixel size with extra tracking (pixels between glyphs). Kerning
// comes from the font's kern table where it has one; `pairs` adds manual pair adjustments
// ("AV-12": the pair AV moves 12 pixels closer). Ends the generator if the font is missing.
Line setLine(const char *font, const std::string &text, int size, int tracking,
             const std::vector<std::string> &pairs = {});
// Width of the line as the eye sees it (ink extent).
inline int inkWidth(const Line &l) { return l.width; }
// Stamps a line into a layer with its pen origin at (x, baseline y), scaled by `opacity`.
void stamp(Layer &layer, const Line &l, int x, int y, float opacity = 1.0f);
// Stamps a line centred on x (by its ink), baseline at y.
void stampCentred(Layer &layer, const Line &l, int cx, int y, float opacity = 1.0f);
// Stamps a line whose ink ends at x (right-aligned), baseline at y.
void stampRight(Layer &layer, const Line &l, int x, int y, float opacity = 1.0f);
// A horizontal hairline from x0 to x1 (fractional ends fade), centred on row y, `thick` pixels.
void hairline(Layer &layer, float x0, float x1, float y, float thick, float opacity);
// Approximately Gaussian blur (three box passes each way) of deviation sigma, shifted by (dx, dy).
Layer blurred(const Layer &in, float sigma, int dx = 0, int dy = 0);
// Lays a darkening shadow under everything that follows: only the opacity grows.
void shadow(Canvas &c, const Layer &l, float strength);
// Adds light (a glow) without covering what is below.
void glow(Canvas &c, const Layer &l, Colour col, float strength);
// Paints the layer over the canvas with a colour that may vary down the picture (top colour
// at row y0, bottom colour at row y1), or with one colour.
void paint(Canvas &c, const Layer &l, Colour top, Colour bottom, int y0, int y1);
void paint(Canvas &c, const Layer &l, Colour col);
// Writes a canvas as PNG: opaque RGB, or RGBA whose alpha is the transmittance (1 - opacity),
// the overlay logos' convention.
enum class CanvasAlpha { None, Transmittance };
void writeCanvas(const std::string &path, const Canvas &c, CanvasAlpha alpha);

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
