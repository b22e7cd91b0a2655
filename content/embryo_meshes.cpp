// embryo_meshes.cpp - generator of the closing scene's two meshes: data/embryo.obj, a curled
// human embryo of about seven weeks, and data/earth.obj, the globe it floats beside.
//
// The embryo is a smooth signed-distance field (large head of fore-, mid- and hindbrain, a
// C-shaped back with somite ridges, a curled tail, heart and liver bulges, arm and leg buds
// with hand and foot plates, an eye, a twisted umbilical cord ending in the yolk sac), turned
// into triangles by surface nets: one vertex per grid cell the surface crosses, pulled onto
// the surface, one quad per crossed grid edge. Normals are the field's gradient, so they are
// smooth everywhere. The mesh is placed in the scene's coordinates (the scene draws it with
// no model matrix): beside the earth, side-on to the camera's resting place at 315 s.
//
// Texture coordinates carry what the embryo shader needs instead of an image: u is how thin
// the body is under the vertex (0 thick, 1 thin: light shines through), v is the eye's
// pigment (0 to 1) or, negative, how much the dark red heart and liver show through the skin.
//
// The earth is a UV sphere with north at +y and east to the right seen from outside (longitude
// 0 at +z, 90 degrees east at +x), u = longitude from -180 degrees, v = latitude, north v = 1;
// the seam column is doubled so that no triangle interpolates across it.
#include "common.h"

#include <algorithm>   // std::min, std::max, std::swap
#include <cmath>       // sqrt, sin, cos
#include <cstdio>      // printf
#include <vector>      // grid, vertices

using V3 = Vec3<float>;

static const float EARTH_RADIUS = 4.5f;
static const int EARTH_SLICES = 96;     // around the polar axis
static const int EARTH_STACKS = 48;     // pole to pole

// ---- signed-distance primitives (negative inside) --------------------------------------------

