// ant_textures.cpp - writes the three images of the opening scene:
//   data/texture/hangya_textura.png  the ant's chitin: an atlas of gaster, thorax, waist,
//                                     mandibles, head, compound eyes, antennae and legs;
//   data/texture/foldkep.png          forest-floor soil with pebbles, sand, needles and moss,
//                                     tileable;
//   data/texture/fu_textura.png       the plant: grass blade, leaf, petal, flower disc, stalk.
// The alpha channel of every image is the surface's gloss (0 matte .. 1 mirror-like), which
// the ant program's fragment stage reads; colour is the plain albedo, lit by the shader.
#include "common.h"   // Image, writePNG, Rng, fbm2, valueNoise3
#include <cmath>      // sin, cos, pow, floor, sqrt
#include <functional> // region painters
#include <vector>     // feature lists

namespace {

constexpr float PI = 3.14159265358979f;

struct Col {
    float r, g, b, a;
};
Col mix(Col x, Col y, float t) { return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t}; }
Col scale(Col c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
float clampf(float x, float a, float b) { return x < a ? a : (x > b ? b : x); }
float smoothstep(float a, float b, float x)
{
    float t = clampf((x - a) / (b - a), 0, 1);
    return t * t * (3 - 2 * t);
}
float fract(float x) { return x - std::floor(x); }

uint8_t toByte(float v) { return (uint8_t)std::lround(clampf(v, 0, 1) * 255.0f); }

void put(Image &img, int x, int y, Col c)
{
    uint8_t *p = img.at(x, y);
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(c.a);
}

// Noise on a cylinder: periodic in t (around a part), free along s.
float ringNoise(float s, float t, float freqS, float radius, uint32_t seed)
{
    float a = 2 * PI * t;
    return valueNoise3(s * freqS, std::cos(a) * radius + 17.0f, std::sin(a) * radius + 31.0f, seed);
}
float ringFbm(float s, float t, float freqS, float radius, uint32_t seed, int octaves = 4)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; i++) {
        sum += amp * ringNoise(s, t, freqS, radius, seed + i * 13u);
        norm += amp;
        freqS *= 2;
        radius *= 2;
        amp *= 0.5f;
    }
    return sum / norm;
}

// A region of an atlas and the painter of its content, over local (s, t) in [0, 1]^2;
// pixels within a few texels outside the region are painted from the same function.
struct Region {
    float u0, v0, u1, v1;
    std::function<Col(float s, float t)> paint;
};

void paintAtlas(Image &img, const std::vector<Region> &regions)
{
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            float u = (x + 0.5f) / img.width, v = 1 - (y + 0.5f) / img.height;   // v = 0 at the bottom row
            for (const Region &r : regions)
                if (u >= r.u0 && u < r.u1 && v >= r.v0 && v < r.v1) {
                    // Undo the mesh's inset: the inset border maps to s, t slightly outside [0, 1].
                    const float inset = 4.0f / 1024.0f;
                    float s = (u - r.u0 - inset) / (r.u1 - r.u0 - 2 * inset);
                    float t = (v - r.v0 - inset) / (r.v1 - r.v0 - 2 * inset);
                    put(img, x, y, r.paint(s, t));
                    break;
                }
        }
}

// ---- the ant ----------------------------------------------------------------------------

// Fine hairs: short light strokes scattered over a part, along s.
float hairs(float s, float t, float density, float lenS, uint32_t seed, float aroundScale)
{
    // Cells in (s, t); each may hold one stroke.
    float cs = s * density, ct = t * density * aroundScale;
    float best = 0;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            int ix = (int)std::floor(cs) + dx, iy = (int)std::floor(ct) + dy;
            int wrapY = (int)std::lround(density * aroundScale);
            int ky = wrapY > 0 ? ((iy % wrapY) + wrapY) % wrapY : iy;
            Rng r((uint64_t)(ix * 73856093) ^ (uint64_t)(ky * 19349663) ^ seed);
            if (r.uniform() > 0.55f)
                continue;
            float px = ix + r.uniform(), py = iy + r.uniform();
            float ang = r.range(-0.5f, 0.5f);
            float ds = cs - px, dt = ct - py;
            float along = ds * std::cos(ang) + dt * std::sin(ang);
            float across = -ds * std::sin(ang) + dt * std::cos(ang);
            float l = lenS * density;
            if (along > 0 && along < l) {
                float w = 0.07f * (1 - along / l);
                float k = 1 - smoothstep(w * 0.4f, w, std::fabs(across));
                best = std::max(best, k * (1 - 0.5f * along / l));
            }
        }
    return best;
}

