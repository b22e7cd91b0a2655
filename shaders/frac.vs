// frac.vs - one vertex of the fractal of cubes (seconds 180 to 255), drawn 100 or 120 times a
// frame: over a million vertices, each shaded on the drawing thread of a software rasteriser,
// so this stage does only what the per-pixel work cannot do without it.
//
// The mesh carries positions and face normals only; everything else is read from the geometry.
// The object is a cube of half-edge 5 at the origin with cubes of a third of the edge centred
// on its corners, three generations deep. Counted in 27ths of 5, every coordinate of a
// generation-g vertex is a sum 27 +- 9 +- 3 +- 1 (signs aside) that stops at the digit of
// that generation (27 for the root, 9 for its children, 3, then 1): the lowest digit
// present names the generation, its sign the corner of the vertex, and the digit above it
// the corner of the parent on which the cube sits.
#version 410 core

layout(location = 0) in vec3 vertex;
layout(location = 1) in vec3 normal;

uniform mat4 pmatrix;
uniform mat4 camera;
uniform mat4 model;

out vec3 toEye;        // object space, from this point to the eye
out vec3 local;        // position in its own cube, -1 to 1 on every axis
flat out vec3 face;    // the face's normal, object space
flat out vec4 cell;    // xyz: direction from the cube toward its parent's centre (0 for the
                       // root); w: generation, 0 (the root) to 3 (the smallest cubes)

// Clip-space depth of a projection from 2 to FAR_PLANE: z = DEPTH_A z_eye + DEPTH_B.
const float DEPTH_A = -(FAR_PLANE + 2.0) / (FAR_PLANE - 2.0);
const float DEPTH_B = -4.0 * FAR_PLANE / (FAR_PLANE - 2.0);

void main()
{
    vec3 q = floor(vertex * 5.4 + 0.5);              // in 27ths of 5: whole numbers
    float a = abs(q.x);
    bool by27 = mod(a, 27.0) == 0.0, by9 = mod(a, 9.0) == 0.0, by3 = mod(a, 3.0) == 0.0;
    float g = by27 ? 0.0 : by9 ? 1.0 : by3 ? 2.0 : 3.0;
    float unit = by27 ? 27.0 : by9 ? 9.0 : by3 ? 3.0 : 1.0;    // the generation's digit
    vec3 corner = q - 3.0 * unit * floor(q / (3.0 * unit) + 0.5);     // +-unit: this vertex's digit
    vec3 centre = q - corner;
    vec3 above = centre - 9.0 * unit * floor(centre / (9.0 * unit) + 0.5);   // +-3 unit, 0 for the root
    local = corner / unit;
    cell = vec4(-above / (3.0 * unit), g);
    face = normal;

    // The eye in world space from the view matrix (its rows are the camera's axes), then in
    // the copy's own frame (the model matrix is a rotation and a translation).
    vec3 eye = -(camera[3].xyz * mat3(camera));
    toEye = (eye - model[3].xyz) * mat3(model) - vertex;

    vec4 seen = camera * (model * vec4(vertex, 1.0));
    gl_Position = pmatrix * seen;
    // Faces of neighbouring generations run parallel a fifth of a unit apart: too close for
    // the depth buffer's steps a hundred units down the shaft under the shared near plane
    // of 0.1. In the shaft (its camera stays above y = -1000, the wall's below) nothing on
    // screen comes nearer than 3.5 units, so depth is spread from a near plane of 2 instead,
    // twenty times finer. Over the wall the shared depth stays: the greetings share it.
    if (eye.y > -1000.0)
        gl_Position.z = DEPTH_A * seen.z + DEPTH_B;
}
