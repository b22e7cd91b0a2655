// ant_meshes.cpp - writes the three meshes of the opening scene: data/ant.obj (a red wood ant
// standing on the ground at the camera's target), data/plant.obj (one small plant: a grass tuft
// and a flowering herb, which the geometry shader copies into a field) and data/ground.obj (a
// round patch of ground with a low mound under the ant and hills towards the horizon).
//
// Every part is a parametric surface: a loft of cross-sections along a centre line, with
// normals from the surface's own derivatives and texture coordinates in a region of the
// part's texture atlas (see ant_textures.cpp for the same regions).
#include "common.h"     // Vec3, ObjMesh, writeOBJ, Rng, fbm2, fail
#include "antworld.h"   // target, heading, relief
#include <cmath>        // sin, cos, sqrt, pow
#include <functional>   // std::function for part profiles
#include <vector>       // vertex lists

namespace {

constexpr float PI = 3.14159265358979f;

// ---- small vector algebra ----------------------------------------------------------------
using Vec = Vec3<float>;
Vec lerp(Vec a, Vec b, float t) { return a + (b - a) * t; }
float lerpf(float a, float b, float t) { return a + (b - a) * t; }
float clampf(float x, float a, float b) { return x < a ? a : (x > b ? b : x); }
float smooth01(float t)
{
    t = clampf(t, 0, 1);
    return t * t * (3 - 2 * t);
}

// sin(pi * u^skew), never below 0 (so that fractional powers of it stay defined at u = 1):
// a width profile that is 0 at both ends, widest before or after the middle.
float arch(float u, float skew) { return std::max(0.0f, std::sin(PI * std::pow(clampf(u, 0, 1), skew))); }

// A rectangle of a texture atlas: u0, v0, u1, v1 (v = 0 is the image's bottom row).
struct Rect {
    float u0, v0, u1, v1;
};

// Texture coordinates of (u, v) in [0, 1]^2 inside a region, kept ATLAS_INSET away from its
// border so that filtering and mipmaps do not reach into the neighbouring region.
constexpr float ATLAS_INSET = 4.0f / 1024.0f;
ObjMesh::T atlas(Rect r, float u, float v)
{
    return {lerpf(r.u0 + ATLAS_INSET, r.u1 - ATLAS_INSET, u), lerpf(r.v0 + ATLAS_INSET, r.v1 - ATLAS_INSET, v)};
}

// A point of a part's surface and the point of its centre line it belongs to (for "outside").
struct Sample {
    Vec p, c;
};
using SurfaceFn = std::function<Sample(float u, float v)>;

// Adds a (nu+1) x (nv+1) grid of the surface f over u, v in [0, 1]; v runs around the part
// and wraps. Normals come from the surface's derivatives and point away from the centre line.
void addSurface(ObjMesh &mesh, int nu, int nv, Rect r, const SurfaceFn &f)
{
    uint32_t base = (uint32_t)mesh.positions.size();
    const float e = 1e-3f;
    for (int i = 0; i <= nu; i++) {
        float u = (float)i / nu;
        for (int j = 0; j <= nv; j++) {
            float v = (float)j / nv;
            Sample s = f(u, v);
            Vec du = f(clampf(u + e, 0, 1), v).p - f(clampf(u - e, 0, 1), v).p;
            Vec dv = f(u, v + e).p - f(u, v - e).p;
            Vec n = cross(du, dv);
            if (length(n) < 1e-10f) {
                // A pole: the normal is the direction from the neighbouring ring to the tip.
                float u2 = u < 0.5f ? u + 0.02f : u - 0.02f;
                Vec ring = {0, 0, 0};
                for (int k = 0; k < 8; k++)
                    ring = ring + f(u2, k / 8.0f).p * 0.125f;
                n = s.p - ring;
            } else if (dot(n, s.p - s.c) < 0) {
                n = n * -1.0f;
            }
            n = normalized(n);
            mesh.addVertex({s.p.x, s.p.y, s.p.z}, {n.x, n.y, n.z}, atlas(r, u, v));
        }
    }
    for (int i = 0; i < nu; i++)
        for (int j = 0; j < nv; j++) {
            uint32_t a = base + i * (nv + 1) + j, b = a + nv + 1;
            mesh.addTriangle(a, b, a + 1);
            mesh.addTriangle(a + 1, b, b + 1);
        }
}

// Turns every triangle so that its winding (counter-clockwise seen from outside) agrees with
// its vertex normals: the geometry stage culls faces by winding.
void orientTriangles(ObjMesh &mesh)
{
    auto P = [&](uint32_t i) { return Vec{mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z}; };
    auto N = [&](uint32_t i) { return Vec{mesh.normals[i].x, mesh.normals[i].y, mesh.normals[i].z}; };
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        uint32_t a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
        Vec face = cross(P(b) - P(a), P(c) - P(a));
        if (dot(face, N(a) + N(b) + N(c)) < 0)
            std::swap(mesh.triangles[t + 1], mesh.triangles[t + 2]);
    }
}

// Drops triangles whose three corners coincide pairwise (the poles of closed lofts).
void dropDegenerate(ObjMesh &mesh)
{
    std::vector<uint32_t> kept;
    auto P = [&](uint32_t i) { return Vec{mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z}; };
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        uint32_t a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
        if (length(cross(P(b) - P(a), P(c) - P(a))) > 1e-9f)
            kept.insert(kept.end(), {a, b, c});
    }
    mesh.triangles.swap(kept);
}

