// pp.vs - one of the atom scene's eight light points. The position comes from the scene's
// light buffer (attribute location 0); which light it is, from its place in the buffer.
#version 410 core

layout(location = 0) in vec3 vertex;

uniform mat4 camera;

out PointData {
    flat int light;
} vs;

void main()
{
    vs.light = gl_VertexID & 7;
    gl_Position = camera * vec4(vertex, 1.0);     // view space; the geometry stage projects
}
