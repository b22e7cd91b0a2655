// greet_meshes.cpp - generator of the greetings tunnel's two meshes:
//   data/arc.obj      one arc of the tunnel: a bevelled band bent round the y axis
//   data/keperno.obj  the screen that carries a greeting logo, with a thin raised frame
//
// The scene places both on the y axis, along which the camera flies (looking down -y, with -z
// up on the picture), and turns each screen half a turn about y. Both meshes face +y, the
// way the camera comes from.
//
// Texture coordinates tell the shaders what they are drawing:
//   arc:     u runs along the arc from 0 to 1; v = 0.125 f + 0.1 s names the facet f of the
//            band's profile (0 front, 1 outer front bevel, 2 outer rim, 3 outer back bevel,
//            4 back, 5 inner back bevel, 6 inner rim, 7 inner front bevel; the odd ones are
//            the bevels) and s runs 0 to 1 across it; the two end caps have v = 1.05
//   screen:  the logo fills u and v 0 to 1 on the picture; the frame has coordinates beyond
//            0..1 in the same mapping, so "outside the unit square" means "frame".
#include "common.h"

#include <cmath>        // cos, sin
#include <string>       // file names

// ---- the arc ------------------------------------------------------------------------------
// The band's profile is centred 7 units from the axis: a camera on the axis flies through its
// middle, and a screen of half-diagonal 6.1 fits inside its inner rim (6.65). Successive arcs
// stand 10 units apart, so the profile is 1.4 deep along y.
static const double ARC_RADIUS = 7.0;
static const double HALF_THICK = 0.35;     // radial half-thickness
static const double HALF_DEPTH = 0.70;     // half-depth along y
static const double BEVEL = 0.20;          // the chamfer on every edge
static const double SPAN = 250.0;          // degrees of the circle that the arc covers
static const int SEGMENTS = 36;            // about 7 degrees each: no facet shows at 7 units

using V3 = Vec3<double>;

// A point of the band at angle a (radians) with profile offsets dr (radial) and dy (axial).
static V3 bandPoint(double a, double dr, double dy)
{
    double r = ARC_RADIUS + dr;
    return {r * std::cos(a), dy, r * std::sin(a)};
}

static ObjMesh::V f(V3 v) { return {(float)v.x, (float)v.y, (float)v.z}; }

static void makeArc()
{
    // The profile's eight corners (radial, axial), going round from the front face's outer end.
    const double a = HALF_THICK, b = HALF_DEPTH, c = BEVEL;
    const double profile[8][2] = {{a - c, b}, {a, b - c}, {a, -(b - c)}, {a - c, -b},
                                  {-(a - c), -b}, {-a, -(b - c)}, {-a, b - c}, {-(a - c), b}};
    ObjMesh mesh;
    const double start = -SPAN / 2 * M_PI / 180, step = SPAN / SEGMENTS * M_PI / 180;
    // Facet k runs from corner k - 1 to corner k (facet 0, the front, from corner 7 to 0).
    for (int k = 0; k < 8; k++) {
        const double *p0 = profile[(k + 7) % 8], *p1 = profile[k];
        // The facet's outward normal in the profile plane: the edge turned a quarter.
        double er = p1[0] - p0[0], ey = p1[1] - p0[1], len = std::sqrt(er * er + ey * ey);
        double nr = -ey / len, ny = er / len;
        std::vector<uint32_t> ring0, ring1;
        for (int s = 0; s <= SEGMENTS; s++) {
            double ang = start + s * step;
            V3 radial = {std::cos(ang), 0, std::sin(ang)};
            V3 n = normalized(radial * nr + V3{0, ny, 0});
            float u = (float)s / SEGMENTS;
            ring0.push_back(mesh.addVertex(f(bandPoint(ang, p0[0], p0[1])), f(n), {u, (float)(0.125 * k)}));
            ring1.push_back(mesh.addVertex(f(bandPoint(ang, p1[0], p1[1])), f(n), {u, (float)(0.125 * k + 0.1)}));
        }
        for (int s = 0; s < SEGMENTS; s++) {
            mesh.addTriangle(ring0[s], ring1[s], ring1[s + 1]);
            mesh.addTriangle(ring0[s], ring1[s + 1], ring0[s + 1]);
        }
    }
    // End caps: the profile as a flat octagon, facing along the arc's tangent outward.
    for (int end = 0; end < 2; end++) {
        double ang = start + (end ? SEGMENTS * step : 0);
        V3 tangent = {-std::sin(ang), 0, std::cos(ang)};
        V3 n = end ? tangent : tangent * -1.0;
        uint32_t first = (uint32_t)mesh.positions.size();
        for (int k = 0; k < 8; k++)
            mesh.addVertex(f(bandPoint(ang, profile[k][0], profile[k][1])), f(n), {(float)end, 1.05f});
        for (int k = 1; k < 7; k++)
            mesh.addTriangle(first, first + k, first + k + 1);
    }
    writeOBJ("data/arc.obj", mesh, "one arc of the greetings tunnel: a bevelled band, 250 degrees of a ring of radius 7");
}

