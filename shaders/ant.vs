#version 410 core
// ant.vs - the ant program's vertex stage: hands the mesh through unchanged; the geometry
// stage places copies and projects, so every vertex stays in world (or plant) space here.

in vec3 vertex;
in vec3 normal;
in vec2 textcoord;

out vec3 vPosition;
out vec3 vNormal;
out vec2 vTexcoord;

void main()
{
    vPosition = vertex;
    vNormal = normal;
    vTexcoord = textcoord;
}
