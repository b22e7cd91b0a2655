// night_sky.cpp - generator of data/texture/night_sky.png: the whole sphere of a night sky as an
// equirectangular image (4096 x 2048, RGB; column = longitude from -pi at the left edge, row =
// latitude from +90 degrees, +z, at the top), which is how the sky shader reads it.
//
// Everything is made in direction space, not in image space: the galactic band and its dust are
// noise over 3D directions, and every star is a small round spot on the sphere whose footprint
// is integrated over each texel it touches. So the picture has no seam at the wrap (the left and
// right edges meet on the sphere), no tiling, and the stars stay round near the poles, where a
// texel covers less sky (they are widened there in texels, with the brightness kept per solid angle).
#include "common.h"

#include <algorithm>  // std::min, std::max
#include <cmath>      // sin, cos, asin, atan2, erf, exp, pow, sqrt
#include <vector>     // the float picture

static const int W = 4096, H = 2048;
static const double PI = 3.14159265358979323846;

struct Vec { double x, y, z; };
static Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
static Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
static double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
static Vec unit(Vec a) { return a * (1.0 / std::sqrt(dot(a, a))); }

// Direction of the centre of image position (X, Y) in continuous texel units.
static Vec direction(double X, double Y)
{
    double lon = X / W * 2 * PI - PI, lat = (0.5 - Y / H) * PI;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

// The galaxy's frame: its plane is tilted so that the band arches across the sky of the
// z-up scenes instead of lying on the horizon.
static const Vec GAL_POLE = unit({0.50, -0.34, 0.80});
static const Vec GAL_CENTRE = unit(cross(cross(GAL_POLE, {0.2, 1.0, -0.1}), GAL_POLE));
static const Vec GAL_SIDE = cross(GAL_POLE, GAL_CENTRE);

// Galactic latitude b and longitude l of a direction.
static void galactic(Vec d, double &b, double &l)
{
    b = std::asin(std::max(-1.0, std::min(1.0, dot(d, GAL_POLE))));
    l = std::atan2(dot(d, GAL_SIDE), dot(d, GAL_CENTRE));
}

// Half-width of the band (radians) at galactic longitude l: the bulge toward the centre is fatter.
static double bandWidth(double l) { return 0.12 + 0.13 * std::exp(-l * l / 0.45); }

static float fbm3(Vec p, int octaves, uint32_t seed)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; i++) {
        sum += amp * valueNoise3((float)p.x, (float)p.y, (float)p.z, seed + 31u * i);
        norm += amp;
        p = p * 2.03;
        amp *= 0.5f;
    }
    return sum / norm;
}

struct RGB { float r, g, b; };

