// common.cpp - shared helpers of the content generators.
#include "common.h"

#include <ft2build.h>     // FreeType
#include FT_FREETYPE_H
#include <png.h>          // PNG writer
#include <cmath>          // floor, sqrt, log, cos
#include <cstdio>         // fopen, fprintf
#include <cstdlib>        // exit
#include <algorithm>      // std::max, std::min

// These absolute paths go to setLine as its font argument. A font that is not installed at its
// path ends the run through fail; no other face is tried.
const char *const FONT_SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char *const FONT_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const FONT_DISPLAY = "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf";
const char *const FONT_SCRIPT = "/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf";
const char *const FONT_SCHOOLBOOK = "/usr/share/fonts/opentype/urw-base35/C059-Bold.otf";
const char *const FONT_NARROW = "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Bold.otf";
const char *const FONT_MONO = "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Bold.otf";
const char *const FONT_GROTESQUE = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf";
const char *const FONT_BOOKMAN_ITALIC = "/usr/share/fonts/opentype/urw-base35/URWBookman-DemiItalic.otf";
const char *const FONT_PALATINO = "/usr/share/fonts/opentype/urw-base35/P052-Bold.otf";
const char *const FONT_DISPLAY_BOOK = "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf";

// Does not return: exit(1) ends the generator, so callers need no error path after the call.
void fail(const std::string &message)
{
    fprintf(stderr, "content: %s\n", message.c_str());
    exit(1);
}

// One PCG step: the 64-bit state advances linearly, and the output is scrambled from the state
// before the step. The sequence depends on the state alone, so one draw more or less in a
// generator shifts every value after it.
uint32_t Rng::next()
{
    uint64_t old = state;
    state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    uint32_t xorshifted = (uint32_t)(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = (uint32_t)(old >> 59u);
    // The top five state bits choose the rotation. Masking with 31 keeps the left shift at 0 when
    // rot is 0; a shift by 32 would be undefined.
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

// Keeps the top 24 bits, as many as a float holds exactly, so the largest result is
// 16777215/16777216 and never rounds up to 1.
float Rng::uniform() { return (next() >> 8) * (1.0f / 16777216.0f); }
float Rng::range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

// Box-Muller transform, keeping only the cosine half, so each call uses exactly two draws.
float Rng::gaussian()
{
    // The small offset keeps the logarithm finite when the draw is 0; it also bounds the result to
    // about 5.7 either way. u1 is drawn before u2, and swapping them would change the generated
    // content.
    float u1 = uniform() + 1e-7f, u2 = uniform();
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831853f * u2);
}

// Hashes a lattice point to 32 bits. The casts to unsigned make negative coordinates wrap in a
// defined way, and the rotations between the coordinates keep them from simply cancelling. The
// closing shifts and multiplications spread each input bit, so neighbouring points look unrelated.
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
// Quintic fade whose first and second derivatives are zero at 0 and 1, so the noise shows no
// creases along cell borders.
static float smooth(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
// The second modulo brings negative indices into range: with period 4, -1 gives -1, then 3. A
// period of 0 means no repeat.
static int wrap(int i, int period) { return period > 0 ? ((i % period) + period) % period : i; }

// Blends the hashed values of the four surrounding lattice points, giving a result from 0 to 1.
// With a period the far corner wraps too: at x = 3.5 and period 4 the columns are 3 and 0, which
// makes the picture tile without a seam.
float valueNoise2(float x, float y, uint32_t seed, int period)
{
    // floor rather than a plain cast, which would round negative coordinates towards zero and make
    // the fractions negative.
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    float fx = smooth(x - x0), fy = smooth(y - y0);
    int xa = wrap(x0, period), xb = wrap(x0 + 1, period), ya = wrap(y0, period), yb = wrap(y0 + 1, period);
    float a = lattice(xa, ya, 0, seed), b = lattice(xb, ya, 0, seed);
    float c = lattice(xa, yb, 0, seed), d = lattice(xb, yb, 0, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Sums octaves of halving strength and doubling frequency. It needs at least one octave, since
// norm would otherwise be 0.
float fbm2(float x, float y, int octaves, uint32_t seed, int period)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; i++) {
        // A seed of its own for each octave keeps the same lattice pattern from showing at several
        // scales.
        sum += amp * valueNoise2(x, y, seed + i * 101u, period);
        norm += amp;
        x *= 2; y *= 2; amp *= 0.5f;
        // The period doubles with the coordinates, so every octave still repeats over the original
        // extent: period 4 in the first octave is 8 in the second, where x runs twice as fast.
        if (period) period *= 2;
    }
    // Dividing by the total weight restores the 0 to 1 range; three octaves, for example, weigh
    // 0.875 together.
    return sum / norm;
}

float valueNoise3(float x, float y, float z, uint32_t seed)
{
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y), z0 = (int)std::floor(z);
    float fx = smooth(x - x0), fy = smooth(y - y0), fz = smooth(z - z0);
    // Indexed z, y, x: the last index is the x neighbour, so the blends below go along x, then y,
    // then z.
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
    // Indexed by channel count, 1 to 4; entry 0 only fills the place.
    static const int formats[] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = formats[image.channels];
    // A row stride of 0 tells libpng that the rows are packed without padding.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr))
        fail("cannot write " + path);
}

// The three arrays grow together, so one index names a vertex's position, normal and texture
// coordinate. writeOBJ depends on this.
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
    // Taken before the positions grow: with 100 vertices already present, the other mesh's index 0
    // becomes 100.
    uint32_t base = (uint32_t)positions.size();
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    texcoords.insert(texcoords.end(), other.texcoords.begin(), other.texcoords.end());
    for (uint32_t i : other.triangles)
        triangles.push_back(base + i);
}