Col gaster(float s, float t)
{
    // s runs from the tip (0) to the front (1); plates are counted from the front.
    float front = 1 - s;
    float f = fract(front * 5.2f);
    Col base = {0.075f, 0.052f, 0.042f, 0.86f};
    float n = ringFbm(s, t, 6, 3, 11);
    base = scale(base, 0.8f + 0.45f * n);
    // Lighter amber margin at the rear of each plate, a dark seam under the next one.
    float margin = smoothstep(0.80f, 0.97f, f) * (front > 0.12f ? 1.0f : 0.0f) * (front < 0.93f ? 1.0f : 0.0f);
    base = mix(base, {0.36f, 0.21f, 0.09f, 0.7f}, margin * 0.75f);
    base = mix(base, {0.02f, 0.015f, 0.012f, 0.5f}, smoothstep(0.08f, 0.0f, f) * (front > 0.15f ? 1.0f : 0.0f));
    // Sparse golden pubescence, more towards the tip.
    float h = hairs(s, t, 90, 0.012f, 5, 2.6f);
    base = mix(base, {0.42f, 0.32f, 0.17f, 0.4f}, h * (0.25f + 0.3f * (1 - front)));
    return base;
}

Col thorax(float s, float t)
{
    Col red = {0.50f, 0.19f, 0.075f, 0.72f};
    float n = ringFbm(s, t, 8, 3, 21);
    red = scale(red, 0.78f + 0.4f * n);
    // A dark patch on the pronotum (front top) as red wood ants have.
    float top = std::cos(2 * PI * (t - 0.25f));
    float patch = smoothstep(0.3f, 0.9f, top) * smoothstep(0.45f, 0.7f, s) * smoothstep(0.95f, 0.8f, s);
    patch *= 0.6f + 0.4f * ringNoise(s, t, 12, 4, 22);
    red = mix(red, {0.10f, 0.055f, 0.04f, 0.7f}, patch * 0.85f);
    // Punctures: tiny dark pits.
    float pits = ringNoise(s, t, 160, 40, 23);
    red = scale(red, 1 - 0.3f * smoothstep(0.72f, 0.88f, pits));
    // Fine reticulate sculpture: a net of shallow ridges.
    float net = std::fabs(ringNoise(s, t, 90, 22, 24) - 0.5f);
    red = scale(red, 0.9f + 0.2f * smoothstep(0.0f, 0.12f, net));
    // Sutures across the back (pronotum | mesonotum | propodeum) and a spiracle on each side.
    float sut = smoothstep(0.012f, 0.0f, std::fabs(s - 0.70f)) + smoothstep(0.016f, 0.0f, std::fabs(s - 0.38f));
    red = scale(red, 1 - 0.55f * std::min(1.0f, sut) * smoothstep(-0.3f, 0.4f, top));
    for (int side = 0; side < 2; side++) {
        float ts = side ? 0.03f : 0.47f;
        float d = std::sqrt((s - 0.3f) * (s - 0.3f) * 16 + (t - ts) * (t - ts) * 60);
        red = scale(red, 1 - 0.6f * smoothstep(0.09f, 0.04f, d));
    }
    float h = hairs(s, t, 60, 0.015f, 7, 2.0f);
    return mix(red, {0.62f, 0.42f, 0.24f, 0.4f}, h * 0.3f);
}

Col waist(float s, float t)
{
    Col c = {0.42f, 0.16f, 0.07f, 0.6f};
    return scale(c, 0.75f + 0.4f * ringFbm(s, t, 6, 2, 31));
}

Col mandible(float s, float t)
{
    Col c = mix(Col{0.42f, 0.16f, 0.06f, 0.72f}, Col{0.07f, 0.035f, 0.025f, 0.9f}, smoothstep(0.35f, 0.95f, s));
    // Fine ridges along the blade.
    float ridge = 0.5f + 0.5f * std::sin(t * 2 * PI * 7 + s * 6);
    return scale(c, 0.85f + 0.2f * ridge * (0.7f + 0.3f * ringNoise(s, t, 10, 2, 41)));
}

