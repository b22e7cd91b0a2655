// greet_logos.cpp - generator of the eight greeting logos that the tunnel's screens show,
// one greeted group each, 1024 x 576 opaque RGB, set with FreeType in URW faces:
//   ostrel    a chancery script in gold on deep plum, with a swash rule
//   vintaro   a heavy book serif in widely tracked capitals between double rules, cream on teal
//   kelmspar  a condensed grotesque stacked in two tight lines, white and signal red
//   drubbin   a typewriter slab as a terminal prompt, phosphor green on scanlines
//   tamsk     a bold grotesque in outline only, neon cyan with its glow
//   plonder   a geometric sans in a sunset gradient over a horizon
//   wextide   a bookman italic over three waves, sea blues
//   zorbel    an emblem: a ringed medallion with its initial, the name tracked beneath
// Every screen is read through a half turn and a camera whose up is -z; the mesh maps the
// picture so that the image's top row is the screen's top, as in any PNG.
#include "common.h"

#include <algorithm>    // std::max, std::min
#include <cmath>        // sin, cos, sqrt, lround
#include <string>       // file names and texts

static const int W = 1024, H = 576;

// A canvas filled with an opaque vertical gradient from `top` to `bottom`.
static Canvas backdrop(Colour top, Colour bottom)
{
    Canvas c(W, H);
    for (int y = 0; y < H; y++) {
        float t = (float)y / (H - 1);
        for (int x = 0; x < W; x++) {
            size_t i = (size_t)y * W + x;
            c.r[i] = top.r + (bottom.r - top.r) * t;
            c.g[i] = top.g + (bottom.g - top.g) * t;
            c.b[i] = top.b + (bottom.b - top.b) * t;
            c.a[i] = 1;
        }
    }
    return c;
}

// Darkens the corners a little, as a lit screen falls off at its edges.
static void vignette(Canvas &c, float strength)
{
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            float dx = (x - W / 2.0f) / (W / 2.0f), dy = (y - H / 2.0f) / (H / 2.0f);
            float k = 1 - strength * std::min(1.0f, (dx * dx + dy * dy) * 0.5f);
            size_t i = (size_t)y * W + x;
            c.r[i] *= k; c.g[i] *= k; c.b[i] *= k;
        }
}

// The ring of width `width` just outside the shape of a layer: its outline.
static Layer outline(const Layer &shape, int width)
{
    Layer out(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            float grown = 0;
            for (int j = -width; j <= width; j++)
                for (int i = -width; i <= width; i++) {
                    int sx = x + i, sy = y + j;
                    if (sx < 0 || sy < 0 || sx >= W || sy >= H || i * i + j * j > width * width)
                        continue;
                    grown = std::max(grown, shape.v[(size_t)sy * W + sx]);
                }
            out.at(x, y) = std::max(0.0f, grown - shape.v[(size_t)y * W + x]);
        }
    return out;
}

// An antialiased ring of radius r and thickness `thick` around (cx, cy), or a disc (thick 0).
static void ring(Layer &layer, float cx, float cy, float r, float thick, float opacity = 1)
{
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            float d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy));
            float cover = thick > 0 ? std::min(1.0f, std::max(0.0f, thick / 2 + 0.5f - std::fabs(d - r)))
                                    : std::min(1.0f, std::max(0.0f, r + 0.5f - d));
            float &v = layer.at(x, y);
            v = std::max(v, cover * opacity);
        }
}

// A wavy line: y = y0 + amp sin(2 pi x / period + phase), `thick` pixels.
static void wave(Layer &layer, float y0, float amp, float period, float phase, float thick, float x0, float x1)
{
    for (int x = std::max(0, (int)x0); x < std::min(W, (int)x1); x++) {
        float yc = y0 + amp * std::sin(2 * (float)M_PI * x / period + phase);
        float fade = std::min(1.0f, std::min(x - x0, x1 - x) / 60.0f);
        for (int y = (int)(yc - thick) - 1; y <= (int)(yc + thick) + 1; y++) {
            if (y < 0 || y >= H)
                continue;
            float cover = std::min(1.0f, std::max(0.0f, thick / 2 + 0.5f - std::fabs(y + 0.5f - yc)));
            float &v = layer.at(x, y);
            v = std::max(v, cover * fade);
        }
    }
}

// The union of two layers.
static Layer both(const Layer &a, const Layer &b)
{
    Layer out(W, H);
    for (size_t i = 0; i < out.v.size(); i++)
        out.v[i] = std::max(a.v[i], b.v[i]);
    return out;
}

// The finish every screen shares: a small caption in the upper left corner saying who is
// greeted, corners darkened a little, written as data/texture/NAME.png.
static void finishLogo(Canvas &c, Colour captionColour, float darkCorners, const char *name)
{
    Layer text(W, H);
    stamp(text, setLine(FONT_DISPLAY_BOOK, "greetings to", 26, 4), 44, 58, 0.85f);
    paint(c, text, captionColour);
    vignette(c, darkCorners);
    writeCanvas(std::string("data/texture/") + name + ".png", c, CanvasAlpha::None);
}

