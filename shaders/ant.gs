#version 410 core
// ant.gs - the ant program's geometry stage.
//
// "clone" 0 (the ant, the ground): each triangle passes once, projected; triangles that face
// away from the camera or lie wholly outside one side of the view are dropped here, which
// spares the rasteriser half the work.
//
// "clone" 1 (the plant): the one plant mesh, a clump of grass and flowering herbs, becomes a
// field of 26 clumps around the ant. Every copy has its own place on the ground relief, turn,
// lean, size and tint, and is one of three kinds: grass alone, herbs alone, or both (the herbs
// are the part of the mesh with u >= 0.5). Copies whose bounds lie outside the view are
// skipped. The field keeps clear of the path that the camera takes low over the ground, and
// the clumps near the ant stay small.
//
// One invocation with room for 26 copies (the most that 1024 output components allow at 13
// floats a vertex): the ant and the ground pass through this stage too, and every further
// invocation would run for each of their triangles as well, so the field gets its density
// from a richer plant mesh rather than from more invocations.

layout(triangles) in;
layout(triangle_strip, max_vertices = 78) out;   // 26 copies x 3 corners, 13 floats each

uniform mat4 pmatrix;
uniform mat4 camera;
uniform int clone;

in vec3 vPosition[];
in vec3 vNormal[];
in vec2 vTexcoord[];

out vec3 gWorld;           // world position
out vec3 gNormal;          // world normal (not normalised)
out vec2 gTexcoord;
flat out float gVariant;   // 0..1 per plant copy (tint); -1 for the ant and the ground

const int COPIES = 26;
const vec2 ANT = vec2(ANT_X, ANT_Y);   // where the ant stands (the camera's target)

// float reliefHeight(float x, float y): the ground relief, one text with the content generator's.
#include "relief.glsl"

// A well-mixed integer hash and a uniform number in [0, 1) from it.
uint hash(uint x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}
float random(int copy, uint salt)
{
    return float(hash(uint(copy) * 0x9e3779b9u + salt) >> 8) / 16777216.0;
}

// Where copy k stands and how it looks: model matrix, kind (0 tuft, 1 herb, 2 both), tint.
mat4 placement(int k, out int kind, out float variant, out float size)
{
    float angle = float(k) * 2.39996 + random(k, 1u) * 0.6;
    float r;
    if (k < 10) {
        // An inner ring of small clumps that frames the ant without hiding it.
        r = 1.7 + 1.5 * random(k, 2u);
        size = mix(0.52, 0.78, random(k, 3u)) * mix(0.85, 1.1, (r - 1.7) / 1.5);
    } else {
        r = 3.2 + 11.0 * pow(random(k, 2u), 1.7);
        size = mix(0.8, 1.35, random(k, 3u)) * mix(1.0, 1.7, clamp((r - 3.0) / 10.0, 0.0, 1.0));
    }
    vec2 p = ANT + r * vec2(cos(angle), sin(angle));
    // Keep clear of the low camera path along x = 0.29 in front of the ant (a clump reaches
    // up to 0.8 of its size from its foot).
    float off = p.x - 0.29;
    float clear = 1.0 + 0.6 * size;
    if (abs(off) < clear && p.y < ANT.y - 0.6)
        p.x = 0.29 + sign(off + 1e-4) * (clear + abs(off));
    float z = reliefHeight(p.x, p.y) - 0.03 * size;

    float yaw = random(k, 4u) * 6.2832;
    float leanDir = random(k, 5u) * 6.2832;
    float lean = random(k, 6u) * 0.22;
    float stretch = mix(0.85, 1.25, random(k, 7u));
    float t = random(k, 8u);
    kind = t < 0.40 ? 0 : (t < 0.72 ? 1 : 2);
    variant = random(k, 9u);

    float cy = cos(yaw), sy = sin(yaw);
    mat3 turn = mat3(cy, sy, 0.0, -sy, cy, 0.0, 0.0, 0.0, 1.0);
    // Lean: a small rotation about a horizontal axis.
    vec3 axis = vec3(cos(leanDir), sin(leanDir), 0.0);
    float cl = cos(lean), sl = sin(lean);
    mat3 K = mat3(0.0, axis.z, -axis.y, -axis.z, 0.0, axis.x, axis.y, -axis.x, 0.0);
    mat3 tilt = mat3(1.0) + sl * K + (1.0 - cl) * K * K;
    mat3 shape = mat3(size, 0.0, 0.0, 0.0, size, 0.0, 0.0, 0.0, size * stretch);
    mat3 m = tilt * turn * shape;
    return mat4(vec4(m[0], 0.0), vec4(m[1], 0.0), vec4(m[2], 0.0), vec4(p, z, 1.0));
}

