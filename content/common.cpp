// common.cpp - shared helpers of the content generators.
#include "common.h"

#include <ft2build.h>     // FreeType
#include FT_FREETYPE_H
#include <png.h>          // PNG writer
#include <cmath>          // floor, sqrt, log, cos
#include <cstdio>         // fopen, fprintf
#include <cstdlib>        // exit
#include <algorithm>      // std::max, std::min

const char *const FONT_SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char *const FONT_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const FONT_DISPLAY = "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf";
const char *const FONT_DISPLAY_BOOK = "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf";

void fail(const std::string &message)
{
    fprintf(stderr, "content: %s\n", message.c_str());
    exit(1);
}

uint32_t Rng::next()
{
    uint64_t old = state;
    state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    uint32_t xorshifted = (uint32_t)(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = (uint32_t)(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

float Rng::uniform() { return (next() >> 8) * (1.0f / 16777216.0f); }
float Rng::range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

float Rng::gaussian()
{
    float u1 = uniform() + 1e-7f, u2 = uniform();
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831853f * u2);
}

static uint32_t hash3(int x, int y, int z, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B1u;
    h ^= (uint32_t)x * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= (uint32_t)y * 0xC2B2AE3Du;
    h = (h << 17) | (h >> 15);
    h ^= (uint32_t)z * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

static float lattice(int x, int y, int z, uint32_t seed) { return (hash3(x, y, z, seed) >> 8) * (1.0f / 16777216.0f); }
static float smooth(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
static int wrap(int i, int period) { return period > 0 ? ((i % period) + period) % period : i; }

float valueNoise2(float x, float y, uint32_t seed, int period)
{
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    float fx = smooth(x - x0), fy = smooth(y - y0);
    int xa = wrap(x0, period), xb = wrap(x0 + 1, period), ya = wrap(y0, period), yb = wrap(y0 + 1, period);
    float a = lattice(xa, ya, 0, seed), b = lattice(xb, ya, 0, seed);
    float c = lattice(xa, yb, 0, seed), d = lattice(xb, yb, 0, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float fbm2(float x, float y, int octaves, uint32_t seed, int period)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; i++) {
        sum += amp * valueNoise2(x, y, seed + i * 101u, period);
        norm += amp;
        x *= 2; y *= 2; amp *= 0.5f;
        if (period) period *= 2;
    }
    return sum / norm;
}

float valueNoise3(float x, float y, float z, uint32_t seed)
{
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y), z0 = (int)std::floor(z);
    float fx = smooth(x - x0), fy = smooth(y - y0), fz = smooth(z - z0);
    float v[2][2][2];
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 2; j++)
            for (int i = 0; i < 2; i++)
                v[k][j][i] = lattice(x0 + i, y0 + j, z0 + k, seed);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    float y0v = lerp(lerp(v[0][0][0], v[0][0][1], fx), lerp(v[0][1][0], v[0][1][1], fx), fy);
    float y1v = lerp(lerp(v[1][0][0], v[1][0][1], fx), lerp(v[1][1][0], v[1][1][1], fx), fy);
    return lerp(y0v, y1v, fz);
}

void writePNG(const std::string &path, const Image &image)
{
    static const int formats[] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = formats[image.channels];
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr))
        fail("cannot write " + path);
}