// ---- the screen ---------------------------------------------------------------------------
// The picture is 10 x 5.625 (16:9) in the plane y = 0. After the scene's half turn about y and
// with the camera's up along -z, the picture's right lies toward -x and its top toward +z in
// the mesh, so u grows toward -x and v toward +z.
static const double HALF_W = 5.0, HALF_H = 2.8125;
static const double FRAME = 0.26;          // width of the frame around the picture
static const double RAISE = 0.10;          // how far the frame stands out of the picture

// Texture coordinates of a point (x, z) of the screen's plane, beyond 0..1 on the frame.
static ObjMesh::T screenUV(double x, double z)
{
    return {(float)(0.5 - x / (2 * HALF_W)), (float)(0.5 + z / (2 * HALF_H))};
}

// A flat quad of four points (in order round it) with one normal.
static void quad(ObjMesh &mesh, const V3 p[4], V3 n)
{
    uint32_t i[4];
    for (int k = 0; k < 4; k++)
        i[k] = mesh.addVertex(f(p[k]), f(n), screenUV(p[k].x, p[k].z));
    mesh.addTriangle(i[0], i[1], i[2]);
    mesh.addTriangle(i[0], i[2], i[3]);
}

static void makeScreen()
{
    ObjMesh mesh;
    const V3 front = {0, 1, 0};
    // The picture, facing +y.
    const V3 picture[4] = {{HALF_W, 0, -HALF_H}, {-HALF_W, 0, -HALF_H}, {-HALF_W, 0, HALF_H}, {HALF_W, 0, HALF_H}};
    quad(mesh, picture, front);
    // The frame, side by side: an inner bevel rising from the picture's edge, a flat top, an
    // outer bevel falling to the back plane; each side's corners are mitred.
    const double in = 0.0, mid0 = FRAME * 0.35, mid1 = FRAME * 0.65, out = FRAME;
    const double heights[4] = {0, RAISE, RAISE, 0};
    const double offsets[4] = {in, mid0, mid1, out};
    // Sides as (direction of the side's outward normal in x, z) with the half extents.
    const double sides[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    for (int s = 0; s < 4; s++) {
        double ox = sides[s][0], oz = sides[s][1];
        double tx = -oz, tz = ox;   // along the side
        double hx = HALF_W, hz = HALF_H;
        for (int band = 0; band < 3; band++) {
            V3 p[4];
            double o0 = offsets[band], o1 = offsets[band + 1];
            double y0 = heights[band], y1 = heights[band + 1];
            // Corner of the picture's rectangle grown by o along the side's two ends.
            auto corner = [&](double o, double along, double y) {
                double ex = ox * (hx + o) + tx * along * (std::fabs(tx) * hx + std::fabs(tz) * hz + o);
                double ez = oz * (hz + o) + tz * along * (std::fabs(tx) * hx + std::fabs(tz) * hz + o);
                return V3{ex, y, ez};
            };
            p[0] = corner(o0, -1, y0);
            p[1] = corner(o1, -1, y1);
            p[2] = corner(o1, 1, y1);
            p[3] = corner(o0, 1, y0);
            double dy = y1 - y0, dr = o1 - o0;
            V3 n = normalized(V3{ox * -dy, dr, oz * -dy});
            quad(mesh, p, n);
        }
    }
    // A back plate, so that nothing of the tunnel shows through the screen from behind.
    const V3 back[4] = {{HALF_W + FRAME, -0.02, -HALF_H - FRAME}, {HALF_W + FRAME, -0.02, HALF_H + FRAME},
                        {-HALF_W - FRAME, -0.02, HALF_H + FRAME}, {-HALF_W - FRAME, -0.02, -HALF_H - FRAME}};
    quad(mesh, back, {0, -1, 0});
    writeOBJ("data/keperno.obj", mesh, "the greetings screen: a 16:9 picture of 10 x 5.625 in a raised frame, facing +y");
}

int main()
{
    makeArc();
    makeScreen();
    return 0;
}