// A frame across a centre line with tangent t: side and up vectors, up as close to `hint`
// as the tangent allows.
void frameAcross(Vec t, Vec hint, Vec &side, Vec &up)
{
    side = normalized(cross(t, hint));
    up = normalized(cross(side, t));
}

// A tapered, slightly bulging capsule from a to b (round caps), with radii ra and rb, a bulge
// in the middle, and optional beading (segment count, depth) along it: leg and antenna parts.
SurfaceFn capsule(Vec a, Vec b, float ra, float rb, float bulge = 0, int beads = 0, float beadDepth = 0,
                  Vec hint = {0, 0, 1})
{
    return [=](float u, float v) {
        Vec axis = b - a;
        float len = length(axis);
        Vec t = axis * (1.0f / len);
        Vec side, up;
        if (std::fabs(dot(t, normalized(hint))) > 0.95f)
            frameAcross(t, {1, 0, 0}, side, up);
        else
            frameAcross(t, hint, side, up);
        // Arc length with more samples near the caps.
        float s = 0.5f - 0.5f * std::cos(PI * u);
        float total = len + ra + rb;
        float d = s * total;
        float r;
        Vec c;
        if (d < ra) {
            float k = (ra - d) / ra;
            r = ra * std::sqrt(std::max(0.0f, 1 - k * k));
            c = a - t * (ra - d);
        } else if (d > ra + len) {
            float k = (d - ra - len) / rb;
            r = rb * std::sqrt(std::max(0.0f, 1 - k * k));
            c = b + t * (d - ra - len);
        } else {
            float w = (d - ra) / len;
            r = lerpf(ra, rb, w) * (1 + bulge * std::sin(PI * w));
            if (beads > 0) {
                float f = w * beads - std::floor(w * beads);
                r *= 1 - beadDepth * (1 - std::sin(PI * f));
            }
            c = a + t * (d - ra);
        }
        float th = 2 * PI * v;
        return Sample{c + side * (r * std::cos(th)) + up * (r * std::sin(th)), c};
    };
}

// A loft along the x axis of a body part: for x in [x0, x1] the cross-section is a
// superellipse centred at height zc(x) with half-width w(x), half-height h(x) and exponent ex.
SurfaceFn bodyLoft(float x0, float x1, std::function<float(float)> zc, std::function<float(float)> w,
                   std::function<float(float)> h, float ex, std::function<float(float, float)> ripple = nullptr)
{
    return [=](float u, float v) {
        float x = lerpf(x0, x1, u);
        float th = 2 * PI * v;
        float c = std::cos(th), s = std::sin(th);
        float ce = std::copysign(std::pow(std::fabs(c), 2.0f / ex), c);
        float se = std::copysign(std::pow(std::fabs(s), 2.0f / ex), s);
        float k = ripple ? ripple(u, v) : 1.0f;
        Vec centre = {x, 0, zc(x)};
        return Sample{{x, -w(x) * ce * k, zc(x) + h(x) * se * k}, centre};
    };
}

// The rounded end of a loft: 0 at the tip, 1 from `cap` inward.
float roundEnd(float d, float cap)
{
    if (d >= cap)
        return 1;
    float k = (cap - d) / cap;
    return std::sqrt(std::max(0.0f, 1 - k * k));
}

// Catmull-Rom through the points of a polyline, p(u) for u in [0, 1].
Vec spline(const std::vector<Vec> &pts, float u)
{
    int n = (int)pts.size() - 1;
    float f = clampf(u, 0, 1) * n;
    int i = std::min((int)f, n - 1);
    float t = f - i;
    Vec p0 = pts[std::max(i - 1, 0)], p1 = pts[i], p2 = pts[i + 1], p3 = pts[std::min(i + 2, n)];
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5f;
}

// A tube along a spline with radius r(u) (0 at the ends closes it).
SurfaceFn splineTube(std::vector<Vec> pts, std::function<float(float)> radius, Vec hint)
{
    return [=](float u, float v) {
        Vec c = spline(pts, u);
        Vec t = normalized(spline(pts, u + 0.01f) - spline(pts, u - 0.01f));
        Vec side, up;
        frameAcross(t, hint, side, up);
        float r = radius(u);
        float th = 2 * PI * v;
        return Sample{c + side * (r * std::cos(th)) + up * (r * std::sin(th)), c};
    };
}

// ======================================================================================
// The ant. Local frame: x forward (head), y to the ant's left, z up; origin at the middle
// of the thorax, which is the camera's target. The feet reach the ground relief below.
// ======================================================================================

// Texture atlas regions of data/texture/hangya_textura.png (same numbers in ant_textures.cpp).
const Rect GASTER = {0.0f, 0.0f, 0.5f, 0.5f};
const Rect THORAX = {0.5f, 0.0f, 1.0f, 0.25f};
const Rect WAIST = {0.5f, 0.25f, 1.0f, 0.375f};
const Rect MANDIBLE = {0.5f, 0.375f, 1.0f, 0.5f};
const Rect HEAD = {0.5f, 0.5f, 1.0f, 1.0f};
const Rect EYE = {0.0f, 0.5f, 0.25f, 0.75f};
const Rect ANTENNA = {0.25f, 0.5f, 0.5f, 0.75f};
const Rect LEG = {0.0f, 0.75f, 0.5f, 0.97f};
const Rect HAIR = {0.0f, 0.97f, 0.5f, 1.0f};

