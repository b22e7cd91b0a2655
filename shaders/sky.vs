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

    // The opening scene draws its ground right after the sky, and from the clearing where its
    // camera stands (within CLEARING_RADIUS of the ant across, CLEARING_LOW to CLEARING_HIGH
    // high; no other scene's camera comes there) the ground hides every direction more than
    // 8.6 degrees below the horizon: it lies higher than 14.4 everywhere within 180 of the
    // ant, and such a ray from 25 high is lower than that within 70 units. The dome's
    // triangles there would be shaded for nothing (nine tenths of the screen in most shots),
    // so their corners move a hair past the far plane, keeping their place on screen: a
    // triangle with all three corners moved is clipped away whole; one across the line keeps
    // all but a sliver next to its moved corners (about a hundredth of its edges), well below
    // the line.
    bool clearing = length(eye.xy - vec2(ANT_X, ANT_Y)) < CLEARING_RADIUS && eye.z > CLEARING_LOW &&
                    eye.z < CLEARING_HIGH;
    if (clearing && direction.z < GROUND_HIDES_BELOW * length(direction))
        gl_Position.z = gl_Position.w * 1.00001;
}
