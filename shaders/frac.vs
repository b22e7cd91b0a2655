// frac.vs - one vertex of the fractal of cubes (seconds 180 to 255), drawn 100 or 120 times a
// frame: over a million vertices on the drawing thread of a software rasteriser, and tiny
// triangles that each cost the pixel stage a whole block of pixels. So faces turned away are
// dropped here, whatever is the same over a face is worked out here, once per vertex, and
// handed on flat; frac.fs keeps only what changes across a face.
//
// The mesh carries positions and face normals only; everything else is read from the geometry.
// The object is a cube of half-edge 5 at the origin with cubes of a third of the edge centred
// on its corners, three generations deep. Counted in 27ths of 5, every coordinate of a
// generation-g vertex is a sum 27 +- 9 +- 3 +- 1 (signs aside) that stops at the digit of
// that generation (27 for the root, 9 for its children, 3, then 1): the lowest digit
// present names the generation, its sign the corner of the vertex, and the digit above it
// the corner of the parent on which the cube sits.
//
// The program's only inputs are the three matrices, so the demo time is read back from where
// the camera stands: it falls FRACTAL_FALL_SPEED units a second, at y = -v t over the wall
// and passing y = 0 at SHAFT_TOP_TIME in the shaft (whose camera stays above y = -1000).
#version 410 core

layout(location = 0) in vec3 vertex;
layout(location = 1) in vec3 normal;

uniform mat4 pmatrix;
uniform mat4 camera;
uniform mat4 model;

// Few outputs: the rasteriser sets up every component of every output for every triangle.
out vec3 toEye;          // object space, from this point to the eye
out vec3 across;         // position on the face in its own cube, -1 to 1 on the two axes
                         // across it; on the face's own axis +-2, the side it faces
out vec3 beside;         // on the three faces that cut into the parent: how far outside it
                         // toward the parent's side on each axis (0 inside); elsewhere 4
flat out vec4 base;      // rgb: the face's colour under the fixed lights; a: how hot its edges burn
flat out vec4 beat;      // x: generation, 0 (the root) to 3 (the smallest cubes); y: how far
                         // the beat's front has run down the shaft; z: its strength; w: flash

#include "fractal.glsl"   // TINT, one colour per generation
// Key light (upper left, behind the camera) and a cool fill from below, in world space.
const vec3 KEY = vec3(-0.5, 0.6, -0.62);
const vec3 FILL = vec3(0.55, 0.3, 0.78);

// Clip-space depth of a projection from 2 to FAR_PLANE: z = DEPTH_A z_eye + DEPTH_B.
const float DEPTH_A = -(FAR_PLANE + 2.0) / (FAR_PLANE - 2.0);
const float DEPTH_B = -4.0 * FAR_PLANE / (FAR_PLANE - 2.0);

void main()
{
    // The generation, this vertex's corner and the parent's side, from the digits.
    vec3 q = floor(vertex * 5.4 + 0.5);              // in 27ths of 5: whole numbers
    float a = abs(q.x);
    bool by27 = mod(a, 27.0) == 0.0, by9 = mod(a, 9.0) == 0.0, by3 = mod(a, 3.0) == 0.0;
    float g = by27 ? 0.0 : by9 ? 1.0 : by3 ? 2.0 : 3.0;
    float unit = by27 ? 27.0 : by9 ? 9.0 : by3 ? 3.0 : 1.0;    // the generation's digit
    vec3 corner = q - 3.0 * unit * floor(q / (3.0 * unit) + 0.5);     // +-unit
    vec3 centre = q - corner;
    vec3 above = centre - 9.0 * unit * floor(centre / (9.0 * unit) + 0.5);   // +-3 unit, 0 for the root
    vec3 toParent = -above / (3.0 * unit);
    vec3 local = corner / unit;
    across = local * (1.0 - abs(normal)) + 2.0 * normal;
    beside = dot(normal, toParent) > 0.5 ? -local * (1.0 - abs(normal)) * toParent : vec3(4.0);

    // The eye in world space from the view matrix (its rows are the camera's axes), then in
    // the copy's own frame (the model matrix is a rotation and a translation).
    vec3 eye = -(camera[3].xyz * mat3(camera));
    mat3 turn = mat3(model);
    toEye = (eye - model[3].xyz) * turn - vertex;

    // The demo time, and the beat: from the drop on, a flash on every beat, stronger on the
    // kick and snare of the half-time groove (every other beat), and a front of light that
    // runs down the shaft from the camera; a great flash on the drop itself. Before it, the
    // smallest cubes heat up through the two-second rise after the greetings.
    bool shaft = eye.y > -1000.0;
    float t = (shaft ? SHAFT_TOP_TIME : 0.0) - eye.y / FRACTAL_FALL_SPEED;
    float after = t > DROP_TIME ? 1.0 : 0.0;
    float sinceBeat = mod(t, BEAT_SECONDS) / BEAT_SECONDS;      // 0 to 1 through the beat
    float fade = 1.0 - sinceBeat;
    float accent = mod(t, 2.0 * BEAT_SECONDS) < BEAT_SECONDS ? 1.0 : 0.55;
    float drop = max(1.0 - (t - DROP_TIME) / 1.5, 0.0);
    float flash = after * (fade * fade * fade * accent + 1.6 * drop * drop);
    float rise = smoothstep(GREETINGS_END_TIME, DROP_TIME, t) * (1.0 - after);
    beat = vec4(g, 30.0 + 200.0 * sinceBeat, after * accent * fade, flash);

    // The face under the fixed lights: the key's diffuse and a wrapped fill; the smallest
    // cubes run hot, more so in the rise and on the beat.
    vec3 key = KEY * turn;
    vec3 fill = FILL * turn;
    vec3 tint = TINT[int(g)];
    float diffuse = max(dot(normal, key), 0.0);
    float wrap = 0.5 + 0.5 * dot(normal, fill);
    float heat = (g == 3.0 ? 0.35 : g == 2.0 ? 0.1 : 0.0) * (0.4 + 1.6 * rise + 1.2 * flash);
    base = vec4(tint * (0.05 + 0.95 * diffuse * vec3(1.0, 0.94, 0.86) + 0.28 * wrap * vec3(0.35, 0.45, 0.8)), heat);

    vec4 seen = camera * (model * vec4(vertex, 1.0));
    gl_Position = pmatrix * seen;
    // Faces of neighbouring generations run parallel a fifth of a unit apart: too close for
    // the depth buffer's steps a hundred units down the shaft under the shared near plane
    // of 0.1. In the shaft nothing on screen comes nearer than 3.5 units, so depth is spread
    // from a near plane of 2 instead, twenty times finer. Over the wall the shared depth
    // stays: the greetings share the buffer until 195 s.
    if (shaft)
        gl_Position.z = DEPTH_A * seen.z + DEPTH_B;
    // Every vertex belongs to one face, and all points of a flat face see the eye on the
    // same side of it: a face turned away (the cubes are closed, it cannot be seen) is sent
    // beyond the far plane whole and never reaches the rasteriser. The director's GL state
    // has no face culling; this halves the triangles that are set up and shaded.
    if (dot(normal, toEye) <= 0.0)
        gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
}