// The ant is modelled at this scale: its whole length (mandibles to gaster) is about 2.2
// units in the world, a good fill of the cut shots' frames.
constexpr float ANT_SCALE = 1.15f;

// World position of a point of the ant's local frame.
Vec antToWorld(Vec p)
{
    float c = std::cos(ANT_HEADING), s = std::sin(ANT_HEADING);
    p = p * ANT_SCALE;
    return {ANT_X + c * p.x - s * p.y, ANT_Y + s * p.x + c * p.y,
            ANT_Z + p.z};
}

// Height of the ground under a point of the ant's local frame, in local z.
float groundUnderAnt(float x, float y)
{
    Vec w = antToWorld({x, y, 0});
    return (antworld::reliefHeight(w.x, w.y) - ANT_Z) / ANT_SCALE;
}

// One leg: coxa, trochanter-femur, tibia and a five-jointed tarsus ending in claws, through
// the joints given (body side first); the tarsus is laid on the ground.
void addLeg(ObjMesh &m, Vec base, Vec coxaEnd, Vec knee, Vec ankle, Vec toe, float scale)
{
    // Lay the tarsus on the ground: the ankle a little above it, the toe touching it.
    ankle.z = groundUnderAnt(ankle.x, ankle.y) + 0.05f;
    toe.z = groundUnderAnt(toe.x, toe.y) + 0.014f;
    Vec side = normalized(cross(knee - coxaEnd, {0, 0, 1}));
    Vec hint = normalized(cross(side, knee - coxaEnd));
    const int AROUND = 8;
    addSurface(m, 6, AROUND, LEG, capsule(base, coxaEnd, 0.064f * scale, 0.05f * scale, 0.12f, 0, 0, hint));
    addSurface(m, 10, AROUND, LEG, capsule(coxaEnd, knee, 0.045f * scale, 0.035f * scale, 0.32f, 0, 0, hint));
    addSurface(m, 9, AROUND, LEG, capsule(knee, ankle, 0.032f * scale, 0.027f * scale, 0.10f, 0, 0, hint));
    // Tarsus: a slight arch from ankle to toe, five beads.
    Vec mid = lerp(ankle, toe, 0.5f);
    mid.z += 0.015f;
    std::vector<Vec> tarsus = {ankle, mid, toe};
    addSurface(m, 15, 6, LEG, splineTube(tarsus, [scale](float u) {
        float r = lerpf(0.022f, 0.014f, u) * scale;
        float f = u * 5 - std::floor(u * 5);
        r *= 1 - 0.22f * (1 - std::sin(PI * f));
        return r * roundEnd(std::min(u, 1 - u) * 8.0f, 0.25f);
    }, {0, 0, 1}));
    // Three short spines along the tibia, pointing down the leg and outward.
    Vec tib = ankle - knee;
    Vec outward = normalized(cross(tib, {0, 0, 1}));
    if (dot(outward, Vec{knee.x, knee.y, 0}) < 0)
        outward = outward * -1.0f;
    for (int k = 0; k < 3; k++) {
        Vec at = knee + tib * (0.35f + 0.2f * k);
        Vec dir = normalized(normalized(tib) + outward * 0.9f + Vec{0, 0, 0.2f * (k - 1)});
        addSurface(m, 3, 4, LEG, capsule(at, at + dir * 0.045f * scale, 0.008f * scale, 0.0015f));
    }
    // Tibial spur and two claws.
    Vec along = normalized(toe - ankle);
    Vec sideT = normalized(cross(along, {0, 0, 1}));
    addSurface(m, 4, 4, LEG, capsule(ankle + Vec{0, 0, 0.01f}, ankle + along * 0.05f + Vec{0, 0, -0.025f}, 0.008f, 0.002f));
    for (int k = -1; k <= 1; k += 2) {
        Vec claw = toe + along * 0.03f + sideT * (0.012f * k) + Vec{0, 0, -0.012f};
        addSurface(m, 4, 4, LEG, capsule(toe, claw, 0.006f, 0.0015f));
    }
}

