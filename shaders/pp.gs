// pp.gs - grows each light point into two screen-facing squares. The core, a small square
// at the light's own depth, is hidden where a nucleon stands in front of the light. The
// halo, a wide square, lies just in front of the sky, behind everything else in the scene:
// it shows only where the sky is behind it, and where the nucleus is, the nucleus draws the
// same halo itself in front of its surface (atom.fs). The fragment stage gets each corner's
// position in the world, so that it can measure its distance to every light.
#version 410 core

layout(points) in;
layout(triangle_strip, max_vertices = 8) out;

in PointData {
    flat int light;
} gs_in[];

uniform mat4 pmatrix;
uniform mat4 camera;

out SpriteData {
    vec3 world;          // the point of the square in the world (in the plane of its light)
    vec2 offset;         // from the light, world units
    flat int light;
    flat float halo;     // 1 on the halo square, 0 on the core
} gs_out;

// The squares' half sizes in world units: the core, and the halo's reach (its glow has
// fallen below a thousandth there, see haloAt in pp.fs).
const float CORE = 0.16;
const float HALO = 1.3;
// Clip-space depth of the halo square: about 120 units from the eye, behind the nucleus and
// the lights (never further than 22), in front of the sky dome (never nearer than 156).
const float HALO_DEPTH = 0.9985;

void main()
{
    vec4 centre = gl_in[0].gl_Position;     // view space
    if (centre.z > -1.0)                    // at or behind the eye: nothing to draw
        return;
    mat3 toWorld = transpose(mat3(camera));
    vec3 eye = -toWorld * camera[3].xyz;
    const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
    for (int square = 0; square < 2; square++) {
        float size = square == 0 ? CORE : HALO;
        for (int k = 0; k < 4; k++) {
            vec3 p = centre.xyz + vec3(corners[k] * size, 0.0);
            vec4 clip = pmatrix * vec4(p, 1.0);
            if (square == 1)
                clip.z = HALO_DEPTH * clip.w;
            gs_out.world = eye + toWorld * p;
            gs_out.offset = corners[k] * size;
            gs_out.light = gs_in[0].light;
            gs_out.halo = float(square);
            gl_Position = clip;
            EmitVertex();
        }
        EndPrimitive();
    }
}
