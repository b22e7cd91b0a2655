// sky_dome.cpp - generator of the night-sky dome, data/sky.obj: a sphere of radius 200 around
// the origin, seen from inside. The sky shader scales it by the scene's "size" (1, or 3 for the
// molecule scene whose camera stands 141 units out) and, with the far plane at 1500, even the
// largest dome stays inside the view volume from every scene's camera.
//
// The shader derives the image coordinates from the view direction per fragment, so the mesh's
// own texture coordinates only have to be sound: an equirectangular (u = longitude, v = latitude)
// layout with a doubled seam column (u = 0 and u = 1 at the same place, so no triangle
// interpolates across the wrap) and one pole vertex per slice at the slice's mid-longitude.
#include "common.h"

#include <cmath>      // sin, cos
#include <utility>    // std::swap
#include <vector>     // the vertex rings

static const float RADIUS = 200.0f;
static const int SLICES = 64;    // around the vertical (z) axis
static const int STACKS = 32;    // from pole to pole

int main()
{
    const double pi = 3.14159265358979323846;
    ObjMesh mesh;
    // Vertex (i, j): longitude -pi + 2pi i/SLICES, latitude pi/2 - pi j/STACKS (j = 0 is the north pole).
    auto vertex = [&](int i, int j, float u) {
        double lon = -pi + 2 * pi * i / SLICES, lat = pi / 2 - pi * j / STACKS;
        double x = std::cos(lat) * std::cos(lon), y = std::cos(lat) * std::sin(lon), z = std::sin(lat);
        if (j == 0 || j == STACKS)
            x = y = 0;               // exact poles
        ObjMesh::V p = {(float)(x * RADIUS), (float)(y * RADIUS), (float)(z * RADIUS)};
        ObjMesh::V n = {(float)-x, (float)-y, (float)-z};   // normals face in, toward the viewer
        return mesh.addVertex(p, n, {u, (float)(1.0 - (double)j / STACKS)});
    };
    // Front faces are the ones seen from inside: their winding makes the face normal point
    // toward the centre.
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        const ObjMesh::V &pa = mesh.positions[a], &pb = mesh.positions[b], &pc = mesh.positions[c];
        float ux = pb.x - pa.x, uy = pb.y - pa.y, uz = pb.z - pa.z;
        float vx = pc.x - pa.x, vy = pc.y - pa.y, vz = pc.z - pa.z;
        float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        float cx = (pa.x + pb.x + pc.x), cy = (pa.y + pb.y + pc.y), cz = (pa.z + pb.z + pc.z);
        if (nx * cx + ny * cy + nz * cz > 0)
            std::swap(b, c);
        mesh.addTriangle(a, b, c);
    };
    // Shared vertices: the rings between the poles (with the doubled seam column), then one
    // pole vertex per slice at each pole.
    std::vector<uint32_t> ring((size_t)(STACKS + 1) * (SLICES + 1));
    for (int j = 1; j < STACKS; j++)
        for (int i = 0; i <= SLICES; i++)
            ring[(size_t)j * (SLICES + 1) + i] = vertex(i, j, (float)i / SLICES);
    auto at = [&](int i, int j) { return ring[(size_t)j * (SLICES + 1) + i]; };
    for (int i = 0; i < SLICES; i++) {
        float um = (i + 0.5f) / SLICES;
        triangle(vertex(i, 0, um), at(i, 1), at(i + 1, 1));
        triangle(vertex(i, STACKS, um), at(i + 1, STACKS - 1), at(i, STACKS - 1));
    }
    for (int j = 1; j < STACKS - 1; j++)
        for (int i = 0; i < SLICES; i++) {
            triangle(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            triangle(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
    writeOBJ("data/sky.obj", mesh, "night-sky dome: sphere of radius 200 seen from inside, equirectangular texture coordinates");
    return 0;
}