// Replaces the normals with averages over the adjoining triangles. Only triangles that share an
// index are averaged, so vertices duplicated at one position keep a hard edge. The normals array
// must already have an entry for each position.
void smoothNormals(ObjMesh &mesh)
{
    std::vector<ObjMesh::V> acc(mesh.positions.size(), {0, 0, 0});
    for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        const auto &a = mesh.positions[mesh.triangles[i]];
        const auto &b = mesh.positions[mesh.triangles[i + 1]];
        const auto &c = mesh.positions[mesh.triangles[i + 2]];
        float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // larger triangles weigh more. Its direction follows the winding, pointing to the side
        // from which the corners run counter-clockwise.
        ObjMesh::V n = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        for (int k = 0; k < 3; k++) {
            auto &d = acc[mesh.triangles[i + k]];
            d.x += n.x; d.y += n.y; d.z += n.z;
        }
    }
    for (size_t i = 0; i < acc.size(); i++) {
        float l = std::sqrt(acc[i].x * acc[i].x + acc[i].y * acc[i].y + acc[i].z * acc[i].z);
        // A vertex with no triangles, or whose contributions cancel, gets +z instead of a division
        // by zero.
        mesh.normals[i] = l > 0 ? ObjMesh::V{acc[i].x / l, acc[i].y / l, acc[i].z / l} : ObjMesh::V{0, 0, 1};
    }
}

void writeOBJ(const std::string &path, const ObjMesh &mesh, const std::string &comment)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        fail("cannot write " + path);
    // The comment must be a single line, as only its start receives the # mark.
    fprintf(f, "# %s\n# generated by the Vandrel content pipeline\n", comment.c_str());
    for (const auto &p : mesh.positions)
        fprintf(f, "v %.6f %.6f %.6f\n", p.x, p.y, p.z);
    for (const auto &t : mesh.texcoords)
        fprintf(f, "vt %.6f %.6f\n", t.u, t.v);
    for (const auto &n : mesh.normals)
        fprintf(f, "vn %.6f %.6f %.6f\n", n.x, n.y, n.z);
    for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        // OBJ counts from 1, the mesh from 0. The same number serves for position, texture
        // coordinate and normal.
        uint32_t a = mesh.triangles[i] + 1, b = mesh.triangles[i + 1] + 1, c = mesh.triangles[i + 2] + 1;
        fprintf(f, "f %u/%u/%u %u/%u/%u %u/%u/%u\n", a, a, a, b, b, b, c, c, c);
    }
    // Buffered output may reach the disk only on closing, so a full disk can show up here first.
    if (fclose(f) != 0)
        fail("cannot write " + path);
}

// ---- typesetting ----------------------------------------------------------------------