static void makeOstrel()
{
    Canvas c = backdrop({0.20f, 0.06f, 0.20f}, {0.07f, 0.02f, 0.09f});
    Layer name(W, H), swash(W, H);
    Line l = setLine(FONT_SCRIPT, "Ostrel", 300, 2);
    stampCentred(name, l, W / 2, 362);
    wave(swash, 410, 7, 520, 1.2f, 3.0f, W / 2 - 260, W / 2 + 300);
    Layer all = both(name, swash);
    shadow(c, blurred(all, 7, 4, 6), 0.8f);
    glow(c, blurred(all, 22), {1.0f, 0.55f, 0.2f}, 0.35f);
    paint(c, all, {1.0f, 0.88f, 0.52f}, {0.86f, 0.56f, 0.20f}, 200, 420);
    finishLogo(c, {0.85f, 0.70f, 0.80f}, 0.35f, "ostrel");
}

static void makeVintaro()
{
    Canvas c = backdrop({0.04f, 0.20f, 0.22f}, {0.02f, 0.10f, 0.12f});
    Layer name(W, H), rules(W, H), sub(W, H);
    Line l = setLine(FONT_SCHOOLBOOK, "VINTARO", 132, 30);
    stampCentred(name, l, W / 2, 340);
    float half = inkWidth(l) / 2.0f;
    for (float y : {190.0f, 198.0f, 382.0f, 390.0f})
        hairline(rules, W / 2 - half, W / 2 + half, y, y == 190 || y == 390 ? 3.0f : 1.4f, 1);
    stampCentred(sub, setLine(FONT_SCHOOLBOOK, "est. MCMXCIV", 34, 8), W / 2, 446);
    Layer all = both(both(name, rules), sub);
    shadow(c, blurred(all, 5, 3, 5), 0.7f);
    paint(c, rules, {0.80f, 0.66f, 0.40f});
    paint(c, name, {0.98f, 0.94f, 0.84f});
    paint(c, sub, {0.80f, 0.66f, 0.40f});
    finishLogo(c, {0.62f, 0.78f, 0.76f}, 0.3f, "vintaro");
}

static void makeKelmspar()
{
    Canvas c = backdrop({0.10f, 0.10f, 0.11f}, {0.05f, 0.05f, 0.06f});
    // A red block behind the second line.
    Layer block(W, H), top(W, H), bottom(W, H);
    Line a = setLine(FONT_NARROW, "KELM", 230, -4), b = setLine(FONT_NARROW, "SPAR", 230, -4);
    int x0 = W / 2 - std::max(inkWidth(a), inkWidth(b)) / 2;
    for (int y = 300; y < 486; y++)
        for (int x = x0 - 30; x < x0 + std::max(inkWidth(a), inkWidth(b)) + 30; x++)
            block.at(x, y) = 1;
    stamp(top, a, x0 + a.left, 290);
    stamp(bottom, b, x0 + b.left, 472);
    shadow(c, blurred(top, 6, 0, 6), 0.6f);
    paint(c, block, {0.86f, 0.10f, 0.12f}, {0.62f, 0.04f, 0.08f}, 300, 486);
    paint(c, top, {0.97f, 0.97f, 0.95f});
    paint(c, bottom, {0.10f, 0.10f, 0.11f});
    finishLogo(c, {0.75f, 0.75f, 0.78f}, 0.25f, "kelmspar");
}

static void makeDrubbin()
{
    Canvas c = backdrop({0.02f, 0.07f, 0.04f}, {0.01f, 0.04f, 0.02f});
    Layer scan(W, H), text(W, H), small(W, H);
    for (int y = 0; y < H; y += 4)
        for (int x = 0; x < W; x++)
            scan.at(x, y) = 1;
    paint(c, scan, {0.0f, 0.0f, 0.0f});
    Line prompt = setLine(FONT_MONO, "> drubbin_", 132, 0);
    stamp(text, prompt, W / 2 - inkWidth(prompt) / 2 + prompt.left, 330);
    stamp(small, setLine(FONT_MONO, "$ ping -c 1 drubbin", 34, 0), 120, 200, 0.8f);
    stamp(small, setLine(FONT_MONO, "64 bytes: icmp_seq=1 ttl=64 time=0.1 ms", 28, 0), 120, 420, 0.7f);
    Layer all = both(text, small);
    glow(c, blurred(all, 14), {0.2f, 1.0f, 0.4f}, 0.45f);
    paint(c, all, {0.55f, 1.0f, 0.62f});
    finishLogo(c, {0.35f, 0.70f, 0.42f}, 0.45f, "drubbin");
}