// The diffuse light of the sky at a direction: background, galactic band with dust lanes,
// a few faint nebulae.
static RGB diffuse(Vec d)
{
    double b, l;
    galactic(d, b, l);
    RGB c = {0.010f, 0.013f, 0.026f};
    float haze = fbm3(d * 2.0, 3, 7);
    c.r += 0.004f * haze; c.g += 0.005f * haze; c.b += 0.009f * haze;

    double w = bandWidth(l);
    double core = std::exp(-(b * b) / (w * w));
    double wide = std::exp(-(b * b) / (0.40 * 0.40));
    double bulge = std::exp(-l * l / 0.6);
    double light = 0;
    if (core > 1e-3) {
        float clumps = fbm3(d * 4.0 + Vec{3.1, 7.7, 1.3}, 5, 11);
        float fine = fbm3(d * 21.0, 3, 13);
        light = core * (0.5 + 1.0 * bulge) * (0.2 + 1.9 * clumps * clumps) * (0.7 + 0.6 * fine);
        // Dust: a wandering rift along the plane, torn into patches, and clouds beside it.
        double rift = 0.035 * std::sin(2.7 * l + 0.6) + 0.018 * std::sin(6.1 * l + 2.0);
        float patch = fbm3(d * 7.0 + Vec{5.5, 1.2, 9.9}, 5, 17);
        float torn = fbm3(d * 3.0 + Vec{1.7, 4.2, 0.3}, 3, 19);
        double rw = w * (0.25 + 0.35 * patch);
        double dust = std::exp(-(b - rift) * (b - rift) / (rw * rw)) * std::max(0.0, torn * 1.9 - 0.55)
                      + core * std::max(0.0, patch - 0.5) * 2.4;
        light *= std::max(0.0, 1.0 - std::min(0.85, dust));
    }
    float k = (float)(0.10 * light), kw = (float)(0.016 * wide * (0.6 + 0.8 * bulge));
    float warm = (float)bulge;
    c.r += k * (0.80f + 0.20f * warm) + kw * 0.80f;
    c.g += k * (0.84f + 0.05f * warm) + kw * 0.82f;
    c.b += k * (1.00f - 0.30f * warm) + kw * 1.00f;

    // Faint emission nebulae near the plane.
    struct Neb { double l, b, r; RGB col; uint32_t seed; };
    static const Neb nebulae[] = {
        {0.95, 0.06, 0.10, {0.060f, 0.016f, 0.024f}, 21},
        {-1.55, -0.09, 0.13, {0.014f, 0.034f, 0.040f}, 23},
        {2.45, 0.12, 0.09, {0.032f, 0.018f, 0.050f}, 25},
        {-0.35, -0.16, 0.07, {0.050f, 0.020f, 0.018f}, 27},
    };
    for (const Neb &n : nebulae) {
        Vec centre = unit(GAL_CENTRE * (std::cos(n.b) * std::cos(n.l)) + GAL_SIDE * (std::cos(n.b) * std::sin(n.l)) +
                          GAL_POLE * std::sin(n.b));
        double a = std::acos(std::max(-1.0, std::min(1.0, dot(d, centre))));
        if (a > 3 * n.r)
            continue;
        float shape = fbm3(d * 14.0, 4, n.seed);
        float f = (float)(std::exp(-a * a / (n.r * n.r)) * std::max(0.0f, shape * 1.8f - 0.55f));
        c.r += n.col.r * f; c.g += n.col.g * f; c.b += n.col.b * f;
    }
    return c;
}

// Star colours from hot to cool, with how common each is among the visible stars.
struct Kind { RGB col; float share; };
static const Kind KINDS[] = {
    {{0.66f, 0.78f, 1.00f}, 0.12f},
    {{0.88f, 0.93f, 1.00f}, 0.28f},
    {{1.00f, 0.98f, 0.92f}, 0.24f},
    {{1.00f, 0.90f, 0.74f}, 0.18f},
    {{1.00f, 0.77f, 0.52f}, 0.13f},
    {{1.00f, 0.62f, 0.44f}, 0.05f},
};

static std::vector<float> sky((size_t)W * H * 3, 0.0f);

static double Phi(double x) { return 0.5 * (1.0 + std::erf(x / std::sqrt(2.0))); }

// Adds a round Gaussian spot of total `flux` (in equator-texel units) and angular deviation
// `sigma` (in equator texels) at image position (X, Y).
static void spot(double X, double Y, double flux, double sigma, RGB col)
{
    double lat = (0.5 - Y / H) * PI;
    double stretch = 1.0 / std::max(std::cos(lat), 1e-3);   // texels per equator texel, across
    double sx = sigma * stretch;
    int y0 = std::max(0, (int)std::floor(Y - 4 * sigma)), y1 = std::min(H - 1, (int)std::floor(Y + 4 * sigma));
    int reach = (int)std::ceil(4 * sx);
    if (2 * reach + 1 > W)
        reach = W / 2 - 1;
    for (int y = y0; y <= y1; y++) {
        double py = Phi((y + 1 - Y) / sigma) - Phi((y - Y) / sigma);
        if (py < 1e-6)
            continue;
        for (int k = -reach - 1; k <= reach + 1; k++) {
            int x = (int)std::floor(X) + k;
            double px = Phi((x + 1 - X) / sx) - Phi((x - X) / sx);
            if (px < 1e-6)
                continue;
            // Brightness per solid angle: a texel near the poles covers less sky.
            float v = (float)(flux * px * py * stretch);
            int wx = ((x % W) + W) % W;
            float *p = &sky[((size_t)y * W + wx) * 3];
            p[0] += v * col.r; p[1] += v * col.g; p[2] += v * col.b;
        }
    }
}