static float clampf(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

// Polynomial smooth minimum: blends two shapes over a band of width k.
static float smin(float a, float b, float k)
{
    float h = clampf(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return b + (a - b) * h - k * h * (1.0f - h);
}

// Ellipsoid with radii r around c (a close bound, exact on the axes).
static float ellipsoid(V3 p, V3 c, V3 r)
{
    V3 q = {(p.x - c.x) / r.x, (p.y - c.y) / r.y, (p.z - c.z) / r.z};
    float k0 = length(q);
    V3 q2 = {q.x / r.x, q.y / r.y, q.z / r.z};
    float k1 = length(q2);
    return k1 > 0 ? k0 * (k0 - 1.0f) / k1 : -std::min(r.x, std::min(r.y, r.z));
}

// A cone with rounded ends from a (radius ra) to b (radius rb), as a distance along the axis.
static float roundCone(V3 p, V3 a, V3 b, float ra, float rb)
{
    V3 ab = b - a, ap = p - a;
    float t = clampf(dot(ap, ab) / dot(ab, ab), 0.0f, 1.0f);
    return length(ap - ab * t) - (ra + (rb - ra) * t);
}

// ---- the embryo, in its own frame: x to the belly, y to the crown, z to its left ----------

// The back's centre line: angle (degrees, about the origin of the curl) -> distance from the
// origin and body radius; the C runs from the neck over the back to the curled tail.
struct SpineKey { float angle, r, radius; };
static const SpineKey SPINE[] = {
    {112, 2.15f, 1.30f}, {150, 2.45f, 1.62f}, {190, 2.50f, 1.60f}, {228, 2.35f, 1.42f},
    {258, 2.10f, 1.12f}, {288, 1.80f, 0.72f}, {318, 1.42f, 0.42f}, {346, 1.12f, 0.20f},
};
static const int SPINE_KEYS = sizeof SPINE / sizeof SPINE[0];
static const int SPINE_SAMPLES = 36;

struct SpinePoint { V3 p; float radius, angle; };
static std::vector<SpinePoint> spine;

// Samples the centre line with Catmull-Rom through the keys.
static void buildSpine()
{
    auto key = [](int i) { return SPINE[std::min(std::max(i, 0), SPINE_KEYS - 1)]; };
    for (int s = 0; s <= SPINE_SAMPLES; s++) {
        float f = (float)s / SPINE_SAMPLES * (SPINE_KEYS - 1);
        int i = std::min((int)f, SPINE_KEYS - 2);
        float t = f - (float)i;
        SpineKey k0 = key(i - 1), k1 = key(i), k2 = key(i + 1), k3 = key(i + 2);
        auto cr = [t](float a, float b, float c, float d) {
            return 0.5f * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t * t + (3 * b - a - 3 * c + d) * t * t * t);
        };
        float angle = cr(k0.angle, k1.angle, k2.angle, k3.angle);
        float r = cr(k0.r, k1.r, k2.r, k3.r), radius = cr(k0.radius, k1.radius, k2.radius, k3.radius);
        float a = angle * 3.14159265f / 180.0f;
        spine.push_back({{r * std::cos(a), r * std::sin(a), 0.0f}, radius, angle});
    }
}

// The trunk and tail: rounded cones along the centre line, a little narrower side to side,
// with the somites as ridges along the back.
static float trunk(V3 p)
{
    V3 q = {p.x, p.y, p.z * 1.12f};
    float d = 1e9f;
    for (size_t i = 0; i + 1 < spine.size(); i++)
        d = std::min(d, roundCone(q, spine[i].p, spine[i + 1].p, spine[i].radius, spine[i + 1].radius));
    // Somites: bumps on the back, one every 7 degrees of the curl, from the neck to the tail.
    float angle = std::atan2(p.y, p.x) * 180.0f / 3.14159265f;
    if (angle < 0)
        angle += 360.0f;
    float rxy = std::sqrt(p.x * p.x + p.y * p.y);
    if (angle > 120 && angle < 330 && rxy > 2.4f) {
        float back = clampf((rxy - 2.4f) / 1.4f, 0.0f, 1.0f) * clampf(1.0f - std::fabs(p.z) / 1.1f, 0.0f, 1.0f);
        float fade = clampf((angle - 120) / 25, 0.0f, 1.0f) * clampf((330 - angle) / 40, 0.0f, 1.0f);
        float wave = 0.5f + 0.5f * std::cos(angle / 7.0f * 6.2831853f);
        d -= 0.085f * back * fade * wave;
    }
    return d;
}

// Eye centres (left and right) on the side of the forebrain.
static const V3 EYE_L = {1.78f, 2.38f, 1.22f}, EYE_R = {1.78f, 2.38f, -1.22f};

static float head(V3 p)
{
    float fore = ellipsoid(p, {1.15f, 2.65f, 0}, {1.75f, 1.55f, 1.42f});
    float mid = ellipsoid(p, {-0.05f, 3.55f, 0}, {1.90f, 1.70f, 1.55f});
    float hind = ellipsoid(p, {-1.30f, 2.55f, 0}, {1.45f, 1.55f, 1.30f});
    float jaw = ellipsoid(p, {1.80f, 1.30f, 0}, {0.85f, 0.55f, 0.95f});
    float d = smin(smin(fore, mid, 0.55f), hind, 0.6f);
    d = smin(d, jaw, 0.35f);
    // The eyes bulge a little.
    float eyes = std::min(length(p - EYE_L), length(p - EYE_R)) - 0.27f;
    return smin(d, eyes, 0.3f);
}

static const V3 HEART = {0.95f, 0.55f, 0}, HEART_R = {1.30f, 1.10f, 1.15f};
static const V3 LIVER = {0.80f, -0.95f, 0}, LIVER_R = {1.30f, 1.25f, 1.20f};

// The heart and liver bulges under the face, filling the curl.
static float belly(V3 p)
{
    return smin(ellipsoid(p, HEART, HEART_R), ellipsoid(p, LIVER, LIVER_R), 0.45f);
}

// One limb: upper part, lower part and a flattened plate (hand or foot) at the end.
struct Limb { V3 root, joint, wrist, plate, plateR; float r0, r1, r2; };
static const Limb ARM = {{-0.25f, 0.55f, 1.15f}, {0.45f, 0.05f, 1.72f}, {1.15f, 0.30f, 1.72f},
                         {1.55f, 0.45f, 1.62f}, {0.58f, 0.50f, 0.30f}, 0.52f, 0.38f, 0.30f};
static const Limb LEG = {{-0.95f, -1.85f, 1.05f}, {0.25f, -2.35f, 1.55f}, {0.70f, -1.70f, 1.55f},
                         {0.95f, -1.35f, 1.45f}, {0.52f, 0.60f, 0.32f}, 0.62f, 0.44f, 0.33f};

static float limb(V3 p, const Limb &l)
{
    if (p.z < 0)
        p.z = -p.z;       // the same limb on both sides
    float d = roundCone(p, l.root, l.joint, l.r0, l.r1);
    d = smin(d, roundCone(p, l.joint, l.wrist, l.r1, l.r2), 0.15f);
    d = smin(d, ellipsoid(p, l.plate, l.plateR), 0.2f);
    return d;
}

// The umbilical cord: its centre line (a cubic Bezier from the belly), three twisted vessels
// round it, and the yolk sac at its end.
static const V3 CORD[4] = {{1.55f, -1.75f, 0.0f}, {3.2f, -2.2f, 0.6f}, {2.6f, -4.4f, -0.4f}, {3.6f, -5.2f, 0.3f}};
static const int CORD_SAMPLES = 40;
static std::vector<V3> cordA, cordB, cordC, cordMid;

static V3 bezier(float t)
{
    float s = 1 - t;
    return CORD[0] * (s * s * s) + CORD[1] * (3 * s * s * t) + CORD[2] * (3 * s * t * t) + CORD[3] * (t * t * t);
}

static void buildCord()
{
    for (int i = 0; i <= CORD_SAMPLES; i++) {
        float t = (float)i / CORD_SAMPLES;
        V3 c = bezier(t), ahead = bezier(std::min(t + 0.01f, 1.0f)), behind = bezier(std::max(t - 0.01f, 0.0f));
        V3 dir = normalized(ahead - behind);
        V3 n = normalized(cross(dir, V3{0, 0, 1}));
        V3 b = cross(dir, n);
        std::vector<V3> *strands[3] = {&cordA, &cordB, &cordC};
        for (int k = 0; k < 3; k++) {
            float phi = t * 3.5f * 6.2831853f + (float)k * 2.0943951f;
            strands[k]->push_back(c + n * (0.17f * std::cos(phi)) + b * (0.17f * std::sin(phi)));
        }
        cordMid.push_back(c);
    }
}

static const V3 YOLK = {3.95f, -5.95f, 0.35f};

static float cord(V3 p)
{
    // Only near the cord's bounding box is the work worth it.
    if (p.x < 0.8f || p.y > -1.0f || p.x > 5.2f || p.y < -7.2f || std::fabs(p.z) > 1.8f)
        return 1.0f;
    float d = 1e9f;
    const std::vector<V3> *strands[3] = {&cordA, &cordB, &cordC};
    for (const std::vector<V3> *s : strands)
        for (size_t i = 0; i + 1 < s->size(); i++)
            d = std::min(d, roundCone(p, (*s)[i], (*s)[i + 1], 0.2f, 0.2f));
    float core = 1e9f;
    for (size_t i = 0; i + 1 < cordMid.size(); i++)
        core = std::min(core, roundCone(p, cordMid[i], cordMid[i + 1], 0.26f, 0.26f));
    d = smin(d, core, 0.15f);
    return smin(d, length(p - YOLK) - 0.85f, 0.25f);
}

// The whole embryo.
static float embryo(V3 p)
{
    float d = smin(trunk(p), head(p), 0.5f);
    d = smin(d, belly(p), 0.55f);
    d = smin(d, limb(p, ARM), 0.4f);
    d = smin(d, limb(p, LEG), 0.4f);
    return smin(d, cord(p), 0.3f);
}

static V3 gradient(V3 p)
{
    const float e = 0.004f;
    return {embryo({p.x + e, p.y, p.z}) - embryo({p.x - e, p.y, p.z}),
            embryo({p.x, p.y + e, p.z}) - embryo({p.x, p.y - e, p.z}),
            embryo({p.x, p.y, p.z + e}) - embryo({p.x, p.y, p.z - e})};
}

// ---- surface nets ----------------------------------------------------------------------

static const V3 GRID_MIN = {-4.6f, -7.2f, -2.6f}, GRID_MAX = {5.4f, 5.8f, 2.6f};
static const float CELL = 0.14f;

// Meshes the zero set of embryo() over the grid; local coordinates, smooth normals.
static ObjMesh surfaceNets()
{
    int nx = (int)((GRID_MAX.x - GRID_MIN.x) / CELL) + 2;
    int ny = (int)((GRID_MAX.y - GRID_MIN.y) / CELL) + 2;
    int nz = (int)((GRID_MAX.z - GRID_MIN.z) / CELL) + 2;
    auto idx = [&](int i, int j, int k) { return ((size_t)k * ny + j) * nx + i; };
    auto point = [&](int i, int j, int k) { return V3{GRID_MIN.x + CELL * i, GRID_MIN.y + CELL * j, GRID_MIN.z + CELL * k}; };
    std::vector<float> field((size_t)nx * ny * nz);
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++)
                field[idx(i, j, k)] = embryo(point(i, j, k));

    ObjMesh mesh;
    std::vector<int32_t> cellVertex((size_t)nx * ny * nz, -1);
    static const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    static const int edge[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int k = 0; k + 1 < nz; k++)
        for (int j = 0; j + 1 < ny; j++)
            for (int i = 0; i + 1 < nx; i++) {
                float f[8];
                int inside = 0;
                for (int c = 0; c < 8; c++) {
                    f[c] = field[idx(i + corner[c][0], j + corner[c][1], k + corner[c][2])];
                    inside += f[c] < 0;
                }
                if (inside == 0 || inside == 8)
                    continue;
                V3 sum = {0, 0, 0};
                int n = 0;
                for (const auto &e : edge) {
                    float a = f[e[0]], b = f[e[1]];
                    if ((a < 0) == (b < 0))
                        continue;
                    float t = a / (a - b);
                    V3 pa = point(i + corner[e[0]][0], j + corner[e[0]][1], k + corner[e[0]][2]);
                    V3 pb = point(i + corner[e[1]][0], j + corner[e[1]][1], k + corner[e[1]][2]);
                    sum = sum + pa + (pb - pa) * t;
                    n++;
                }
                V3 p = sum * (1.0f / (float)n);
                // Pull the vertex onto the surface along the gradient.
                for (int step = 0; step < 3; step++) {
                    V3 g = gradient(p) * (1.0f / (2 * 0.004f));
                    float gg = dot(g, g);
                    if (gg < 1e-8f)
                        break;
                    p = p - g * (embryo(p) / gg);
                }
                cellVertex[idx(i, j, k)] = (int32_t)mesh.addVertex({p.x, p.y, p.z}, {0, 0, 1}, {0, 0});
            }
    // One quad per grid edge with a sign change, joining the four cells around it.
    auto quad = [&](int32_t a, int32_t b, int32_t c, int32_t d) {
        if (a < 0 || b < 0 || c < 0 || d < 0)
            return;
        mesh.addTriangle((uint32_t)a, (uint32_t)b, (uint32_t)c);
        mesh.addTriangle((uint32_t)a, (uint32_t)c, (uint32_t)d);
    };
    for (int k = 1; k + 1 < nz; k++)
        for (int j = 1; j + 1 < ny; j++)
            for (int i = 1; i + 1 < nx; i++) {
                float f0 = field[idx(i, j, k)];
                if ((f0 < 0) != (field[idx(i + 1, j, k)] < 0))
                    quad(cellVertex[idx(i, j - 1, k - 1)], cellVertex[idx(i, j, k - 1)], cellVertex[idx(i, j, k)], cellVertex[idx(i, j - 1, k)]);
                if ((f0 < 0) != (field[idx(i, j + 1, k)] < 0))
                    quad(cellVertex[idx(i - 1, j, k - 1)], cellVertex[idx(i, j, k - 1)], cellVertex[idx(i, j, k)], cellVertex[idx(i - 1, j, k)]);
                if ((f0 < 0) != (field[idx(i, j, k + 1)] < 0))
                    quad(cellVertex[idx(i - 1, j - 1, k)], cellVertex[idx(i, j - 1, k)], cellVertex[idx(i, j, k)], cellVertex[idx(i - 1, j, k)]);
            }
    // Normals from the field; every triangle wound to face out (counter-clockwise from outside).
    for (size_t v = 0; v < mesh.positions.size(); v++) {
        V3 g = normalized(gradient({mesh.positions[v].x, mesh.positions[v].y, mesh.positions[v].z}));
        mesh.normals[v] = {g.x, g.y, g.z};
    }
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const ObjMesh::V &a = mesh.positions[mesh.triangles[t]], &b = mesh.positions[mesh.triangles[t + 1]],
                         &c = mesh.positions[mesh.triangles[t + 2]];
        V3 face = cross(V3{b.x - a.x, b.y - a.y, b.z - a.z}, V3{c.x - a.x, c.y - a.y, c.z - a.z});
        const ObjMesh::V &n = mesh.normals[mesh.triangles[t]];
        if (face.x * n.x + face.y * n.y + face.z * n.z < 0)
            std::swap(mesh.triangles[t + 1], mesh.triangles[t + 2]);
    }
    return mesh;
}