static void makeTamsk()
{
    Canvas c = backdrop({0.02f, 0.03f, 0.08f}, {0.01f, 0.01f, 0.04f});
    Layer shape(W, H);
    Line l = setLine(FONT_GROTESQUE, "TAMSK", 224, 10);
    stampCentred(shape, l, W / 2, 370);
    Layer edge = outline(shape, 5);
    glow(c, blurred(edge, 18), {0.1f, 0.8f, 1.0f}, 0.9f);
    glow(c, blurred(edge, 5), {0.3f, 0.9f, 1.0f}, 0.6f);
    paint(c, edge, {0.85f, 1.0f, 1.0f});
    finishLogo(c, {0.45f, 0.65f, 0.80f}, 0.35f, "tamsk");
}

static void makePlonder()
{
    Canvas c = backdrop({0.10f, 0.03f, 0.16f}, {0.30f, 0.06f, 0.22f});
    Layer sun(W, H), name(W, H);
    ring(sun, W / 2.0f, 470, 170, 0);
    // The horizon cuts the sun into stripes.
    for (int y = 380; y < H; y++)
        for (int x = 0; x < W; x++)
            if ((y - 380) % 22 > 22 - 3 - (y - 380) / 12)
                sun.at(x, y) = 0;
    for (int y = 470; y < H; y++)
        for (int x = 0; x < W; x++)
            sun.at(x, y) = 0;
    paint(c, sun, {1.0f, 0.80f, 0.30f}, {0.95f, 0.25f, 0.45f}, 300, 470);
    Line l = setLine(FONT_DISPLAY, "plonder", 210, 4);
    stampCentred(name, l, W / 2, 330);
    shadow(c, blurred(name, 8, 0, 8), 0.8f);
    paint(c, name, {1.0f, 0.95f, 0.55f}, {1.0f, 0.35f, 0.55f}, 180, 330);
    Layer horizon(W, H);
    hairline(horizon, 0, W, 470, 3, 1);
    paint(c, horizon, {1.0f, 0.55f, 0.75f});
    finishLogo(c, {0.95f, 0.70f, 0.85f}, 0.3f, "plonder");
}

static void makeWextide()
{
    Canvas c = backdrop({0.02f, 0.10f, 0.22f}, {0.01f, 0.22f, 0.32f});
    Layer waves(W, H), name(W, H);
    for (int k = 0; k < 3; k++)
        wave(waves, 400 + 36 * k, 12 - 2 * k, 260 + 40 * k, 1.5f * k, 4.0f - k, 80, W - 80);
    paint(c, waves, {0.45f, 0.85f, 0.95f}, {0.15f, 0.50f, 0.75f}, 390, 480);
    Line l = setLine(FONT_BOOKMAN_ITALIC, "Wextide", 170, 0);
    stampCentred(name, l, W / 2, 320);
    shadow(c, blurred(name, 7, 4, 6), 0.75f);
    paint(c, name, {0.96f, 0.99f, 1.0f}, {0.70f, 0.92f, 1.0f}, 190, 330);
    finishLogo(c, {0.60f, 0.80f, 0.90f}, 0.3f, "wextide");
}

static void makeZorbel()
{
    Canvas c = backdrop({0.12f, 0.11f, 0.10f}, {0.05f, 0.045f, 0.04f});
    Layer medal(W, H), rings(W, H), letter(W, H), name(W, H);
    float cx = W / 2.0f, cy = 232;
    ring(medal, cx, cy, 140, 0);
    ring(rings, cx, cy, 128, 5);
    ring(rings, cx, cy, 140, 2.5f);
    // Twelve studs round the ring.
    for (int k = 0; k < 12; k++) {
        float a = k * (float)M_PI / 6;
        ring(rings, cx + 160 * std::cos(a), cy + 160 * std::sin(a), 5, 0);
    }
    shadow(c, blurred(medal, 10, 0, 8), 0.7f);
    paint(c, medal, {0.86f, 0.62f, 0.24f}, {0.50f, 0.30f, 0.10f}, (int)cy - 140, (int)cy + 140);
    Line z = setLine(FONT_PALATINO, "Z", 210, 0);
    stampCentred(letter, z, (int)cx, (int)cy + 74);
    shadow(c, blurred(letter, 4, 3, 4), 0.7f);
    paint(c, letter, {0.16f, 0.10f, 0.05f});
    paint(c, rings, {1.0f, 0.90f, 0.62f});
    Line l = setLine(FONT_PALATINO, "ZORBEL", 76, 34);
    stampCentred(name, l, W / 2, 500);
    paint(c, name, {0.98f, 0.88f, 0.62f});
    finishLogo(c, {0.70f, 0.62f, 0.50f}, 0.35f, "zorbel");
}

int main()
{
    makeOstrel();
    makeVintaro();
    makeKelmspar();
    makeDrubbin();
    makeTamsk();
    makePlonder();
    makeWextide();
    makeZorbel();
    return 0;
}