Col head(float s, float t)
{
    // s: back of the head (0) to clypeus (1); t = 0.25 is the top.
    Col red = {0.52f, 0.20f, 0.08f, 0.7f};
    red = scale(red, 0.8f + 0.35f * ringFbm(s, t, 7, 3, 51));
    float top = std::cos(2 * PI * (t - 0.25f));
    float cap = smoothstep(0.1f, 0.7f, top) * smoothstep(0.8f, 0.35f, s);
    red = mix(red, {0.09f, 0.05f, 0.035f, 0.7f}, cap * 0.9f);
    // Fine striation running forward on the face.
    float stria = 0.5f + 0.5f * std::sin(t * 2 * PI * 60 + 3 * ringNoise(s, t, 5, 2, 52));
    red = scale(red, 0.92f + 0.1f * stria);
    float h = hairs(s, t, 70, 0.012f, 9, 2.0f);
    return mix(red, {0.62f, 0.42f, 0.24f, 0.4f}, h * 0.25f);
}

Col eye(float s, float t)
{
    // Hexagonal facets on an (s, t) lattice around the eye.
    float x = s * 18, y = t * 30 / 0.866f;
    float row = std::floor(y);
    float xo = x + (fmodf(row, 2.0f) != 0 ? 0.5f : 0.0f);
    float cx = std::floor(xo) + 0.5f, cy = row + 0.5f;
    float d = std::sqrt((xo - cx) * (xo - cx) + (y - cy) * (y - cy) * 0.75f);
    float facet = smoothstep(0.5f, 0.25f, d);
    Col c = mix(Col{0.015f, 0.013f, 0.012f, 0.9f}, Col{0.10f, 0.085f, 0.075f, 1.0f}, facet);
    // A bronze sheen across the eye.
    return mix(c, Col{0.22f, 0.14f, 0.07f, 1.0f}, 0.25f * smoothstep(0.3f, 0.8f, s) * facet);
}

Col antenna(float s, float t)
{
    Col c = mix(Col{0.30f, 0.12f, 0.055f, 0.5f}, Col{0.12f, 0.06f, 0.04f, 0.5f}, smoothstep(0.4f, 1.0f, s));
    float f = fract(s * 12);
    c = scale(c, 1 - 0.35f * smoothstep(0.12f, 0.0f, std::min(f, 1 - f)));
    float h = hairs(s, t, 120, 0.006f, 13, 0.6f);
    return mix(scale(c, 0.85f + 0.3f * ringNoise(s, t, 20, 2, 61)), Col{0.6f, 0.45f, 0.3f, 0.3f}, h * 0.5f);
}

Col leg(float s, float t)
{
    Col c = {0.34f, 0.13f, 0.06f, 0.55f};
    // Darker towards the joints at both ends of each segment.
    float ends = smoothstep(0.3f, 0.0f, std::min(s, 1 - s));
    c = mix(c, {0.10f, 0.05f, 0.035f, 0.6f}, ends * 0.7f);
    c = scale(c, 0.8f + 0.4f * ringFbm(s, t, 10, 2, 71));
    float h = hairs(s, t, 90, 0.01f, 17, 0.8f);
    return mix(c, {0.55f, 0.4f, 0.25f, 0.4f}, h * 0.35f);
}

Col seta(float s, float)
{
    // Golden setae, darker at the foot.
    return mix(Col{0.30f, 0.18f, 0.08f, 0.5f}, Col{0.78f, 0.60f, 0.34f, 0.45f}, smoothstep(0.0f, 0.8f, s));
}

void antTexture()
{
    Image img(1024, 1024, 4);
    paintAtlas(img, {
                        {0.0f, 0.0f, 0.5f, 0.5f, gaster},
                        {0.5f, 0.0f, 1.0f, 0.25f, thorax},
                        {0.5f, 0.25f, 1.0f, 0.375f, waist},
                        {0.5f, 0.375f, 1.0f, 0.5f, mandible},
                        {0.5f, 0.5f, 1.0f, 1.0f, head},
                        {0.0f, 0.5f, 0.25f, 0.75f, eye},
                        {0.25f, 0.5f, 0.5f, 0.75f, antenna},
                        {0.0f, 0.75f, 0.5f, 0.97f, leg},
                        {0.0f, 0.97f, 0.5f, 1.0f, seta},
                    });
    writePNG("data/texture/hangya_textura.png", img);
}