// How much body lies under a surface point: the distance along the inward normal to where
// the field turns positive again, capped.
static float thickness(V3 p, V3 n)
{
    float t = 0.06f;
    while (t < 4.0f && embryo(p - n * t) < 0)
        t += 0.06f;
    return t;
}

// Fills the texture coordinates: thinness in u, eye pigment (positive) or heart and liver
// showing through (negative) in v.
static void shadingData(ObjMesh &mesh)
{
    for (size_t v = 0; v < mesh.positions.size(); v++) {
        V3 p = {mesh.positions[v].x, mesh.positions[v].y, mesh.positions[v].z};
        V3 n = {mesh.normals[v].x, mesh.normals[v].y, mesh.normals[v].z};
        float thin = clampf(1.0f - (thickness(p, n) - 0.3f) / 3.2f, 0.0f, 1.0f);
        float eye = std::min(length(p - EYE_L), length(p - EYE_R));
        float pigment = clampf((0.5f - eye) / 0.12f, 0.0f, 1.0f);
        float organ = std::min(ellipsoid(p, HEART, HEART_R * 0.92f), ellipsoid(p, LIVER, LIVER_R * 0.92f) + 0.05f);
        float red = clampf(1.0f - organ / 0.35f, 0.0f, 1.0f);
        if (length(p - V3{1.55f, -1.75f, 0.0f}) < 1.0f || p.y < -2.2f)
            red = 0;    // the cord's root and what hangs below is skin and jelly, not organ
        mesh.texcoords[v] = {thin, pigment > 0 ? pigment : -red};
    }
}

