// embryo.vs - the embryo of the closing scene. The mesh stands in the scene's coordinates (no
// model matrix). Its texture coordinates are not an image's: u is how thin the body is under
// the vertex, v the eye's pigment (positive) or the heart and liver showing through (negative).
// The normals come from the mesh's own vertex array (location 1), set up when it was loaded.
#version 410 core

layout(location = 0) in vec3 vertex;
layout(location = 1) in vec3 normal;
layout(location = 3) in vec2 tcoord;

uniform mat4 pmatrix;
uniform mat4 camera;

out vec3 position;     // scene coordinates
out vec3 surface;      // the normal, in the scene's coordinates
out vec2 tissue;       // thinness, pigment or organ
out vec3 eye;          // the camera's position
out vec3 fill;         // the faint blue light the earth beside it lends

void main()
{
    position = vertex;
    surface = normal;
    tissue = tcoord;
    // The camera is a rigid transform: its position is -R^T t.
    eye = -transpose(mat3(camera)) * camera[3].xyz;
    // The earth at the origin lights the side turned to it; it varies slowly over the body,
    // so once per vertex is enough.
    fill = vec3(0.056, 0.091, 0.158) * (dot(normal, normalize(-vertex)) * 0.5 + 0.5);
    gl_Position = pmatrix * camera * vec4(vertex, 1.0);
}