TextMask renderText(const std::string &fontPath, const std::string &text, int size, float tracking, int pad)
{
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, fontPath.c_str(), 0, &face))
        fail("cannot open font " + fontPath);
    FT_Set_Pixel_Sizes(face, 0, size);

    // First pass measures, second pass draws; pen positions in 26.6 fixed point.
    struct Glyph { int x, y; };
    long pen = 0;
    int top = 0, bottom = 0, right = 0;
    FT_UInt previous = 0;
    std::vector<Glyph> placed;
    for (unsigned char ch : text) {
        FT_UInt index = FT_Get_Char_Index(face, ch);
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern);
            pen += kern.x;
        }
        FT_Load_Glyph(face, index, FT_LOAD_DEFAULT);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        FT_GlyphSlot g = face->glyph;
        int x = (int)(pen >> 6) + g->bitmap_left;
        placed.push_back({x, g->bitmap_top});
        top = std::max(top, g->bitmap_top);
        bottom = std::min(bottom, g->bitmap_top - (int)g->bitmap.rows);
        right = std::max(right, x + (int)g->bitmap.width);
        pen += g->advance.x + (long)(tracking * 64);
        previous = index;
    }
    TextMask mask;
    mask.width = right + 2 * pad;
    mask.height = top - bottom + 2 * pad;
    mask.coverage.assign((size_t)mask.width * mask.height, 0);
    size_t i = 0;
    for (unsigned char ch : text) {
        FT_Load_Char(face, ch, FT_LOAD_RENDER);
        FT_Bitmap &b = face->glyph->bitmap;
        int ox = pad + placed[i].x, oy = pad + top - placed[i].y;
        for (unsigned r = 0; r < b.rows; r++)
            for (unsigned c = 0; c < b.width; c++) {
                int x = ox + (int)c, y = oy + (int)r;
                if (x < 0 || y < 0 || x >= mask.width || y >= mask.height)
                    continue;
                uint8_t &dst = mask.coverage[(size_t)y * mask.width + x];
                dst = std::max(dst, b.buffer[r * b.pitch + c]);
            }
        i++;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return mask;
}

uint32_t ObjMesh::addVertex(V p, V n, T t)
{
    positions.push_back(p);
    normals.push_back(n);
    texcoords.push_back(t);
    return (uint32_t)positions.size() - 1;
}

void ObjMesh::addTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    triangles.insert(triangles.end(), {a, b, c});
}

void ObjMesh::append(const ObjMesh &other)
{
    uint32_t base = (uint32_t)positions.size();
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    texcoords.insert(texcoords.end(), other.texcoords.begin(), other.texcoords.end());
    for (uint32_t i : other.triangles)
        triangles.push_back(base + i);
}

void smoothNormals(ObjMesh &mesh)
{
    std::vector<ObjMesh::V> acc(mesh.positions.size(), {0, 0, 0});
    for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        const auto &a = mesh.positions[mesh.triangles[i]];
        const auto &b = mesh.positions[mesh.triangles[i + 1]];
        const auto &c = mesh.positions[mesh.triangles[i + 2]];
        float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        ObjMesh::V n = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        for (int k = 0; k < 3; k++) {
            auto &d = acc[mesh.triangles[i + k]];
            d.x += n.x; d.y += n.y; d.z += n.z;
        }
    }
    for (size_t i = 0; i < acc.size(); i++) {
        float l = std::sqrt(acc[i].x * acc[i].x + acc[i].y * acc[i].y + acc[i].z * acc[i].z);
        mesh.normals[i] = l > 0 ? ObjMesh::V{acc[i].x / l, acc[i].y / l, acc[i].z / l} : ObjMesh::V{0, 0, 1};
    }
}

void writeOBJ(const std::string &path, const ObjMesh &mesh, const std::string &comment)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        fail("cannot write " + path);
    fprintf(f, "# %s\n# generated by the Vandrel content pipeline\n", comment.c_str());
    for (const auto &p : mesh.positions)
        fprintf(f, "v %.6f %.6f %.6f\n", p.x, p.y, p.z);
    for (const auto &t : mesh.texcoords)
        fprintf(f, "vt %.6f %.6f\n", t.u, t.v);
    for (const auto &n : mesh.normals)
        fprintf(f, "vn %.6f %.6f %.6f\n", n.x, n.y, n.z);
    for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        uint32_t a = mesh.triangles[i] + 1, b = mesh.triangles[i + 1] + 1, c = mesh.triangles[i + 2] + 1;
        fprintf(f, "f %u/%u/%u %u/%u/%u %u/%u/%u\n", a, a, a, b, b, b, c, c, c);
    }
    if (fclose(f) != 0)
        fail("cannot write " + path);
}
