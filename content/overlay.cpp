// overlay.cpp - generator of the overlay logos that the post-process pass lays over the picture:
// the maker group, the title, the credits, the release event, and the GLUT build's quiet
// signature. Real typography (FreeType, URW Gothic from fonts-urw-base35), 1920x1080 RGBA.
//
// Pixel convention (the post-process shader relies on it): RGB holds the logo's colour already
// multiplied by its opacity, alpha holds how much of the scene shows through. Composed as
// scene * alpha + rgb, an empty pixel (0, 0, 0, 1) leaves the scene untouched, and so does
// GL's texture 0, which samples as (0, 0, 0, 1). Glows add light without covering (rgb only),
// shadows darken without adding (alpha only).
#include "common.h"

#include <ft2build.h>     // FreeType: glyph outlines rendered to coverage
#include FT_FREETYPE_H
#include <algorithm>      // std::max, std::min
#include <cmath>          // std::exp, std::sqrt, std::lround
#include <string>         // file names and texts
#include <vector>         // layers

static const int W = 1920, H = 1080;

struct Colour { float r, g, b; };

// One line of text set into a coverage mask, with its baseline and pen advance.
struct Line {
    int width = 0, height = 0;
    int baseline = 0;      // row of the baseline inside the mask
    int left = 0;          // column of the pen origin inside the mask
    int advance = 0;       // pen advance of the whole line, tracking included except after the last glyph
    std::vector<float> coverage;
};

// A full-picture float layer: coverage 0..1 per pixel.
struct Layer {
    std::vector<float> v = std::vector<float>((size_t)W * H, 0.0f);
    float &at(int x, int y) { return v[(size_t)y * W + x]; }
};

// The picture being built: premultiplied colour and opacity.
struct Canvas {
    std::vector<float> r, g, b, a;
    Canvas() : r((size_t)W * H, 0), g((size_t)W * H, 0), b((size_t)W * H, 0), a((size_t)W * H, 0) {}
};

static FT_Library library;

// Sets text in a font at a pixel size with extra tracking (pixels between glyphs). Kerning
// comes from the font's kern table where it has one; `pairs` adds manual pair adjustments
// ("AV-12": the pair AV moves 12 pixels closer).
static Line setLine(const char *font, const std::string &text, int size, int tracking,
                    const std::vector<std::string> &pairs = {})
{
    FT_Face face;
    if (FT_New_Face(library, font, 0, &face))
        fail(std::string("cannot open font ") + font);
    FT_Set_Pixel_Sizes(face, 0, size);

    struct Placed { int x, top, w, h; std::vector<uint8_t> bits; };
    std::vector<Placed> glyphs;
    long pen = 0;                      // 26.6 fixed point
    int top = 0, bottom = 0, minx = 0, maxx = 0;
    FT_UInt previous = 0;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char ch = (unsigned char)text[i];
        FT_UInt index = FT_Get_Char_Index(face, ch);
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern);
            pen += kern.x;
        }
        if (i > 0)
            for (const std::string &p : pairs)
                if (p.size() > 2 && p[0] == text[i - 1] && p[1] == ch)
                    pen += (long)std::stoi(p.substr(2)) * 64;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
            fail("cannot render a glyph of " + text);
        FT_GlyphSlot g = face->glyph;
        Placed p;
        p.x = (int)(pen >> 6) + g->bitmap_left;
        p.top = g->bitmap_top;
        p.w = (int)g->bitmap.width;
        p.h = (int)g->bitmap.rows;
        p.bits.resize((size_t)p.w * p.h);
        for (int r = 0; r < p.h; r++)
            for (int c = 0; c < p.w; c++)
                p.bits[(size_t)r * p.w + c] = g->bitmap.buffer[r * g->bitmap.pitch + c];
        if (p.w > 0) {
            top = std::max(top, p.top);
            bottom = std::min(bottom, p.top - p.h);
            minx = std::min(minx, p.x);
            maxx = std::max(maxx, p.x + p.w);
        }
        glyphs.push_back(std::move(p));
        pen += g->advance.x;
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
                int x = p.x - minx + c, y = top - p.top + r;
                float &d = line.coverage[(size_t)y * line.width + x];
                d = std::max(d, p.bits[(size_t)r * p.w + c] / 255.0f);
            }
    return line;
}

// Width of the line as the eye sees it (ink extent).
static int inkWidth(const Line &l) { return l.width; }

// Stamps a line into a layer with its pen origin at (x, baseline y), scaled by `opacity`.
static void stamp(Layer &layer, const Line &l, int x, int y, float opacity = 1.0f)
{
    int ox = x - l.left, oy = y - l.baseline;
    for (int r = 0; r < l.height; r++)
        for (int c = 0; c < l.width; c++) {
            int px = ox + c, py = oy + r;
            if (px < 0 || py < 0 || px >= W || py >= H)
                continue;
            float &d = layer.at(px, py);
            d = std::max(d, l.coverage[(size_t)r * l.width + c] * opacity);
        }
}

