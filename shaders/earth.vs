// earth.vs - the globe of the closing scene, turned by "model" about its centre at the origin.
// A sphere's normal is its position's direction, so no normal is read.
#version 410 core

in vec3 vertex;
in vec2 tcoord;

uniform mat4 pmatrix;
uniform mat4 camera;
uniform mat4 model;

out vec3 position;     // scene coordinates
out vec3 surface;      // the normal, in the scene's coordinates
out vec2 uv;           // longitude and latitude in the earth's image
out vec3 eye;          // the camera's position

void main()
{
    vec4 world = model * vec4(vertex, 1.0);
    position = world.xyz;
    surface = mat3(model) * vertex;
    uv = tcoord;
    eye = -transpose(mat3(camera)) * camera[3].xyz;
    gl_Position = pmatrix * camera * world;
}
