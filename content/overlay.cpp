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

#include <algorithm>      // std::max, std::min
#include <cmath>          // std::exp, std::sqrt, std::lround
#include <string>         // file names and texts
#include <vector>         // layers

static const int W = 1920, H = 1080;

// Writes RGB = premultiplied colour, A = transmittance (1 - opacity).
static void save(const Canvas &c, const std::string &path)
{
    writeCanvas(path, c, CanvasAlpha::Transmittance);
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
    Layer text(W, H);
    Line name = setLine(FONT_DISPLAY, "BRELLIX", 132, 44);
    Line presents = setLine(FONT_DISPLAY_BOOK, "presents", 40, 12);
    int baseline = 560;
    stampCentred(text, name, W / 2, baseline);
    stampCentred(text, presents, W / 2, baseline + 84);
    float half = inkWidth(presents) / 2.0f + 26, len = 150;
    hairline(text, W / 2 - half - len, W / 2 - half, baseline + 70, 1.6f, 0.8f);
    hairline(text, W / 2 + half, W / 2 + half + len, baseline + 70, 1.6f, 0.8f);
    Canvas c(W, H);
    finish(c, text, AMBER, 0.22f);
    paint(c, text, WARM);
    save(c, "data/texture/brellix.png");
}

// The title, large, in a cool silver gradient with a thin rule beneath.
static void makeTitle()
{
    Layer text(W, H);
    Line title = setLine(FONT_DISPLAY, "VANDREL", 236, 58, {"VA-18", "AN-4"});
    int baseline = 600;
    stampCentred(text, title, W / 2, baseline);
    float half = inkWidth(title) / 2.0f;
    hairline(text, W / 2 - half * 0.55f, W / 2 + half * 0.55f, baseline + 46, 2.0f, 0.75f);
    Canvas c(W, H);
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
    Layer roles(W, H), names(W, H);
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
    Layer all(W, H);
    for (size_t i = 0; i < all.v.size(); i++)
        all.v[i] = std::max(roles.v[i], names.v[i]);
    Canvas c(W, H);
    finish(c, all, AMBER, 0.16f);
    paint(c, roles, MUTED);
    paint(c, names, WARM);
    save(c, "data/texture/korrindax.png");
}

// "released at" over "VELGARD" and the year, the year in the lighter weight and warmer colour.
static void makeEvent()
{
    Layer small(W, H), name(W, H), year(W, H);
    Line at = setLine(FONT_DISPLAY_BOOK, "released at", 40, 10);
    Line velgard = setLine(FONT_DISPLAY, "VELGARD", 144, 30, {"LG-4"});
    Line y2013 = setLine(FONT_DISPLAY_BOOK, "2013", 144, 14);
    int gap = 52, total = inkWidth(velgard) + gap + inkWidth(y2013);
    int x0 = W / 2 - total / 2, baseline = 600;
    stamp(name, velgard, x0 + velgard.left, baseline);
    stamp(year, y2013, x0 + inkWidth(velgard) + gap + y2013.left, baseline);
    stamp(small, at, x0 + at.left + 4, baseline - velgard.baseline - 34);
    Layer all(W, H);
    for (size_t i = 0; i < all.v.size(); i++)
        all.v[i] = std::max(small.v[i], std::max(name.v[i], year.v[i]));
    Canvas c(W, H);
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
    Layer text(W, H);
    Line sig = setLine(FONT_DISPLAY_BOOK, "brellix \xb7 vandrel \xb7 2013", 24, 5);
    stampRight(text, sig, W - 64, H - 52, 0.5f);
    Canvas c(W, H);
    shadow(c, blurred(text, 3.0f, 0, 1), 0.5f);
    paint(c, text, MUTED);
    save(c, "data/texture/zero.png");
}

int main()
{
    makeGroup();
    makeTitle();
    makeCredits();
    makeEvent();
    makeSignature();
    return 0;
}
