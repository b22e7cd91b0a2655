// mol.gs - turns each atom into one square facing the camera, on which the pixel stage works
// out the exact sphere. Each atom's sphere arrives as the loader's 156 triangles; only its first triangle makes the square, the others and
// the atoms that are not on at this moment (or have shrunk away) are dropped. On a software
// rasteriser the triangles set up are a large part of the cost of this scene: one square an
// atom instead of the half of its sphere that faces the camera.
#version 410 core

layout(triangles) in;
layout(triangle_strip, max_vertices = 4) out;

uniform mat4 pmatrix;

in VertexData {
    flat uvec4 words;   // colour and glow, shell direction and exposure (-1 when not drawn)
} gs_in[];

out FragmentData {
    vec3 ray;             // the point on the square in view space: the eye's ray through it
    flat vec4 sphere;     // centre in view space, radius
    flat uvec4 words;
} gs_out;

// Triangles per atom sphere (the loader's latitude-longitude sphere: 6 bands of 12 quads
// plus the band across the seam, two triangles a quad).
const int SPHERE_TRIANGLES = 156;
// Half the square's side in radii: the sphere, the dark outline round it (OUTLINE in
// mol.fs) and the stretch of a sphere seen off the axis of view.
const float SQUARE = 1.26;

void main()
{
    if (gl_PrimitiveIDIn % SPHERE_TRIANGLES != 0)
        return;
    // Exposure -1 (not drawn) packs to 0; any other is 0 or more, packed to at least 0x7fff.
    uvec4 words = gs_in[0].words;
    if ((words.w >> 16) < 0x4000u)
        return;
    vec4 s = gl_in[0].gl_Position;
    float e = s.w * SQUARE;
    for (int i = 0; i < 4; i++) {
        vec3 p = s.xyz + vec3(float(i & 1) * 2.0 - 1.0, float(i >> 1) * 2.0 - 1.0, 0.0) * e;
        gs_out.ray = p;
        gs_out.sphere = s;
        gs_out.words = words;
        gl_Position = pmatrix * vec4(p, 1.0);
        EmitVertex();
    }
    EndPrimitive();
}
