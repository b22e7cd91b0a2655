// mol.gs - turns each atom into one small hexagon facing the camera, on which the pixel stage
// works out the sphere. Each atom's sphere arrives as the loader's 156 triangles; only its
// first triangle makes the hexagon, the others and the atoms that are not on at this moment
// (or have shrunk away) are dropped. On a software rasteriser the triangles set up and the
// pixels shaded are the cost of this scene: a handful of triangles an atom instead of the
// half of its sphere that faces the camera.
#version 410 core

layout(triangles) in;
layout(triangle_strip, max_vertices = 8) out;

uniform mat4 pmatrix;

in VertexData {
    flat uvec4 words;   // colour and glow, shell direction and exposure (-1 when not drawn)
} gs_in[];

out FragmentData {
    noperspective vec2 uv;   // where on the atom's disc, in radii from its middle
    flat uvec4 words;        // colour and glow, shell direction and exposure
    flat vec2 sphere;        // the centre's depth in view space, the radius
} gs_out;

// Triangles per atom sphere (the loader's latitude-longitude sphere: 6 bands of 13 quads,
// two triangles a quad).
const int SPHERE_TRIANGLES = 156;
// llvmpipe runs this stage's whole body for every triangle of every sphere, whichever way
// its branches go, so it does no more than place the hexagon: its corners in strip order
// (0, 1, 5, 2, 4, 3 round it), at 1.12 radii (the sphere and its dark outline, OUTLINE in
// mol.fs) divided by cos(30 degrees). A hexagon covers an eighth fewer pixels than a
// square and costs two corners more; an octagon's eight corners cost more here than its
// pixels save.
const vec2 HEXAGON[6] = vec2[6](vec2(1.2933, 0.0), vec2(0.6467, 1.1200), vec2(0.6467, -1.1200),
                                vec2(-0.6467, 1.1200), vec2(-0.6467, -1.1200), vec2(-1.2933, 0.0));

void main()
{
    if (gl_PrimitiveIDIn % SPHERE_TRIANGLES != 0)
        return;
    // Exposure -1 (not drawn) packs to 0; any other is 0 or more, packed to at least 0x7fff.
    uvec4 words = gs_in[0].words;
    if ((words.w >> 16) < 0x4000u)
        return;
    vec4 s = gl_in[0].gl_Position;   // centre in view space, radius
    for (int i = 0; i < 6; i++) {
        gs_out.uv = HEXAGON[i];
        gs_out.words = words;
        gs_out.sphere = s.zw;
        gl_Position = pmatrix * vec4(s.xy + HEXAGON[i] * s.w, s.z, 1.0);
        EmitVertex();
    }
    EndPrimitive();
}
