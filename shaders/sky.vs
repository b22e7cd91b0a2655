// sky.vs - the night-sky dome. The dome is scaled by the scene's "size" about the origin;
// the fragment shader looks the sky up by the direction from the camera, so the stars behave
// as if infinitely far (no parallax, the same size from every scene's camera).
#version 410 core

in vec3 vertex;        // dome position, radius 200 around the origin
in vec3 normal;        // facing in; the sky is looked up by direction, not lit
in vec2 tcoord;        // equirectangular coordinates; recomputed per fragment (see sky.fs)

uniform mat4 pmatrix;
uniform mat4 camera;
uniform float size;

out vec3 direction;    // from the camera to this point of the dome

void main()
{
    vec3 world = vertex * size;
    // The camera is a rigid transform: its position is -R^T t.
    vec3 eye = -transpose(mat3(camera)) * camera[3].xyz;
    direction = world - eye;
    gl_Position = pmatrix * camera * vec4(world, 1.0);
}