// Erect setae: short, thin, slightly curved hairs standing out of the vertices first..last-1
// of a part, on its upper side, leaning backwards.
void addSetae(ObjMesh &m, uint32_t first, uint32_t last, int count, float size, uint64_t seed)
{
    Rng rng(seed);
    int made = 0;
    for (int tries = 0; made < count && tries < count * 20; tries++) {
        uint32_t i = first + (uint32_t)(rng.uniform() * (last - first));
        Vec p = {m.positions[i].x, m.positions[i].y, m.positions[i].z};
        Vec n = {m.normals[i].x, m.normals[i].y, m.normals[i].z};
        if (n.z < -0.15f)
            continue;
        made++;
        Vec dir = normalized(n + Vec{-0.7f, rng.range(-0.2f, 0.2f), rng.range(-0.1f, 0.2f)});
        float len = size * rng.range(0.6f, 1.2f);
        Vec mid = p + dir * (len * 0.5f) + Vec{-0.1f, 0, 0} * len;
        Vec tip = mid + normalized(dir + Vec{-0.5f, 0, -0.1f}) * (len * 0.5f);
        Vec side = normalized(cross(dir, {0, 0, 1}));
        if (length(side) < 0.5f)
            side = {0, 1, 0};
        Vec up = normalized(cross(side, dir));
        const float r0 = 0.0055f, r1 = 0.003f;
        uint32_t ring[2][3];
        for (int k = 0; k < 3; k++) {
            float a = 2 * PI * k / 3;
            Vec radial = side * std::cos(a) + up * std::sin(a);
            Vec q0 = p - dir * 0.004f + radial * r0, q1 = mid + radial * r1;
            ring[0][k] = m.addVertex({q0.x, q0.y, q0.z}, {radial.x, radial.y, radial.z}, atlas(HAIR, 0.1f, k / 3.0f));
            ring[1][k] = m.addVertex({q1.x, q1.y, q1.z}, {radial.x, radial.y, radial.z}, atlas(HAIR, 0.5f, k / 3.0f));
        }
        uint32_t t = m.addVertex({tip.x, tip.y, tip.z}, {dir.x, dir.y, dir.z}, atlas(HAIR, 1.0f, 0.5f));
        for (int k = 0; k < 3; k++) {
            int k1 = (k + 1) % 3;
            m.addTriangle(ring[0][k], ring[0][k1], ring[1][k1]);
            m.addTriangle(ring[0][k], ring[1][k1], ring[1][k]);
            m.addTriangle(ring[1][k], ring[1][k1], t);
        }
    }
}

