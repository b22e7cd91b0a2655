// greet.vs - one vertex of a tunnel arc (greetings scene, seconds 120 to 195).
//
// The scene's camera flies down -y at TUNNEL_SPEED units a second from the origin, so the
// view matrix carries the demo time: its translation along the view axis is TUNNEL_SPEED t.
// The arc's model matrix carries its place in the tunnel (translation y), from which its
// number among the twenty follows: arcs keep their place modulo the tunnel's length, -10 i.
#version 410 core

in vec3 vertex;
in vec3 normal;
in vec2 texco;

uniform mat4 pmatrix;
uniform mat4 camera;
uniform mat4 model;

out ArcData {
    vec3 position;        // view space
    vec3 normal;          // view space
    vec2 uv;              // u along the arc, v the facet of the profile (see content/greet_meshes.cpp)
    flat float seconds;   // the demo time
    flat float parity;    // 0 for even arcs, 1 for odd ones (they spin the other way)
} vs;

void main()
{
    vec4 view = camera * (model * vec4(vertex, 1.0));
    vs.position = view.xyz;
    vs.normal = mat3(camera) * (mat3(model) * normal);
    vs.uv = texco;
    vs.seconds = camera[3].z / TUNNEL_SPEED;
    float index = floor(-model[3].y / ARC_SPACING + 0.5);
    vs.parity = mod(index, 2.0);
    gl_Position = pmatrix * view;
}