// True when a sphere (world centre, radius) lies wholly outside the view.
bool outsideView(vec3 centre, float radius)
{
    vec3 v = (camera * vec4(centre, 1.0)).xyz;
    if (v.z > radius)
        return true;
    float sx = pmatrix[0][0], sy = pmatrix[1][1];
    if (sx * abs(v.x) + v.z > radius * sqrt(sx * sx + 1.0))
        return true;
    if (sy * abs(v.y) + v.z > radius * sqrt(sy * sy + 1.0))
        return true;
    return false;
}

void emit(vec3 world, vec3 normal, vec2 uv, vec4 clip, float variant)
{
    gWorld = world;
    gNormal = normal;
    gTexcoord = uv;
    gVariant = variant;
    gl_Position = clip;
    EmitVertex();
}

void main()
{
    mat4 viewProjection = pmatrix * camera;
    if (clone != 1) {
        vec4 c0 = viewProjection * vec4(vPosition[0], 1.0);
        vec4 c1 = viewProjection * vec4(vPosition[1], 1.0);
        vec4 c2 = viewProjection * vec4(vPosition[2], 1.0);
        // Wholly beyond one side of the view volume.
        if ((c0.x > c0.w && c1.x > c1.w && c2.x > c2.w) || (c0.x < -c0.w && c1.x < -c1.w && c2.x < -c2.w) ||
            (c0.y > c0.w && c1.y > c1.w && c2.y > c2.w) || (c0.y < -c0.w && c1.y < -c1.w && c2.y < -c2.w) ||
            (c0.w < 0.0 && c1.w < 0.0 && c2.w < 0.0))
            return;
        // Facing away from the eye (counter-clockwise is the front of every closed mesh).
        vec3 e0 = (camera * vec4(vPosition[0], 1.0)).xyz;
        vec3 e1 = (camera * vec4(vPosition[1], 1.0)).xyz;
        vec3 e2 = (camera * vec4(vPosition[2], 1.0)).xyz;
        if (dot(cross(e1 - e0, e2 - e0), e0) >= 0.0)
            return;
        for (int i = 0; i < 3; i++) {
            vec4 c = i == 0 ? c0 : (i == 1 ? c1 : c2);
            emit(vPosition[i], vNormal[i], vTexcoord[i], c, -1.0);
        }
        EndPrimitive();
        return;
    }

    bool herb = vTexcoord[0].x >= 0.5;
    for (int k = 0; k < COPIES; k++) {
        int kind;
        float variant, size;
        mat4 model = placement(k, kind, variant, size);
        if ((herb && kind == 0) || (!herb && kind == 1))
            continue;
        if (outsideView(model[3].xyz + vec3(0.0, 0.0, 0.55 * size), 1.05 * size))
            continue;
        mat3 turn = mat3(model);
        for (int j = 0; j < 3; j++) {
            vec3 world = (model * vec4(vPosition[j], 1.0)).xyz;
            emit(world, turn * vNormal[j], vTexcoord[j], viewProjection * vec4(world, 1.0), variant);
        }
        EndPrimitive();
    }
}