// ---- placement in the scene ------------------------------------------------------------

// Size of the embryo in the scene, its place and its turn: beside the earth, its belly turned
// to the globe, its left side to the resting camera, head tilted a little toward the earth.
static const float EMBRYO_SCALE = 1.05f;
static const float CENTRE_DISTANCE = 10.0f;   // from the earth's centre
static const float CENTRE_HEIGHT = -0.3f;
static const float TILT = -0.18f;             // radians, about the embryo's own side axis

static void place(ObjMesh &mesh)
{
    // The camera rests at azimuth 315 rad about y: toward it (c), and its picture's right (r).
    const double rest = 315.0;
    V3 c = {(float)std::sin(rest), 0, (float)std::cos(rest)};
    V3 r = {c.z, 0, -c.x};
    V3 up = {0, 1, 0};
    V3 centre = r * -CENTRE_DISTANCE + up * CENTRE_HEIGHT;
    float ct = std::cos(TILT), st = std::sin(TILT);
    auto toScene = [&](V3 l, bool direction) {
        V3 t = {l.x * ct - l.y * st, l.x * st + l.y * ct, l.z};
        V3 w = r * t.x + up * t.y + c * t.z;
        return direction ? w : centre + w * EMBRYO_SCALE;
    };
    float nearest = 1e9f;
    for (size_t v = 0; v < mesh.positions.size(); v++) {
        V3 p = toScene({mesh.positions[v].x, mesh.positions[v].y, mesh.positions[v].z}, false);
        V3 n = toScene({mesh.normals[v].x, mesh.normals[v].y, mesh.normals[v].z}, true);
        mesh.positions[v] = {p.x, p.y, p.z};
        mesh.normals[v] = {n.x, n.y, n.z};
        nearest = std::min(nearest, length(p));
    }
    if (nearest < EARTH_RADIUS * 1.08f)
        fail("the embryo reaches into the earth's atmosphere");
}

