// msg.vs - one vertex of a greeting screen (greetings scene). The screen's mesh faces the
// camera after its half turn; the demo time comes from the view matrix as in greet.vs.
#version 410 core

in vec3 vertex;
in vec3 normals;
in vec2 tcoord;

uniform mat4 pmatrix;
uniform mat4 camera;
uniform mat4 model;

out ScreenData {
    vec3 position;        // view space
    vec3 normal;          // view space
    vec2 uv;              // 0..1 on the picture, beyond it on the frame
    flat float seconds;
} vs;

void main()
{
    vec4 view = camera * (model * vec4(vertex, 1.0));
    vs.position = view.xyz;
    vs.normal = mat3(camera) * (mat3(model) * normals);
    vs.uv = tcoord;
    vs.seconds = camera[3].z / TUNNEL_SPEED;
    gl_Position = pmatrix * view;
}
