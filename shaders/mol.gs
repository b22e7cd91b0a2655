// mol.gs - turns each atom into one small octagon facing the camera, on which the pixel stage
// works out the sphere. Each atom's sphere arrives as the loader's 156 triangles; only its
// first triangle makes the octagon, the others and the atoms that are not on at this moment
// (or have shrunk away) are dropped. On a software rasteriser the triangles set up and the
// pixels shaded are the cost of this scene: a handful of triangles an atom instead of the
// half of its sphere that faces the camera, and an octagon round the circle rather than a
// square (a third fewer pixels). Whatever is the same over an atom is worked out here once,
// not in every pixel.
#version 410 core

layout(triangles) in;
layout(triangle_strip, max_vertices = 8) out;

uniform mat4 pmatrix;
uniform int type;

in VertexData {
    flat uvec4 words;   // colour and glow, shell direction and exposure (-1 when not drawn)
} gs_in[];

out FragmentData {
    noperspective vec2 uv;   // where on the atom's disc, in radii from its middle
    flat vec4 colour;        // base colour (rgb); the centre's depth in view space (a)
    flat vec4 shell;         // the atom's direction from the molecule's middle (xyz); exposure
    flat vec4 burn;          // the light of a burning atom (rgb); the radius (a)
    flat vec4 rim;           // the molecule's rim light (rgb); surface relief (a)
    flat vec3 fill;          // the molecule's fill light
} gs_out;

// Triangles per atom sphere (the loader's latitude-longitude sphere: 6 bands of 13 quads,
// two triangles a quad).
const int SPHERE_TRIANGLES = 156;
// The octagon's corners lie this far out (in radii): round the sphere and its dark outline
// (1.15 radii, OUTLINE in mol.fs), divided by cos(22.5 degrees).
const float OCTAGON = 1.245;

// Each molecule has its own light: embers, a clinical cyan, a cool blue.
const vec3 RIM[3] = vec3[3](vec3(1.0, 0.55, 0.25), vec3(0.35, 0.85, 1.0), vec3(0.55, 0.7, 1.0));
const vec3 FILLTINT[3] = vec3[3](vec3(0.35, 0.25, 0.55), vec3(0.30, 0.35, 0.60), vec3(0.45, 0.30, 0.45));
const vec3 BURN[3] = vec3[3](vec3(1.0, 0.45, 0.12), vec3(0.4, 0.9, 1.0), vec3(0.7, 0.8, 1.0));
// Exposure gained per unit of height along the shell's direction: the depth of the
// molecule's surface relief.
const vec3 RELIEF = vec3(1.0 / 3.0, 1.0 / 1.9, 1.0 / 4.0);

vec3 byMolecule(int m, vec3 a, vec3 b, vec3 c) { return m == 0 ? a : (m == 1 ? b : c); }

void main()
{
    if (gl_PrimitiveIDIn % SPHERE_TRIANGLES != 0)
        return;
    // Exposure -1 (not drawn) packs to 0; any other is 0 or more, packed to at least 0x7fff.
    uvec4 words = gs_in[0].words;
    if ((words.w >> 16) < 0x4000u)
        return;
    int m = clamp(type, 1, 3) - 1;
    vec4 s = gl_in[0].gl_Position;   // centre in view space, radius
    vec4 colour = vec4(unpackUnorm2x16(words.x), unpackUnorm2x16(words.y)) * 2.0;
    gs_out.colour = vec4(colour.rgb, s.z);
    gs_out.shell = vec4(unpackUnorm2x16(words.z), unpackUnorm2x16(words.w)) * 2.0 - 1.0;
    // Burning atoms glow in their own colour, lifted towards the molecule's light.
    gs_out.burn = vec4((colour.rgb * 1.3 + byMolecule(m, BURN[0], BURN[1], BURN[2]) * 0.25) * colour.a, s.w);
    gs_out.rim = vec4(byMolecule(m, RIM[0], RIM[1], RIM[2]), m == 0 ? RELIEF.x : (m == 1 ? RELIEF.y : RELIEF.z));
    gs_out.fill = byMolecule(m, FILLTINT[0], FILLTINT[1], FILLTINT[2]);
    // The corners in strip order: 0, 1, 7, 2, 6, 3, 5, 4 round the octagon.
    for (int i = 0; i < 8; i++) {
        int k = (i & 1) == 1 ? (i + 1) / 2 : (8 - i / 2) % 8;
        float a = 0.7853982 * (float(k) + 0.5);
        vec2 corner = vec2(cos(a), sin(a)) * OCTAGON;
        gs_out.uv = corner;
        gl_Position = pmatrix * vec4(s.xy + corner * s.w, s.z, 1.0);
        EmitVertex();
    }
    EndPrimitive();
}
