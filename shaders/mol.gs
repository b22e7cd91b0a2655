// mol.gs - passes the atom spheres' triangles on, dropping those that cannot be seen:
// atoms of a molecule that is not on at this moment (and atoms that have shrunk away),
// triangles facing away from the camera or without area (at the sphere poles), and
// triangles wholly outside one side of the view. On a software rasteriser vertex and
// primitive work is the cost of this scene, so nothing is passed on that is not drawn.
#version 410 core

layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

in VertexData {
    flat uvec4 words;   // normal and exposure (-1 when the atom is not drawn), colour and glow
} gs_in[];

out FragmentData {
    vec4 normal;
    flat vec4 color;
} gs_out;

void main()
{
    // All three corners belong to one atom. Its exposure is -1 when it is not drawn, packed
    // to 0; any other is 0 or more, packed to at least 0x7fff.
    if ((gs_in[0].words.y >> 16) < 0x4000u)
        return;
    vec4 c0 = gl_in[0].gl_Position, c1 = gl_in[1].gl_Position, c2 = gl_in[2].gl_Position;
    // Behind or at the eye: nothing to see of it (and its projection would mislead the tests below).
    if (c0.w < 0.5 || c1.w < 0.5 || c2.w < 0.5)
        return;
    // Outside the view: all three corners beyond the same side.
    if ((c0.x > c0.w && c1.x > c1.w && c2.x > c2.w) || (c0.x < -c0.w && c1.x < -c1.w && c2.x < -c2.w) ||
        (c0.y > c0.w && c1.y > c1.w && c2.y > c2.w) || (c0.y < -c0.w && c1.y < -c1.w && c2.y < -c2.w))
        return;
    // Facing away, or no area: the winding on screen. Every sphere triangle turns the same
    // way seen from outside, clockwise on screen.
    vec2 a = c0.xy / c0.w, b = c1.xy / c1.w, d = c2.xy / c2.w;
    vec2 ab = b - a, ad = d - a;
    if (ab.x * ad.y - ab.y * ad.x >= 0.0)
        return;

    for (int i = 0; i < 3; i++) {
        uvec4 v = gs_in[i].words;
        gs_out.normal = vec4(unpackUnorm2x16(v.x), unpackUnorm2x16(v.y)) * 2.0 - 1.0;
        gs_out.color = vec4(unpackUnorm2x16(v.z), unpackUnorm2x16(v.w)) * 2.0;
        gl_Position = gl_in[i].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