// ---- the forest floor ----------------------------------------------------------------------

// A float RGBA canvas that wraps around at its edges (the image tiles).
struct Canvas {
    int size;
    std::vector<Col> px;
    explicit Canvas(int n) : size(n), px((size_t)n * n) {}
    Col &at(int x, int y)
    {
        x = ((x % size) + size) % size;
        y = ((y % size) + size) % size;
        return px[(size_t)y * size + x];
    }
};

void groundTexture()
{
    const int N = 1024;
    Canvas c(N);
    // Humus: dark brown with large and small variation, all periodic.
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
            float u = (float)x / N, v = (float)y / N;
            float big = fbm2(u * 4, v * 4, 4, 101, 4);
            float fine = fbm2(u * 64, v * 64, 2, 102, 64);
            Col soil = mix(Col{0.10f, 0.07f, 0.05f, 0.1f}, Col{0.20f, 0.14f, 0.09f, 0.12f}, big);
            soil = scale(soil, 0.8f + 0.4f * fine);
            // Moss in the damp hollows.
            float moss = smoothstep(0.62f, 0.75f, fbm2(u * 6 + 3, v * 6 + 7, 4, 103, 6));
            float tuft = fbm2(u * 160, v * 160, 2, 104, 160);
            soil = mix(soil, Col{0.08f, 0.13f, 0.045f, 0.2f}, moss * (0.6f + 0.4f * tuft));
            c.at(x, y) = soil;
        }
    Rng rng(2013);
    // Sand grains: light specks.
    for (int i = 0; i < 3500; i++) {
        int x = (int)(rng.uniform() * N), y = (int)(rng.uniform() * N);
        float b = rng.range(0.18f, 0.38f);
        Col grain = {b, b * 0.9f, b * 0.75f, 0.5f};
        int r = rng.uniform() < 0.2f ? 2 : 1;
        for (int dy = -r; dy <= r; dy++)
            for (int dx = -r; dx <= r; dx++)
                if (dx * dx + dy * dy <= r * r)
                    c.at(x + dx, y + dy) = mix(c.at(x + dx, y + dy), grain, 0.8f);
    }
    // Pine needles and twig bits: thin rods with a highlight line, lying every which way.
    for (int i = 0; i < 26; i++) {
        float x0 = rng.uniform() * N, y0 = rng.uniform() * N, a = rng.uniform() * 2 * PI;
        float len = rng.range(150, 480), w = rng.range(3.0f, 5.5f);
        float bend = rng.range(-0.0012f, 0.0012f);
        Col tone = rng.uniform() < 0.6f ? Col{0.29f, 0.165f, 0.08f, 0.3f} : Col{0.21f, 0.15f, 0.10f, 0.25f};
        int box = (int)(len + w * 2);
        for (int dy = -box; dy <= box; dy++)
            for (int dx = -box; dx <= box; dx++) {
                float along = dx * std::cos(a) + dy * std::sin(a);
                if (along < 0 || along > len)
                    continue;
                float across = -dx * std::sin(a) + dy * std::cos(a) - bend * along * along;
                float k = std::fabs(across) / w;
                if (k > 1.35f)
                    continue;
                Col &dst = c.at((int)x0 + dx, (int)y0 + dy);
                if (k > 1) {   // contact shadow
                    dst = scale(dst, 0.6f + 0.4f * (k - 1) / 0.35f);
                    continue;
                }
                float round = std::sqrt(1 - k * k);
                float tip = smoothstep(0, 12, std::min(along, len - along));
                Col rod = scale(tone, 0.55f + 0.6f * round);
                dst = mix(dst, rod, tip);
            }
    }
    // Leaf litter: small brown leaf fragments with a midrib, half rotted into the soil.
    for (int i = 0; i < 12; i++) {
        float x0 = rng.uniform() * N, y0 = rng.uniform() * N, a = rng.uniform() * 2 * PI;
        float L = rng.range(40, 90), Wd = L * rng.range(0.35f, 0.5f);
        Col tone = rng.uniform() < 0.5f ? Col{0.30f, 0.17f, 0.08f, 0.25f} : Col{0.24f, 0.16f, 0.09f, 0.2f};
        uint32_t seed = 500 + i;
        int box = (int)L + 4;
        for (int dy = -box; dy <= box; dy++)
            for (int dx = -box; dx <= box; dx++) {
                float along = (dx * std::cos(a) + dy * std::sin(a)) / L;
                float across = (-dx * std::sin(a) + dy * std::cos(a)) / Wd;
                if (along < -1 || along > 1)
                    continue;
                float half = std::sqrt(std::max(0.0f, 1 - along * along)) * (1 - 0.3f * along);
                float edge = std::fabs(across) / std::max(half, 1e-3f);
                // Ragged, eaten edges.
                edge += 0.35f * (valueNoise2((x0 + dx) * 0.08f, (y0 + dy) * 0.08f, seed) - 0.5f);
                if (edge > 1)
                    continue;
                Col &dst = c.at((int)x0 + dx, (int)y0 + dy);
                float rib = smoothstep(0.08f, 0.0f, std::fabs(across)) * 0.5f;
                float vein = smoothstep(0.1f, 0.0f, std::fabs(fract(along * 4 + std::fabs(across) * 1.5f) - 0.5f)) * 0.25f;
                Col leafc = scale(tone, 0.85f + rib + vein + 0.2f * valueNoise2((x0 + dx) * 0.3f, (y0 + dy) * 0.3f, seed + 1));
                dst = mix(dst, leafc, smoothstep(1.0f, 0.8f, edge) * 0.9f);
            }
    }
    // Pebbles: rounded stones of grey, ochre and quartz, each with a contact shadow.
    for (int i = 0; i < 42; i++) {
        float R = i < 4 ? rng.range(40, 70) : rng.range(6, 28);
        float x0 = rng.uniform() * N, y0 = rng.uniform() * N;
        float sx = rng.range(0.75f, 1.0f), rot = rng.uniform() * PI;
        float pick = rng.uniform();
        Col stone = pick < 0.5f ? Col{0.31f, 0.30f, 0.28f, 0.35f}
                  : pick < 0.9f ? Col{0.38f, 0.29f, 0.20f, 0.3f}
                                : Col{0.52f, 0.51f, 0.48f, 0.6f};
        uint32_t seed = 200 + i;
        int box = (int)(R * 1.4f) + 2;
        for (int dy = -box; dy <= box; dy++)
            for (int dx = -box; dx <= box; dx++) {
                float ex = (dx * std::cos(rot) + dy * std::sin(rot)) / (R * sx);
                float ey = (-dx * std::sin(rot) + dy * std::cos(rot)) / R;
                float wob = 1 + 0.12f * (valueNoise2(std::atan2(ey, ex) * 1.3f + 5, 0.5f, seed) - 0.5f);
                float d = std::sqrt(ex * ex + ey * ey) / wob;
                Col &dst = c.at((int)x0 + dx, (int)y0 + dy);
                if (d > 1) {
                    if (d < 1.3f)
                        dst = scale(dst, 0.55f + 0.45f * (d - 1) / 0.3f);
                    continue;
                }
                float dome = std::sqrt(1 - d * d);
                float grain = valueNoise2((x0 + dx) * 0.15f, (y0 + dy) * 0.15f, seed);
                Col p = scale(stone, (0.55f + 0.5f * dome) * (0.85f + 0.3f * grain));
                dst = mix(dst, p, smoothstep(1.0f, 0.9f, d));
            }
    }
    Image img(N, N, 4);
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++)
            put(img, x, y, c.at(x, y));
    writePNG("data/texture/foldkep.png", img);
}