// ---- the earth ---------------------------------------------------------------------------

static ObjMesh earthMesh()
{
    const double pi = 3.14159265358979323846;
    ObjMesh mesh;
    auto vertex = [&](int i, int j, float u) {
        double lon = -pi + 2 * pi * i / EARTH_SLICES, lat = pi / 2 - pi * j / EARTH_STACKS;
        double x = std::cos(lat) * std::sin(lon), y = std::sin(lat), z = std::cos(lat) * std::cos(lon);
        if (j == 0 || j == EARTH_STACKS)
            x = z = 0;
        ObjMesh::V n = {(float)x, (float)y, (float)z};
        return mesh.addVertex({n.x * EARTH_RADIUS, n.y * EARTH_RADIUS, n.z * EARTH_RADIUS}, n,
                              {u, (float)(1.0 - (double)j / EARTH_STACKS)});
    };
    std::vector<uint32_t> ring((size_t)(EARTH_STACKS + 1) * (EARTH_SLICES + 1));
    for (int j = 1; j < EARTH_STACKS; j++)
        for (int i = 0; i <= EARTH_SLICES; i++)
            ring[(size_t)j * (EARTH_SLICES + 1) + i] = vertex(i, j, (float)i / EARTH_SLICES);
    auto at = [&](int i, int j) { return ring[(size_t)j * (EARTH_SLICES + 1) + i]; };
    // Counter-clockwise seen from outside: with east to the right, (west, east, below) faces out.
    for (int i = 0; i < EARTH_SLICES; i++) {
        float um = (i + 0.5f) / EARTH_SLICES;
        mesh.addTriangle(vertex(i, 0, um), at(i, 1), at(i + 1, 1));
        mesh.addTriangle(vertex(i, EARTH_STACKS, um), at(i + 1, EARTH_STACKS - 1), at(i, EARTH_STACKS - 1));
    }
    for (int j = 1; j < EARTH_STACKS - 1; j++)
        for (int i = 0; i < EARTH_SLICES; i++) {
            mesh.addTriangle(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            mesh.addTriangle(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
    return mesh;
}

int main()
{
    buildSpine();
    buildCord();
    ObjMesh body = surfaceNets();
    shadingData(body);
    place(body);
    writeOBJ("data/embryo.obj", body, "curled human embryo of about seven weeks, beside the earth; "
             "vt = (thinness, eye pigment or -organ)");
    printf("embryo: %zu vertices, %zu triangles\n", body.positions.size(), body.triangles.size() / 3);
    writeOBJ("data/earth.obj", earthMesh(), "the earth: UV sphere of radius 4.5, north +y, longitude 0 at +z");
    return 0;
}