// Stamps a line centred on x (by its ink), baseline at y.
static void stampCentred(Layer &layer, const Line &l, int cx, int y, float opacity = 1.0f)
{
    stamp(layer, l, cx - inkWidth(l) / 2 + l.left, y, opacity);
}

// Stamps a line whose ink ends at x (right-aligned), baseline at y.
static void stampRight(Layer &layer, const Line &l, int x, int y, float opacity = 1.0f)
{
    stamp(layer, l, x - inkWidth(l) + l.left, y, opacity);
}

// A horizontal hairline from x0 to x1 (fractional ends fade), centred on row y, `thick` pixels.
static void hairline(Layer &layer, float x0, float x1, float y, float thick, float opacity)
{
    for (int py = (int)(y - thick) - 1; py <= (int)(y + thick) + 1; py++)
        for (int px = (int)x0 - 1; px <= (int)x1 + 1; px++) {
            if (px < 0 || py < 0 || px >= W || py >= H)
                continue;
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
    int n = rows ? W : H, lines = rows ? H : W;
    std::vector<float> src(n), out(n);
    for (int l = 0; l < lines; l++) {
        for (int i = 0; i < n; i++)
            src[i] = rows ? layer.at(i, l) : layer.at(l, i);
        double sum = 0;
        for (int i = -r; i <= r; i++)
            if (i >= 0 && i < n)
                sum += src[i];
        for (int i = 0; i < n; i++) {
            out[i] = (float)(sum / (2 * r + 1));
            int add = i + r + 1, sub = i - r;
            if (add < n) sum += src[add];
            if (sub >= 0) sum -= src[sub];
        }
        for (int i = 0; i < n; i++)
            (rows ? layer.at(i, l) : layer.at(l, i)) = out[i];
    }
}

// Approximately Gaussian blur (three box passes each way) of deviation sigma, shifted by (dx, dy).
static Layer blurred(const Layer &in, float sigma, int dx = 0, int dy = 0)
{
    Layer out;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sy >= 0 && sx < W && sy < H)
                out.at(x, y) = in.v[(size_t)sy * W + sx];
        }
    // Three boxes of width w give variance 3 (w^2 - 1) / 12 = sigma^2.
    int r = std::max(1, (int)std::lround((std::sqrt(4.0f * sigma * sigma + 1.0f) - 1.0f) / 2.0f));
    for (int k = 0; k < 3; k++) {
        boxPass(out, r, true);
        boxPass(out, r, false);
    }
    return out;
}

// Lays a darkening shadow under everything that follows: only the opacity grows.
static void shadow(Canvas &c, const Layer &l, float strength)
{
    for (size_t i = 0; i < c.a.size(); i++) {
        float s = std::min(1.0f, l.v[i] * strength);
        c.r[i] *= 1 - s; c.g[i] *= 1 - s; c.b[i] *= 1 - s;
        c.a[i] = s + c.a[i] * (1 - s);
    }
}

// Adds light (a glow) without covering the scene.
static void glow(Canvas &c, const Layer &l, Colour col, float strength)
{
    for (size_t i = 0; i < c.a.size(); i++) {
        float s = l.v[i] * strength;
        c.r[i] += col.r * s; c.g[i] += col.g * s; c.b[i] += col.b * s;
    }
}

// Paints the layer over the canvas with a colour that may vary down the picture
// (top colour at row y0, bottom colour at row y1).
static void paint(Canvas &c, const Layer &l, Colour top, Colour bottom, int y0, int y1)
{
    for (int y = 0; y < H; y++) {
        float t = y1 > y0 ? std::min(1.0f, std::max(0.0f, (float)(y - y0) / (y1 - y0))) : 0.0f;
        Colour col = {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t};
        for (int x = 0; x < W; x++) {
            size_t i = (size_t)y * W + x;
            float s = l.v[i];
            if (s <= 0)
                continue;
            c.r[i] = col.r * s + c.r[i] * (1 - s);
            c.g[i] = col.g * s + c.g[i] * (1 - s);
            c.b[i] = col.b * s + c.b[i] * (1 - s);
            c.a[i] = s + c.a[i] * (1 - s);
        }
    }
}

static void paint(Canvas &c, const Layer &l, Colour col) { paint(c, l, col, col, 0, 0); }

// Writes RGB = premultiplied colour, A = transmittance (1 - opacity).
static void save(const Canvas &c, const std::string &path)
{
    Image img(W, H, 4);
    auto q = [](float v) { return (uint8_t)std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f); };
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            size_t i = (size_t)y * W + x;
            uint8_t *p = img.at(x, y);
            p[0] = q(c.r[i]); p[1] = q(c.g[i]); p[2] = q(c.b[i]);
            p[3] = q(1.0f - c.a[i]);
        }
    writePNG(path, img);
}

// The usual finish of a logo: soft shadow for legibility over any scene, a faint coloured
// glow, then the letters.
static void finish(Canvas &c, const Layer &text, Colour glowColour, float glowStrength)
{
    shadow(c, blurred(text, 9.0f, 0, 4), 0.75f);
    glow(c, blurred(text, 26.0f), glowColour, glowStrength);
}