// One FreeType instance for the whole run of a generator, started on first use.
static FT_Library freetype()
{
    static FT_Library library = nullptr;
    // FreeType calls return zero on success, so a true condition here means failure.
    if (!library && FT_Init_FreeType(&library))
        fail("cannot start FreeType");
    return library;
}

// Sets text in a font at a pixel size with extra tracking (pixels between glyphs). Kerning
// comes from the font's kern table where it has one; `pairs` adds manual pair adjustments
// ("AV-12": the pair AV moves 12 pixels closer).
Line setLine(const char *font, const std::string &text, int size, int tracking,
             const std::vector<std::string> &pairs)
{
    FT_Face face;
    if (FT_New_Face(freetype(), font, 0, &face))
        fail(std::string("cannot open font ") + font);
    // A width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, size);

    // The glyph's pixels are copied because FreeType reuses the face's one glyph slot for the next
    // character. Drawing waits for a second pass, as the line's size is known only once every
    // glyph is placed.
    struct Placed { int x, top, w, h; std::vector<uint8_t> bits; };
    std::vector<Placed> glyphs;
    long pen = 0;                      // 26.6 fixed point
    // Starting from 0 keeps the pen origin and the baseline within the bounds, so left and
    // baseline below are never negative.
    int top = 0, bottom = 0, minx = 0, maxx = 0;
    FT_UInt previous = 0;
    for (size_t i = 0; i < text.size(); i++) {
        // Each byte is looked up as a character code of its own, so multi-byte UTF-8 sequences are
        // not joined.
        unsigned char ch = (unsigned char)text[i];
        FT_UInt index = FT_Get_Char_Index(face, ch);
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern);
            pen += kern.x;
        }
        // Adjusting the pen before the second glyph is placed moves that glyph and all that
        // follow. "AV-12" adds -12 * 64 = -768 units.
        if (i > 0)
            for (const std::string &p : pairs)
                if (p.size() > 2 && p[0] == text[i - 1] && p[1] == ch)
                    pen += (long)std::stoi(p.substr(2)) * 64;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
            fail("cannot render a glyph of " + text);
        FT_GlyphSlot g = face->glyph;
        Placed p;
        // The shift drops the fraction for placement only; pen keeps it, so rounding does not
        // build up along the line.
        p.x = (int)(pen >> 6) + g->bitmap_left;
        p.top = g->bitmap_top;
        p.w = (int)g->bitmap.width;
        p.h = (int)g->bitmap.rows;
        p.bits.resize((size_t)p.w * p.h);
        // Rows are stepped by pitch, which may be larger than the width because of padding.
        for (int r = 0; r < p.h; r++)
            for (int c = 0; c < p.w; c++)
                p.bits[(size_t)r * p.w + c] = g->bitmap.buffer[r * g->bitmap.pitch + c];
        // A space has an empty bitmap: it moves the pen but must not stretch the ink bounds.
        if (p.w > 0) {
            top = std::max(top, p.top);
            bottom = std::min(bottom, p.top - p.h);
            minx = std::min(minx, p.x);
            maxx = std::max(maxx, p.x + p.w);
        }
        glyphs.push_back(std::move(p));
        pen += g->advance.x;
        // No tracking after the last glyph, so the advance ends with the glyph itself.
        if (i + 1 < text.size())
            pen += (long)tracking * 64;
        previous = index;
    }
    FT_Done_Face(face);

    Line line;
    line.width = maxx - minx;
    line.height = top - bottom;
    line.baseline = top;
    line.left = -minx;
    line.advance = (int)(pen >> 6);
    line.coverage.assign((size_t)line.width * line.height, 0.0f);
    for (const Placed &p : glyphs)
        for (int r = 0; r < p.h; r++)
            for (int c = 0; c < p.w; c++) {
                // Glyph tops are measured upwards from the baseline, rows downwards: with a line
                // top of 30, a glyph top of 20 starts at row 10.
                int x = p.x - minx + c, y = top - p.top + r;
                float &d = line.coverage[(size_t)y * line.width + x];
                // The maximum, not the sum, keeps overlapping glyphs from exceeding full coverage.
                d = std::max(d, p.bits[(size_t)r * p.w + c] / 255.0f);
            }
    return line;
}