ObjMesh buildAnt()
{
    ObjMesh m;
    uint32_t gasterRange[2], thoraxRange[2], headRange[2];

    // Gaster: an egg of five overlapping plates, blunt in front, hanging a little lower.
    {
        const float x0 = -1.02f, x1 = -0.26f;
        auto w = [=](float x) {
            float s = (x - x0) / (x1 - x0);           // 0 at the tip, 1 at the front
            float egg = std::pow(arch(s, 0.85f), 0.62f);
            return 0.225f * egg;
        };
        auto h = [=](float x) { return w(x) * 0.92f; };
        auto zc = [=](float x) { return -0.035f + 0.05f * (x - x1); };
        auto plates = [=](float u, float) {
            // Each plate overlaps the next: a saw profile, slightly larger at its rear edge.
            float s = 1 - u;                           // from the front
            float f = s * 5.2f - std::floor(s * 5.2f);
            return 1 + 0.035f * (f - 0.5f) * smooth01(s * 4) * smooth01((1 - s) * 6);
        };
        uint32_t first = (uint32_t)m.positions.size();
        addSurface(m, 40, 32, GASTER, bodyLoft(x0, x1, zc, w, h, 2.15f, plates));
        gasterRange[0] = first;
        gasterRange[1] = (uint32_t)m.positions.size();
    }
    // Petiole: a short stalk carrying the upright scale of the waist.
    addSurface(m, 12, 14, WAIST, capsule({-0.30f, 0, -0.06f}, {-0.12f, 0, -0.04f}, 0.055f, 0.05f, -0.25f));
    addSurface(m, 12, 18, WAIST, [](float u, float v) {
        // The scale: thin front to back, wide, rounded on top, leaning forward.
        float th = 2 * PI * v;
        float zz = lerpf(-0.07f, 0.085f, u);
        float top = roundEnd((1 - u) * 1.0f, 0.35f);
        float wd = 0.058f * top, th2 = 0.022f * top;
        float x = -0.205f + (zz + 0.07f) * 0.18f;
        Vec c = {x, 0, zz};
        return Sample{{x + th2 * std::cos(th), wd * std::sin(th), zz}, c};
    });
    // Mesosoma: the pronotum and mesonotum make one convex back, then the narrow metanotal
    // groove, and the rounded propodeum falling steeply to the waist.
    {
        const float x0 = -0.20f, x1 = 0.38f;
        auto top = [](float x) {
            std::vector<Vec> k = {{-0.20f, -0.005f, 0}, {-0.15f, 0.06f, 0}, {-0.09f, 0.085f, 0}, {-0.035f, 0.072f, 0},
                                  {0.0f, 0.056f, 0},    {0.04f, 0.078f, 0}, {0.12f, 0.118f, 0}, {0.22f, 0.14f, 0},
                                  {0.31f, 0.125f, 0},   {0.38f, 0.04f, 0}};
            float u = (x + 0.20f) / 0.58f;
            return spline(k, u).y;
        };
        auto bottom = [](float x) { return -0.095f + 0.015f * std::sin((x + 0.2f) * 9); };
        auto w = [=](float x) {
            float u = (x - x0) / (x1 - x0);
            float base = 0.064f + 0.042f * smooth01((u - 0.3f) * 2.2f) - 0.012f * std::exp(-std::pow((u - 0.345f) * 14, 2.0f));
            return base * roundEnd(std::min(x - x0, (x1 - x) * 0.8f), 0.06f);
        };
        auto zc = [=](float x) { return 0.5f * (top(x) + bottom(x)); };
        auto h = [=](float x) { return std::max(0.0f, 0.5f * (top(x) - bottom(x))) * roundEnd(std::min(x - x0, x1 - x), 0.05f); };
        thoraxRange[0] = (uint32_t)m.positions.size();
        addSurface(m, 34, 28, THORAX, bodyLoft(x0, x1, zc, w, h, 2.6f));
        thoraxRange[1] = (uint32_t)m.positions.size();
    }
    // Neck.
    addSurface(m, 10, 14, WAIST, capsule({0.33f, 0, 0.015f}, {0.47f, 0, 0.03f}, 0.058f, 0.05f));
    // Head: broad behind the eyes, narrowing to the clypeus, pitched down in front.
    const float pitch = -0.30f;
    auto headPoint = [pitch](Vec p) {
        // Rotate about y through the head's centre, then move into place.
        float c = std::cos(pitch), s = std::sin(pitch);
        Vec q = {c * p.x - s * p.z, p.y, s * p.x + c * p.z};
        return q + Vec{0.62f, 0, 0.05f};
    };
    {
        const float x0 = -0.17f, x1 = 0.17f;
        auto w = [=](float x) {
            float u = (x - x0) / (x1 - x0);
            float broad = 0.165f - 0.05f * u * u;
            // Occipital lobes: the back of the head is wide but rounded off.
            return broad * roundEnd(std::min(x - x0, (x1 - x) * 1.6f), 0.085f);
        };
        auto h = [=](float x) {
            float u = (x - x0) / (x1 - x0);
            return (0.105f - 0.03f * u) * roundEnd(std::min(x - x0, (x1 - x) * 1.4f), 0.07f);
        };
        auto zc = [](float x) { return -0.01f * x; };
        SurfaceFn loft = bodyLoft(x0, x1, zc, w, h, 2.4f, [](float u, float v) {
            // A shallow furrow down the middle of the face.
            float top = std::cos(2 * PI * (v - 0.25f));
            return 1 - 0.03f * std::pow(std::max(0.0f, top), 40.0f) * smooth01(u * 3);
        });
        headRange[0] = (uint32_t)m.positions.size();
        addSurface(m, 30, 30, HEAD, [=](float u, float v) {
            Sample s = loft(u, v);
            return Sample{headPoint(s.p), headPoint(s.c)};
        });
        headRange[1] = (uint32_t)m.positions.size();
    }
    // Compound eyes on the sides of the head.
    for (int side = -1; side <= 1; side += 2) {
        Vec centre = headPoint({0.015f, 0.138f * side, 0.035f});
        addSurface(m, 8, 12, EYE, [=](float u, float v) {
            float th = 2 * PI * v, ph = PI * u;
            Vec p = {0.052f * std::cos(ph), 0.032f * std::sin(ph) * std::cos(th) * side + 0.0f,
                     0.038f * std::sin(ph) * std::sin(th)};
            return Sample{centre + p, centre};
        });
    }
    // Mandibles: curved toothed blades that meet in front of the clypeus.
    for (int side = -1; side <= 1; side += 2) {
        Vec root = headPoint({0.15f, 0.085f * side, -0.04f});
        // Open jaws: the tips curve inward but stay apart.
        std::vector<Vec> path = {root, root + Vec{0.07f, 0.014f * side, -0.012f}, root + Vec{0.13f, -0.012f * side, -0.02f},
                                 root + Vec{0.165f, -0.058f * side, -0.024f}};
        addSurface(m, 16, 10, MANDIBLE, [=](float u, float v) {
            Vec c = spline(path, u);
            Vec t = normalized(spline(path, u + 0.01f) - spline(path, u - 0.01f));
            Vec side3, up;
            frameAcross(t, {0, 0, 1}, side3, up);
            float th = 2 * PI * v;
            float wdt = lerpf(0.05f, 0.01f, u) * roundEnd(std::min(u, 1 - u) * 3, 0.12f);
            float thk = lerpf(0.026f, 0.012f, u) * roundEnd(std::min(u, 1 - u) * 3, 0.12f);
            // Teeth on the inner edge (towards the other mandible).
            float inner = std::cos(th) * -side;
            float teeth = 0;
            if (inner > 0 && u > 0.35f) {
                float f = u * 9 - std::floor(u * 9);
                teeth = 0.011f * inner * inner * (1 - std::fabs(2 * f - 1));
            }
            Vec p = c + side3 * ((wdt + teeth) * std::cos(th)) + up * (thk * std::sin(th));
            return Sample{p, c};
        });
    }
    // Antennae: a long scape raised up and back, the elbow, and a twelve-jointed funiculus
    // reaching forward and down, thickening slightly to the tip.
    for (int side = -1; side <= 1; side += 2) {
        Vec socket = headPoint({0.09f, 0.06f * side, 0.085f});
        Vec elbow = socket + Vec{-0.05f + (side > 0 ? 0.02f : -0.01f), 0.26f * side, 0.36f};
        Vec tip = elbow + Vec{0.55f + (side > 0 ? 0.06f : 0.0f), 0.20f * side, -0.14f - (side > 0 ? 0.05f : 0.0f)};
        Vec bend = lerp(elbow, tip, 0.5f) + Vec{0, 0.03f * side, 0.09f};
        addSurface(m, 9, 6, ANTENNA, capsule(socket, elbow, 0.018f, 0.024f, 0.05f));
        addSurface(m, 48, 6, ANTENNA, splineTube({elbow, bend, tip}, [](float u) {
            float r = lerpf(0.017f, 0.024f, u * u);
            float f = u * 12 - std::floor(u * 12);
            r *= 1 - 0.18f * (1 - std::sin(PI * std::min(1.0f, f * 1.1f)));
            return r * roundEnd(std::min(u, 1 - u) * 12, 0.2f);
        }, {0, 0, 1}));
    }
    // Six legs: fore legs reach forward, middle legs out, hind legs back; a tripod stride
    // (left fore, right middle, left hind forward) so the ant is caught mid-step.
    struct LegPose {
        Vec base, coxa, knee, ankle, toe;
        float scale;
    };
    const LegPose legs[3] = {
        {{0.27f, 0.045f, -0.075f}, {0.33f, 0.10f, -0.20f}, {0.52f, 0.34f, -0.05f}, {0.74f, 0.50f, 0}, {0.97f, 0.60f, 0}, 1.0f},
        {{0.07f, 0.05f, -0.085f}, {0.08f, 0.12f, -0.19f}, {0.15f, 0.45f, 0.02f}, {0.23f, 0.76f, 0}, {0.28f, 1.00f, 0}, 0.95f},
        {{-0.08f, 0.05f, -0.085f}, {-0.10f, 0.12f, -0.18f}, {-0.26f, 0.47f, 0.03f}, {-0.50f, 0.77f, 0}, {-0.71f, 0.96f, 0}, 0.98f},
    };
    for (int i = 0; i < 3; i++)
        for (int side = -1; side <= 1; side += 2) {
            // Tripod: legs of the forward set step 0.07 ahead, the others 0.07 behind.
            bool forward = ((i % 2 == 0) == (side > 0));
            float shift = forward ? 0.07f : -0.07f;
            LegPose p = legs[i];
            auto mirror = [side](Vec q) { return Vec{q.x, q.y * side, q.z}; };
            Vec knee = mirror(p.knee) + Vec{shift * 0.5f, 0, 0};
            Vec ankle = mirror(p.ankle) + Vec{shift, 0, 0};
            Vec toe = mirror(p.toe) + Vec{shift * 1.1f, 0, 0};
            addLeg(m, mirror(p.base), mirror(p.coxa), knee, ankle, toe, p.scale);
        }

    addSetae(m, gasterRange[0], gasterRange[1], 70, 0.075f, 91);
    addSetae(m, thoraxRange[0], thoraxRange[1], 22, 0.06f, 92);
    addSetae(m, headRange[0], headRange[1], 18, 0.05f, 93);

    dropDegenerate(m);
    orientTriangles(m);
    // Into the world: turn to the heading and stand at the target.
    float c = std::cos(ANT_HEADING), s = std::sin(ANT_HEADING);
    for (size_t i = 0; i < m.positions.size(); i++) {
        Vec w = antToWorld({m.positions[i].x, m.positions[i].y, m.positions[i].z});
        m.positions[i] = {w.x, w.y, w.z};
        auto n = m.normals[i];
        m.normals[i] = {c * n.x - s * n.y, s * n.x + c * n.y, n.z};
    }
    return m;
}