// ---- the plant ------------------------------------------------------------------------------

Col blade(float s, float t)
{
    // s across the blade (0..1, midrib at 0.5), t from the foot (0) to the tip (1).
    Col g = {0.20f, 0.42f, 0.10f, 0.35f};
    g = mix(g, Col{0.52f, 0.56f, 0.30f, 0.3f}, smoothstep(0.14f, 0.0f, t));    // pale sheath
    g = mix(g, Col{0.55f, 0.46f, 0.22f, 0.25f}, smoothstep(0.78f, 1.0f, t));  // dry tip
    float vein = 0.5f + 0.5f * std::cos(s * 2 * PI * 7);
    g = scale(g, 0.88f + 0.14f * vein);
    float mid = smoothstep(0.06f, 0.0f, std::fabs(s - 0.5f));
    g = mix(g, Col{0.45f, 0.62f, 0.28f, 0.4f}, mid * 0.6f);
    return scale(g, 0.9f + 0.2f * fbm2(s * 4, t * 40, 2, 301));
}

Col leaf(float s, float t)
{
    Col g = {0.13f, 0.30f, 0.075f, 0.45f};
    float x = s - 0.5f;
    float mid = smoothstep(0.035f, 0.0f, std::fabs(x));
    // Pinnate veins: lines rising from the midrib towards the tip.
    float vein = std::fabs(fract(t * 9 - std::fabs(x) * 2.2f) - 0.5f);
    float veins = smoothstep(0.06f, 0.0f, vein) * smoothstep(0.45f, 0.1f, std::fabs(x));
    g = mix(g, Col{0.30f, 0.47f, 0.17f, 0.45f}, std::max(mid, veins * 0.6f));
    g = mix(g, Col{0.25f, 0.40f, 0.12f, 0.45f}, smoothstep(0.38f, 0.5f, std::fabs(x)) * 0.6f);
    return scale(g, 0.85f + 0.25f * fbm2(s * 12, t * 12, 3, 311));
}