// Stamps a line into a layer with its pen origin at (x, baseline y), scaled by `opacity`.
void stamp(Layer &layer, const Line &l, int x, int y, float opacity)
{
    // Column l.left of the line is its pen origin: with left 3 and x 100, the stamp starts at
    // column 97.
    int ox = x - l.left, oy = y - l.baseline;
    for (int r = 0; r < l.height; r++)
        for (int c = 0; c < l.width; c++) {
            int px = ox + c, py = oy + r;
            if (px < 0 || py < 0 || px >= layer.width || py >= layer.height)
                continue;
            float &d = layer.at(px, py);
            d = std::max(d, l.coverage[(size_t)r * l.width + c] * opacity);
        }
}

// Stamps a line centred on x (by its ink), baseline at y.
void stampCentred(Layer &layer, const Line &l, int cx, int y, float opacity)
{
    // Adding l.left cancels the subtraction in stamp, so the line's first column lands half the
    // ink width left of cx.
    stamp(layer, l, cx - inkWidth(l) / 2 + l.left, y, opacity);
}

// Stamps a line whose ink ends at x (right-aligned), baseline at y.
void stampRight(Layer &layer, const Line &l, int x, int y, float opacity)
{
    stamp(layer, l, x - inkWidth(l) + l.left, y, opacity);
}

// A horizontal hairline from x0 to x1 (fractional ends fade), centred on row y, `thick` pixels.
void hairline(Layer &layer, float x0, float x1, float y, float thick, float opacity)
{
    // The loops run a little wider than the line; the overlap test below discards what is
    // untouched.
    for (int py = (int)(y - thick) - 1; py <= (int)(y + thick) + 1; py++)
        for (int px = (int)x0 - 1; px <= (int)x1 + 1; px++) {
            if (px < 0 || py < 0 || px >= layer.width || py >= layer.height)
                continue;
            // Coverage is the overlap of the pixel's unit square with the line. A start of 10.25
            // gives pixel 10 a share of 0.75. One pixel thick, y = 5.5 fills row 5, while y = 5
            // half fills rows 4 and 5.
            float cx = std::min(px + 1.0f, x1) - std::max((float)px, x0);
            float cy = std::min(py + 1.0f, y + thick / 2) - std::max((float)py, y - thick / 2);
            if (cx <= 0 || cy <= 0)
                continue;
            float &d = layer.at(px, py);
            d = std::max(d, std::min(1.0f, cx) * std::min(1.0f, cy) * opacity);
        }
}

// One box-blur pass of radius r along rows (dx = 1) or columns; the layer is zero outside.
static void boxPass(Layer &layer, int r, bool rows)
{
    // A running sum makes the cost independent of the radius. Each row or column is copied to src
    // first, since the result goes back into the same layer.
    int n = rows ? layer.width : layer.height, lines = rows ? layer.height : layer.width;
    std::vector<float> src(n), out(n);
    for (int l = 0; l < lines; l++) {
        for (int i = 0; i < n; i++)
            src[i] = rows ? layer.at(i, l) : layer.at(l, i);
        // Double precision limits the drift from repeated adding and subtracting.
        double sum = 0;
        for (int i = -r; i <= r; i++)
            if (i >= 0 && i < n)
                sum += src[i];
        for (int i = 0; i < n; i++) {
            // Dividing by the full width even at the borders is what makes the outside count as
            // zero, so coverage fades there.
            out[i] = (float)(sum / (2 * r + 1));
            // Slides the window from i to i + 1: with r = 2 and i = 0 it adds sample 3 and would
            // drop sample -2, which lies outside.
            int add = i + r + 1, sub = i - r;
            if (add < n) sum += src[add];
            if (sub >= 0) sum -= src[sub];
        }
        for (int i = 0; i < n; i++)
            (rows ? layer.at(i, l) : layer.at(l, i)) = out[i];
    }
}