// A random direction, uniform on the sphere, or near the galactic plane when `inBand`.
static Vec randomDirection(Rng &rng, bool inBand)
{
    if (!inBand) {
        Vec v = {rng.gaussian(), rng.gaussian(), rng.gaussian()};
        return unit(v);
    }
    double l = rng.range(-(float)PI, (float)PI);
    double b = rng.gaussian() * bandWidth(l) * 0.8;
    return unit(GAL_CENTRE * (std::cos(b) * std::cos(l)) + GAL_SIDE * (std::cos(b) * std::sin(l)) + GAL_POLE * std::sin(b));
}

// Places a star of total flux `flux` (in equator-texel units; about 0.35 of it lands in the
// centre texel) in direction d, with a colour drawn from the table.
static void star(Rng &rng, Vec d, double flux)
{
    float pick = rng.uniform(), acc = 0;
    RGB col = KINDS[0].col;
    for (const Kind &k : KINDS) {
        acc += k.share;
        if (pick < acc) { col = k.col; break; }
    }
    double lon = std::atan2(d.y, d.x), lat = std::asin(std::max(-1.0, std::min(1.0, d.z)));
    double X = (lon + PI) / (2 * PI) * W, Y = (0.5 - lat / PI) * H;
    spot(X, Y, flux, 0.5 + 0.18 * std::sqrt(flux), col);
    if (flux > 1.0)                       // the brightest get a soft halo
        spot(X, Y, flux * 0.06, 2.4, col);
}

// A flux of at least lo from a power law: the share of stars brighter than F falls as
// F^-alpha; capped at hi.
static double brightness(Rng &rng, double lo, double hi, double alpha)
{
    double u = 1.0 - rng.uniform();       // (0, 1]
    return std::min(hi, lo * std::pow(u, -1.0 / alpha));
}

int main()
{
    // The diffuse light is smooth: work it out at half resolution and interpolate.
    const int w = W / 2, h = H / 2;
    std::vector<RGB> low((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            low[(size_t)y * w + x] = diffuse(direction((x + 0.5) * 2, (y + 0.5) * 2));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            double fx = (x + 0.5) / 2 - 0.5, fy = std::max(0.0, std::min(h - 1.0, (y + 0.5) / 2 - 0.5));
            int x0 = (int)std::floor(fx), y0 = (int)fy, y1 = std::min(h - 1, y0 + 1);
            float tx = (float)(fx - x0), ty = (float)(fy - y0);
            int xa = (x0 + w) % w, xb = (x0 + 1) % w;      // the band wraps around
            const RGB &a = low[(size_t)y0 * w + xa], &b = low[(size_t)y0 * w + xb];
            const RGB &c = low[(size_t)y1 * w + xa], &d = low[(size_t)y1 * w + xb];
            float *p = &sky[((size_t)y * W + x) * 3];
            p[0] = (a.r * (1 - tx) + b.r * tx) * (1 - ty) + (c.r * (1 - tx) + d.r * tx) * ty;
            p[1] = (a.g * (1 - tx) + b.g * tx) * (1 - ty) + (c.g * (1 - tx) + d.g * tx) * ty;
            p[2] = (a.b * (1 - tx) + b.b * tx) * (1 - ty) + (c.b * (1 - tx) + d.b * tx) * ty;
        }

    Rng rng(2013);
    for (int i = 0; i < 25000; i++) {        // field stars over the whole sky
        Vec d = randomDirection(rng, false);
        star(rng, d, brightness(rng, 0.05, 25.0, 1.2));
    }
    for (int i = 0; i < 40000; i++) {        // the crowd of the galactic band, mostly faint
        Vec d = randomDirection(rng, true);
        star(rng, d, brightness(rng, 0.03, 6.0, 1.5));
    }

    // A soft shoulder keeps the cores of bright stars from clipping to flat discs.
    Image img(W, H, 3);
    Rng dither(7);
    for (size_t i = 0; i < sky.size(); i++) {
        float v = sky[i];
        if (v > 0.75f)
            v = 0.75f + 0.25f * (1.0f - std::exp(-(v - 0.75f) / 0.25f));
        img.pixels[i] = (uint8_t)std::min(255.0f, std::floor(v * 255.0f + dither.uniform()));
    }
    writePNG("data/texture/night_sky.png", img);
    return 0;
}