Col petal(float s, float t)
{
    Col w = {0.93f, 0.92f, 0.95f, 0.2f};
    w = mix(w, Col{0.86f, 0.80f, 0.45f, 0.2f}, smoothstep(0.2f, 0.0f, t));           // yellow foot
    w = mix(w, Col{0.88f, 0.74f, 0.86f, 0.2f}, smoothstep(0.7f, 1.0f, t) * 0.5f);    // blushing tip
    float line = 0.5f + 0.5f * std::cos((s - 0.5f) * 2 * PI * 3.5f);
    return scale(w, 0.9f + 0.1f * line);
}

Col disc(float s, float t)
{
    if (s > 0.62f)   // the green cup under the flower
        return scale(Col{0.22f, 0.36f, 0.10f, 0.35f}, 0.85f + 0.25f * ringNoise(s, t, 10, 3, 321));
    // Florets: a dotted pattern in golden-angle rings.
    float r = s / 0.6f;
    float rings = fract(r * 7);
    float around = fract(t * (10 + std::floor(r * 7) * 5));
    float d = std::sqrt((rings - 0.5f) * (rings - 0.5f) + (around - 0.5f) * (around - 0.5f));
    float dot = smoothstep(0.5f, 0.2f, d);
    Col y = mix(Col{0.55f, 0.36f, 0.03f, 0.4f}, Col{0.98f, 0.78f, 0.15f, 0.5f}, dot);
    return mix(y, Col{0.55f, 0.55f, 0.1f, 0.4f}, smoothstep(0.25f, 0.0f, r));
}

Col stalk(float s, float t)
{
    Col g = {0.22f, 0.40f, 0.12f, 0.35f};
    float lines = 0.5f + 0.5f * std::cos(t * 2 * PI * 6);
    return scale(g, (0.85f + 0.15f * lines) * (0.9f + 0.2f * ringNoise(s, t, 8, 2, 331)));
}

void plantTexture()
{
    Image img(512, 512, 4);
    paintAtlas(img, {
                        {0.0f, 0.0f, 0.5f, 1.0f, blade},
                        {0.5f, 0.0f, 1.0f, 0.5f, leaf},
                        {0.5f, 0.5f, 0.75f, 1.0f, petal},
                        {0.75f, 0.5f, 1.0f, 0.75f, disc},
                        {0.75f, 0.75f, 1.0f, 1.0f, stalk},
                    });
    writePNG("data/texture/fu_textura.png", img);
}

}  // namespace

int main()
{
    antTexture();
    groundTexture();
    plantTexture();
    return 0;
}