// Approximately Gaussian blur (three box passes each way) of deviation sigma, shifted by (dx, dy).
Layer blurred(const Layer &in, float sigma, int dx, int dy)
{
    const int W = in.width, H = in.height;
    Layer out(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int sx = x - dx, sy = y - dy;
            // The shift comes before the blur, so whatever moves off the layer adds nothing to the
            // blurred edge.
            if (sx >= 0 && sy >= 0 && sx < W && sy < H)
                out.at(x, y) = in.v[(size_t)sy * W + sx];
        }
    // Three boxes of width w give variance 3 (w^2 - 1) / 12 = sigma^2.
    int r = std::max(1, (int)std::lround((std::sqrt(4.0f * sigma * sigma + 1.0f) - 1.0f) / 2.0f));
    // Sigma 4 gives 3.53, rounded to radius 4, a box of nine pixels. The minimum radius of 1 means
    // that even sigma 0 softens slightly.
    for (int k = 0; k < 3; k++) {
        boxPass(out, r, true);
        boxPass(out, r, false);
    }
    return out;
}

// Lays a darkening shadow under everything that follows: only the opacity grows.
void shadow(Canvas &c, const Layer &l, float strength)
{
    // The layer is indexed like the canvas, so both must have the same size.
    for (size_t i = 0; i < c.a.size(); i++) {
        // Clamped so that a strength above 1 hardens the shadow without turning the colours
        // negative.
        float s = std::min(1.0f, l.v[i] * strength);
        c.r[i] *= 1 - s; c.g[i] *= 1 - s; c.b[i] *= 1 - s;
        // Opacities combine as layers: 0.5 over 0.5 gives 0.75.
        c.a[i] = s + c.a[i] * (1 - s);
    }
}

// Adds light (a glow) without covering what is below.
void glow(Canvas &c, const Layer &l, Colour col, float strength)
{
    for (size_t i = 0; i < c.a.size(); i++) {
        float s = l.v[i] * strength;
        // Not clamped: channels may pass 1 here and are cut only in writeCanvas. The opacity stays
        // as it was.
        c.r[i] += col.r * s; c.g[i] += col.g * s; c.b[i] += col.b * s;
    }
}

// Paints the layer over the canvas with a colour that may vary down the picture
// (top colour at row y0, bottom colour at row y1).
void paint(Canvas &c, const Layer &l, Colour top, Colour bottom, int y0, int y1)
{
    const int W = c.width, H = c.height;
    for (int y = 0; y < H; y++) {
        // Rows outside y0 to y1 take the nearer end colour. When y1 is not below y0 on the
        // picture, t stays 0 and the top colour fills everything, which also avoids dividing by
        // zero.
        float t = y1 > y0 ? std::min(1.0f, std::max(0.0f, (float)(y - y0) / (y1 - y0))) : 0.0f;
        Colour col = {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t};
        for (int x = 0; x < W; x++) {
            size_t i = (size_t)y * W + x;
            float s = l.v[i];
            if (s <= 0)
                continue;
            // The canvas colour is already multiplied by its opacity, so the old value is only
            // scaled by what the layer lets through.
            c.r[i] = col.r * s + c.r[i] * (1 - s);
            c.g[i] = col.g * s + c.g[i] * (1 - s);
            c.b[i] = col.b * s + c.b[i] * (1 - s);
            c.a[i] = s + c.a[i] * (1 - s);
        }
    }
}

// Equal rows select the flat-colour case of the overload above.
void paint(Canvas &c, const Layer &l, Colour col) { paint(c, l, col, col, 0, 0); }

// Transmittance writes a fourth channel holding how much background shows through; otherwise the
// opacity is dropped. Colours are written as accumulated, not divided by the opacity.
void writeCanvas(const std::string &path, const Canvas &c, CanvasAlpha alpha)
{
    bool withAlpha = alpha == CanvasAlpha::Transmittance;
    Image img(c.width, c.height, withAlpha ? 4 : 3);
    // Clamping comes before the conversion, as glow can push values past 1; 0.5 becomes 128.
    auto q = [](float v) { return (uint8_t)std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f); };
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
            size_t i = (size_t)y * c.width + x;
            uint8_t *p = img.at(x, y);
            p[0] = q(c.r[i]); p[1] = q(c.g[i]); p[2] = q(c.b[i]);
            // Inverted: opacity 1 is stored as 0, opacity 0 as 255.
            if (withAlpha)
                p[3] = q(1.0f - c.a[i]);
        }
    writePNG(path, img);
}
