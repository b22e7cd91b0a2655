// mol.gs - passes the atom spheres' triangles on, dropping those that cannot be seen:
// atoms of a molecule that is not on at this moment (and atoms that have shrunk away),
// triangles facing away from the camera or without area (at the sphere poles), and
// triangles wholly outside one side of the view. On a software rasteriser vertex and
// primitive work is the cost of this scene, so nothing is passed on that is not drawn.
#version 410 core

layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

in VertexData {
    vec4 normal;         // xyz: view-space normal; w: exposure, -1 when the atom is not drawn
    flat vec4 color;
} gs_in[];

out FragmentData {
    vec4 normal;
    flat vec4 color;
} gs_out;

void main()
{
    // All three corners belong to one atom.
    if (gs_in[0].normal.w < 0.0)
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
        gs_out.normal = gs_in[i].normal;
        gs_out.color = gs_in[i].color;
        gl_Position = gl_in[i].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