static const Colour WARM = {0.97f, 0.94f, 0.87f};
static const Colour MUTED = {0.72f, 0.76f, 0.84f};
static const Colour AMBER = {1.0f, 0.62f, 0.28f};
static const Colour COOL = {0.45f, 0.65f, 1.0f};

// "BRELLIX" with "presents" beneath, between two hairlines.
static void makeGroup()
{
    Layer text;
    Line name = setLine(FONT_DISPLAY, "BRELLIX", 132, 44);
    Line presents = setLine(FONT_DISPLAY_BOOK, "presents", 40, 12);
    int baseline = 560;
    stampCentred(text, name, W / 2, baseline);
    stampCentred(text, presents, W / 2, baseline + 84);
    float half = inkWidth(presents) / 2.0f + 26, len = 150;
    hairline(text, W / 2 - half - len, W / 2 - half, baseline + 70, 1.6f, 0.8f);
    hairline(text, W / 2 + half, W / 2 + half + len, baseline + 70, 1.6f, 0.8f);
    Canvas c;
    finish(c, text, AMBER, 0.22f);
    paint(c, text, WARM);
    save(c, "data/texture/brellix.png");
}

// The title, large, in a cool silver gradient with a thin rule beneath.
static void makeTitle()
{
    Layer text;
    Line title = setLine(FONT_DISPLAY, "VANDREL", 236, 58, {"VA-18", "AN-4"});
    int baseline = 600;
    stampCentred(text, title, W / 2, baseline);
    float half = inkWidth(title) / 2.0f;
    hairline(text, W / 2 - half * 0.55f, W / 2 + half * 0.55f, baseline + 46, 2.0f, 0.75f);
    Canvas c;
    finish(c, text, COOL, 0.30f);
    paint(c, text, {0.93f, 0.96f, 1.0f}, {0.66f, 0.76f, 0.93f}, baseline - title.baseline, baseline);
    save(c, "data/texture/vandrel.png");
}

// The crew: roles right-aligned in a quiet small weight, handles left-aligned in the display face.
static void makeCredits()
{
    struct Row { const char *role, *name; };
    const Row rows[] = {
        {"code", "Korrindax"},
        {"", "Vexel"},
        {"music", "Saphyre"},
        {"graphics", "Nemrith"},
        {"", "Tallow"},
    };
    Layer roles, names;
    int axis = 860, y = 388, step = 78;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        const Row &r = rows[i];
        if (r.role[0]) {
            if (i > 0)
                y += 22;                            // a breath between groups
            stampRight(roles, setLine(FONT_DISPLAY_BOOK, r.role, 38, 6), axis - 28, y);
        }
        stamp(names, setLine(FONT_DISPLAY, r.name, 64, 6), axis + 28, y);
        y += step;
    }
    Layer all;
    for (size_t i = 0; i < all.v.size(); i++)
        all.v[i] = std::max(roles.v[i], names.v[i]);
    Canvas c;
    finish(c, all, AMBER, 0.16f);
    paint(c, roles, MUTED);
    paint(c, names, WARM);
    save(c, "data/texture/korrindax.png");
}

// "released at" over "VELGARD" and the year, the year in the lighter weight and warmer colour.
static void makeEvent()
{
    Layer small, name, year;
    Line at = setLine(FONT_DISPLAY_BOOK, "released at", 40, 10);
    Line velgard = setLine(FONT_DISPLAY, "VELGARD", 144, 30, {"LG-4"});
    Line y2013 = setLine(FONT_DISPLAY_BOOK, "2013", 144, 14);
    int gap = 52, total = inkWidth(velgard) + gap + inkWidth(y2013);
    int x0 = W / 2 - total / 2, baseline = 600;
    stamp(name, velgard, x0 + velgard.left, baseline);
    stamp(year, y2013, x0 + inkWidth(velgard) + gap + y2013.left, baseline);
    stamp(small, at, x0 + at.left + 4, baseline - velgard.baseline - 34);
    Layer all;
    for (size_t i = 0; i < all.v.size(); i++)
        all.v[i] = std::max(small.v[i], std::max(name.v[i], year.v[i]));
    Canvas c;
    finish(c, all, AMBER, 0.22f);
    paint(c, small, MUTED);
    paint(c, name, WARM);
    paint(c, year, {1.0f, 0.74f, 0.42f});
    save(c, "data/texture/velgard_2013.png");
}

// The GLUT build shows this whenever no other logo is scheduled, for most of the demo: a small,
// faint signature in the lower right corner and nothing else.
static void makeSignature()
{
    Layer text;
    Line sig = setLine(FONT_DISPLAY_BOOK, "brellix \xb7 vandrel \xb7 2013", 24, 5);
    stampRight(text, sig, W - 64, H - 52, 0.5f);
    Canvas c;
    shadow(c, blurred(text, 3.0f, 0, 1), 0.5f);
    paint(c, text, MUTED);
    save(c, "data/texture/zero.png");
}

int main()
{
    if (FT_Init_FreeType(&library))
        fail("cannot start FreeType");
    makeGroup();
    makeTitle();
    makeCredits();
    makeEvent();
    makeSignature();
    FT_Done_FreeType(library);
    return 0;
}
