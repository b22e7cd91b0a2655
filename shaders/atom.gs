// atom.gs - passes the nucleus's triangles on, dropping those that face away from the
// camera: every nucleon is a closed sphere wound counter-clockwise seen from outside, so
// a triangle turning clockwise on screen is on its far side. On a software rasteriser this
// halves the triangles that reach the pixel stage.
#version 410 core

layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

in VertexData {
    vec3 world;
    vec3 normal;
    flat vec2 kind;
} gs_in[];

out FragmentData {
    vec3 world;
    vec3 normal;
    flat vec2 kind;
} gs_out;

void main()
{
    vec4 c0 = gl_in[0].gl_Position, c1 = gl_in[1].gl_Position, c2 = gl_in[2].gl_Position;
    // The camera never comes nearer than 7 units; a corner at or behind the eye would only
    // mislead the winding test.
    if (c0.w < 0.1 || c1.w < 0.1 || c2.w < 0.1)
        return;
    vec2 a = c0.xy / c0.w, ab = c1.xy / c1.w - a, ad = c2.xy / c2.w - a;
    if (ab.x * ad.y - ab.y * ad.x <= 0.0)
        return;
    for (int i = 0; i < 3; i++) {
        gs_out.world = gs_in[i].world;
        gs_out.normal = gs_in[i].normal;
        gs_out.kind = gs_in[i].kind;
        gl_Position = gl_in[i].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