// ======================================================================================
// The plant: local frame with its foot at the origin, z up, about one unit tall. The
// geometry shader places, turns, scales and tints copies; it tells the herb (stalk, leaves,
// flower: u >= 0.5 in the atlas) from the grass tuft (u < 0.5) to vary the copies.
// ======================================================================================

const Rect BLADE = {0.0f, 0.0f, 0.5f, 1.0f};
const Rect LEAF = {0.5f, 0.0f, 1.0f, 0.5f};
const Rect PETAL = {0.5f, 0.5f, 0.75f, 1.0f};
const Rect DISC = {0.75f, 0.5f, 1.0f, 0.75f};
const Rect STALK = {0.75f, 0.75f, 1.0f, 1.0f};

// A flat, folded strip (blade, leaf, petal) along a spline: across = -1..1 gives the edges,
// the midrib is raised by `fold`. Width profile w(u); the normal faces `faceUp`.
void addStrip(ObjMesh &m, const std::vector<Vec> &path, Vec acrossHint, std::function<float(float)> width,
              float fold, int along, Rect r)
{
    uint32_t base = (uint32_t)m.positions.size();
    const int across = 2;   // edge, midrib, edge
    for (int i = 0; i <= along; i++) {
        float u = (float)i / along;
        Vec c = spline(path, u);
        Vec t = normalized(spline(path, u + 0.01f) - spline(path, u - 0.01f));
        Vec side = normalized(acrossHint - t * dot(acrossHint, t));
        Vec n = normalized(cross(t, side));
        if (n.z < 0)
            n = n * -1.0f;
        float w = width(u);
        for (int j = 0; j <= across; j++) {
            float a = (float)j / across * 2 - 1;
            Vec p = c + side * (w * a) + n * (fold * w * (1 - std::fabs(a)));
            // Normals tilt outward at the edges: a rounded look from two triangles across.
            Vec nn = normalized(n + side * (-0.45f * a));
            m.addVertex({p.x, p.y, p.z}, {nn.x, nn.y, nn.z}, atlas(r, (a + 1) * 0.5f, u));
        }
    }
    for (int i = 0; i < along; i++)
        for (int j = 0; j < across; j++) {
            uint32_t a = base + i * (across + 1) + j, b = a + across + 1;
            m.addTriangle(a, a + 1, b);
            m.addTriangle(a + 1, b + 1, b);
        }
}

// A daisy: a stalk of `height` leaning towards `lean`, four leaves up the stalk and a flower
// head (a domed disc over a green cup, with twelve ray petals).
void addDaisy(ObjMesh &m, Vec foot, float height, Vec lean, float phase)
{
    std::vector<Vec> stalk = {foot, foot + lean * (0.04f * height) + Vec{0, 0, 0.34f * height},
                              foot + lean * (0.13f * height) + Vec{0, 0, 0.68f * height},
                              foot + lean * (0.28f * height) + Vec{0, 0, height}};
    addSurface(m, 8, 5, STALK, splineTube(stalk, [](float u) { return lerpf(0.018f, 0.011f, u); }, {1, 0, 0}));
    for (int k = 0; k < 4; k++) {
        float at = 0.1f + 0.17f * k;
        float az = k * 2.4f + phase;
        Vec dir = {std::cos(az), std::sin(az), 0};
        Vec start = spline(stalk, at);
        float len = (0.36f - 0.06f * k) * std::min(1.0f, 0.5f + 0.5f * height);
        std::vector<Vec> path = {start, start + dir * (len * 0.4f) + Vec{0, 0, len * 0.28f},
                                 start + dir * (len * 0.8f) + Vec{0, 0, len * 0.26f},
                                 start + dir * len + Vec{0, 0, len * 0.05f}};
        Vec across = normalized(cross(dir, {0, 0, 1}));
        addStrip(m, path, across, [](float u) { return 0.075f * std::pow(arch(u, 0.7f), 0.8f) + 0.003f; }, 0.25f, 5, LEAF);
    }
    Vec top = stalk.back();
    Vec axis = normalized(top - stalk[2] + Vec{0, 0, 0.22f});
    Vec ex = normalized(cross(axis, {0.3f, 1, 0})), ey = cross(axis, ex);
    addSurface(m, 4, 12, DISC, [=](float u, float v) {
        // u from the top of the dome (0) to the rim (0.6) and on round the cup beneath.
        float th = 2 * PI * v;
        float r, z;
        if (u < 0.6f) {
            float t = u / 0.6f;
            r = 0.06f * t;
            z = 0.024f * (1 - t * t);
        } else {
            float t = (u - 0.6f) / 0.4f;
            r = 0.06f * (1 - t) + 0.012f * t;
            z = -0.035f * t;
        }
        Vec p = top + ex * (r * std::cos(th)) + ey * (r * std::sin(th)) + axis * z;
        return Sample{p, top - axis * 0.05f};
    });
    for (int k = 0; k < 12; k++) {
        float az = 2 * PI * k / 12 + 0.13f * std::sin(k * 3.7f + phase);
        Vec radial = ex * std::cos(az) + ey * std::sin(az);
        float len = 0.16f + 0.015f * std::sin(k * 5.1f + phase);
        float droop = 0.02f + 0.025f * std::fabs(std::sin(k * 2.3f + phase));
        std::vector<Vec> path = {top + radial * 0.045f + axis * 0.006f, top + radial * (0.045f + len * 0.5f) + axis * 0.004f,
                                 top + radial * (0.045f + len) - axis * droop};
        Vec across = normalized(cross(radial, axis));
        addStrip(m, path, across, [](float u) { return 0.026f * std::pow(arch(u, 0.6f), 0.6f) + 0.004f; }, 0.1f, 2, PETAL);
    }
}

// A tuft of grass: `count` blades springing from one foot, arching outward.
void addTuft(ObjMesh &m, Rng &rng, Vec foot, int count, float height)
{
    for (int k = 0; k < count; k++) {
        float az = k * 2.4f + rng.range(-0.3f, 0.3f);
        float len = rng.range(0.65f, 1.05f) * height;
        float lean = rng.range(0.2f, 0.6f);
        Vec dir = {std::cos(az), std::sin(az), 0};
        Vec base = foot + dir * 0.025f;
        std::vector<Vec> path;
        for (int i = 0; i <= 4; i++) {
            float t = i / 4.0f;
            float out = lean * len * t * t;
            float upz = len * t * (1 - 0.35f * lean * t * t);
            path.push_back(base + dir * out + Vec{0, 0, upz});
        }
        Vec across = normalized(cross(dir, {0, 0, 1}));
        across = normalized(across + dir * rng.range(-0.3f, 0.3f));
        addStrip(m, path, across, [](float u) { return 0.032f * (1 - std::pow(u, 1.6f)) + 0.002f; }, 0.35f, 6, BLADE);
    }
}

// A clover: three heart-shaped leaflets spread flat on a short stem.
void addClover(ObjMesh &m, Vec foot, float turn)
{
    Vec top = foot + Vec{0, 0, 0.12f};
    for (int k = 0; k < 3; k++) {
        float az = turn + k * 2 * PI / 3;
        Vec dir = {std::cos(az), std::sin(az), 0};
        std::vector<Vec> path = {top, top + dir * 0.06f + Vec{0, 0, 0.012f}, top + dir * 0.12f - Vec{0, 0, 0.01f}};
        Vec across = normalized(cross(dir, {0, 0, 1}));
        addStrip(m, path, across, [](float u) { return 0.07f * std::pow(arch(u, 0.55f), 0.7f) + 0.003f; }, 0.2f, 3, LEAF);
    }
    std::vector<Vec> stem = {foot, foot + Vec{0.01f, 0, 0.06f}, top};
    addSurface(m, 3, 4, STALK, splineTube(stem, [](float) { return 0.008f; }, {1, 0, 0}));
}

ObjMesh buildPlant()
{
    ObjMesh m;
    Rng rng(7);
    // A clump: three grass tufts, three daisies of different heights and a few clovers,
    // within about half a unit of the foot.
    addTuft(m, rng, {0, 0, 0}, 7, 1.0f);
    addTuft(m, rng, {0.26f, 0.12f, 0}, 6, 0.8f);
    addTuft(m, rng, {-0.18f, 0.24f, 0}, 5, 0.65f);
    addDaisy(m, {-0.16f, -0.14f, 0}, 1.18f, normalized(Vec{-0.4f, -0.2f, 0}), 0.6f);
    addDaisy(m, {0.18f, -0.2f, 0}, 0.86f, normalized(Vec{0.5f, -0.3f, 0}), 2.1f);
    addDaisy(m, {0.04f, 0.3f, 0}, 0.62f, normalized(Vec{0.1f, 0.6f, 0}), 4.0f);
    addClover(m, {0.34f, -0.04f, 0}, 0.3f);
    addClover(m, {-0.32f, 0.05f, 0}, 1.7f);
    addClover(m, {0.1f, -0.38f, 0}, 2.9f);
    dropDegenerate(m);
    return m;
}

// ======================================================================================
// The ground: a polar grid centred under the ant, fine near it and coarse at the horizon,
// on the relief of antworld.h with small noise; texture coordinates are world x, y over
// 4 units per repeat of the soil image, moved by 100 repeats (see vertexAt).
// ======================================================================================

float groundHeight(float x, float y)
{
    float dx = x - ANT_X, dy = y - ANT_Y;
    float r = std::sqrt(dx * dx + dy * dy);
    // Small lumps near the ant, larger undulation further out; none right under the feet.
    float near = (fbm2(x * 1.3f, y * 1.3f, 3, 41) - 0.5f) * 0.09f * smooth01((r - 1.3f) * 0.8f);
    float far = (fbm2(x * 0.08f, y * 0.08f, 4, 43) - 0.5f) * 2.2f * smooth01((r - 12) / 40);
    return antworld::reliefHeight(x, y) + near + far;
}

ObjMesh buildGround()
{
    ObjMesh m;
    const int SEGMENTS = 96;
    std::vector<float> radii = {0.0f};
    float r = 0.06f;
    while (r < antworld::GROUND_RADIUS) {
        radii.push_back(r);
        r *= 1.0f + 2 * PI / SEGMENTS * 1.3f;
        r = std::max(r, radii.back() + 0.04f);
    }
    radii.push_back(antworld::GROUND_RADIUS);
    const float e = 0.01f;
    auto vertexAt = [&](float rr, float a) {
        float x = ANT_X + rr * std::cos(a), y = ANT_Y + rr * std::sin(a);
        float z = groundHeight(x, y);
        float step = std::max(e, rr * 0.01f);
        float hx = (groundHeight(x + step, y) - groundHeight(x - step, y)) / (2 * step);
        float hy = (groundHeight(x, y + step) - groundHeight(x, y - step)) / (2 * step);
        Vec n = normalized(Vec{-hx, -hy, 1});
        // One repeat of the soil image per 4 units; the offset of 100 tells the fragment stage
        // that this is the ground (the ant's own coordinates stay within 0..1).
        return m.addVertex({x, y, z}, {n.x, n.y, n.z}, {x / 4 + 100, y / 4 + 100});
    };
    uint32_t centre = vertexAt(0, 0);
    std::vector<uint32_t> prev(SEGMENTS + 1, centre);
    for (size_t i = 1; i < radii.size(); i++) {
        std::vector<uint32_t> ring(SEGMENTS + 1);
        for (int j = 0; j <= SEGMENTS; j++) {
            // Rings are staggered by half a segment so the triangles stay well shaped.
            float a = 2 * PI * (j + 0.5f * (i % 2)) / SEGMENTS;
            ring[j] = j < SEGMENTS ? vertexAt(radii[i], a) : ring[0];
        }
        for (int j = 0; j < SEGMENTS; j++) {
            if (i == 1) {
                m.addTriangle(centre, ring[j], ring[j + 1]);
            } else {
                m.addTriangle(prev[j], ring[j], ring[j + 1]);
                m.addTriangle(prev[j], ring[j + 1], prev[j + 1]);
            }
        }
        prev = ring;
    }
    orientTriangles(m);
    return m;
}

}  // namespace

int main()
{
    ObjMesh ant = buildAnt();
    writeOBJ("data/ant.obj", ant, "a red wood ant, head towards the opening camera");
    ObjMesh plant = buildPlant();
    writeOBJ("data/plant.obj", plant, "a clump of grass, daisies and clover; the geometry shader copies it into a field");
    ObjMesh ground = buildGround();
    writeOBJ("data/ground.obj", ground, "ground patch under the ant, hills towards the horizon");
    printf("ant %zu, plant %zu, ground %zu triangles\n", ant.triangles.size() / 3, plant.triangles.size() / 3,
           ground.triangles.size() / 3);
    return 0;
}
