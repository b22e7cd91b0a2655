// frac.vs - one vertex of the fractal of cubes (seconds 180 to 255), drawn 100 or 120 times a
// frame: over a million vertices a frame, and a software rasteriser runs this stage on the
// drawing thread alone. So it keeps to what the pixels cannot do cheaper: the position, where
// the vertex lies on its face, and what is the same over a whole face (handed on flat). The
// fixed-function stage culls the faces turned away (src/fractal.cpp turns it on).
//
// The mesh carries positions and face normals only; everything else is read from the geometry.
// The object is a cube of half-edge 5 at the origin with cubes of a third of the edge centred
// on its corners, three generations deep. Counted in 27ths of 5, every coordinate of a
// generation-g vertex is a sum 27 +- 9 +- 3 +- 1 (signs aside) that stops at the digit of
// that generation (27 for the root, 9 for its children, 3, then 1): the lowest digit
// present names the generation, its sign the corner of the vertex, and the digit above it
// the corner of the parent on which the cube sits.
//
// Vectors on a face are handed to frac.fs in the face's own frame: x and y along its two free
// axes (in the order x, y, z with its own axis left out), z along its outward normal. The
// pixel stage then works in two dimensions where it would otherwise work in three.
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

// Few outputs: the rasteriser sets up every component of every output for every triangle,
// and the pixel stage reads them for every block of pixels; flat ones cost it nothing to
// interpolate, so what is the same over a face is worked out here.
out vec4 toEye;          // xyz: in the face's frame, from this point to the eye; w: the fog
                         // (it changes too slowly to be worth working out per pixel)
out vec4 onFace;         // xy: position on the face in its own cube, -1 to 1 along the free
                         // axes; zw: on the three faces that cut into the parent, how far
                         // outside it toward the parent's side along them (0 inside);
                         // elsewhere 4
flat out vec4 base;      // rgb: the face's colour under the fixed lights; a: how hot its edges burn
flat out vec4 tint;      // rgb: the generation's tint; a: how dark its children's corners make
                         // its faces (none on the smallest cubes, which have no children)
flat out vec3 pulse;     // the beat: x, how bright the lamp flares; y, how far its front has run
                         // down the shaft; z, how brightly the front lights this generation

#include "fractal.glsl"   // TINT, one colour per generation
// Key light (upper left, behind the camera) and a cool fill from below, in world space.
const vec3 KEY = vec3(-0.5, 0.6, -0.62);
const vec3 FILL = vec3(0.55, 0.3, 0.78);

// Clip-space depth of a projection from 2 to FAR_PLANE: z = DEPTH_A z_eye + DEPTH_B.
const float DEPTH_A = -(FAR_PLANE + 2.0) / (FAR_PLANE - 2.0);
const float DEPTH_B = -4.0 * FAR_PLANE / (FAR_PLANE - 2.0);

// What can be left out of a copy, by where its centre lies from the eye: a copy's cubes lie
// within RADIUS of its centre. Beyond GONE the fog leaves less than half a step of 8 bits
// of the brightest flash; beyond SPECKS the smallest cubes are under a pixel across (10/27
// units at 35 degrees over 720 rows) and the fog leaves them less than 2 per cent.
const float RADIUS = 12.83;      // 200/27 times the square root of 3
const float GONE = 580.0 + RADIUS;
const float SPECKS = 430.0 + RADIUS;

void main()
{
    // The position: the model matrix and the camera are turns and moves, so w stays 1.
    mat3 turn = mat3(model);
    vec3 world = turn * vertex + model[3].xyz;
    vec3 seen = mat3(camera) * world + camera[3].xyz;
    gl_Position = pmatrix * vec4(seen, 1.0);

    // The eye in world space from the view matrix (its rows are the camera's axes), and the
    // demo time from its height.
    vec3 eye = -(camera[3].xyz * mat3(camera));
    bool shaft = eye.y > -1000.0;
    float t = (shaft ? SHAFT_TOP_TIME : 0.0) - eye.y / FRACTAL_FALL_SPEED;
    // Faces of neighbouring generations run parallel a fifth of a unit apart: too close for
    // the depth buffer's steps a hundred units down the shaft under the shared near plane
    // of 0.1. In the shaft nothing on screen comes nearer than 3.5 units, so depth is spread
    // from a near plane of 2 instead, twenty times finer. Over the wall the shared depth
    // stays: the greetings share the buffer until 195 s.
    if (shaft)
        gl_Position.z = DEPTH_A * seen.z + DEPTH_B;

    // A copy that cannot show (behind the eye or in the fog) and the specks of a distant one
    // collapse to one point: their triangles have no area, and the rasteriser drops them
    // before clipping or setting them up. Whether a vertex goes depends only on its copy and
    // its generation, so every triangle goes whole or stays.
    vec3 away = model[3].xyz - eye;                          // to the copy's centre
    float far2 = dot(away, away);
    bool unseen = dot(away, vec3(camera[0].z, camera[1].z, camera[2].z)) > RADIUS || far2 > GONE * GONE;

    // The face's frame: its free axes in order, then its own axis, outward.
    vec3 axis = abs(normal);
    vec3 framed = vec3(axis.x * vertex.yz + axis.y * vertex.xz + axis.z * vertex.xy, dot(normal, vertex));

    // The generation and the corners from the digits (in the face's frame: its own axis
    // counts outward). Every coordinate's lowest digit is the same. Modulo three digits a
    // coordinate is +-1 digit, the side of the vertex's corner; modulo nine it is +-2 or +-4
    // digits, the side of the cube's own place on its parent. Neither remainder comes near
    // half the modulus, so rounding never meets a tie.
    vec3 q = round(framed * 5.4);                    // in 27ths of 5: whole numbers
    float a = abs(q.x);                              // 14 to 40
    bool by3 = fract(a * (1.0 / 3.0) + 1.0 / 6.0) < 1.0 / 3.0;
    bool by9 = fract(a * (1.0 / 9.0) + 1.0 / 18.0) < 1.0 / 9.0;
    bool by27 = a == 27.0;
    float g = 3.0 - float(by3) - float(by9) - float(by27);   // 0 for the root to 3
    if (unseen || (!by3 && far2 > SPECKS * SPECKS))
        gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
    float perThree = by27 ? 1.0 / 81.0 : by9 ? 1.0 / 27.0 : by3 ? 1.0 / 9.0 : 1.0 / 3.0;  // 1 / (3 digits)
    vec2 inThree = q.xy * perThree;
    vec2 local = mix(vec2(-1.0), vec2(1.0), greaterThan(inThree, round(inThree)));
    vec3 inNine = q * (perThree * (1.0 / 3.0));
    bvec3 placedLow = lessThan(inNine, round(inNine));       // the parent lies that way
    bool facesParent = placedLow.z && g > 0.0;
    vec2 toParent = mix(vec2(-1.0), vec2(1.0), placedLow.xy);
    onFace = vec4(local, facesParent ? -local * toParent : vec2(4.0));

    // The eye in the copy's own frame (the model matrix is a turn and a move), then in the
    // face's; the fog: the far end of the shaft dissolves into the dark.
    vec3 eyeHere = (eye - model[3].xyz) * turn;
    vec3 eyeFramed = vec3(axis.x * eyeHere.yz + axis.y * eyeHere.xz + axis.z * eyeHere.xy, dot(normal, eyeHere));
    vec3 look = eyeFramed - framed;
    toEye = vec4(look, exp(-dot(look, look) * (1.0 / (210.0 * 210.0))));

    // The beat: from the drop on, a flash on every beat, stronger on the kick and snare of
    // the half-time groove (every other beat), and a front of light that runs down the shaft
    // from the camera; a great flash on the drop itself. Before it, the smallest cubes heat
    // up through the two-second rise after the greetings.
    float after = t > DROP_TIME ? 1.0 : 0.0;
    float beats = t * (1.0 / BEAT_SECONDS);
    float sinceBeat = fract(beats);                          // 0 to 1 through the beat
    float fade = 1.0 - sinceBeat;
    float accent = fract(beats * 0.5) < 0.5 ? 1.0 : 0.55;
    float drop = max(1.0 - (t - DROP_TIME) / 1.5, 0.0);
    float flash = after * (fade * fade * fade * accent + 1.6 * drop * drop);
    float rise = smoothstep(GREETINGS_END_TIME, DROP_TIME, t) * (1.0 - after);
    pulse = vec3(0.35 + 0.6 * flash, 30.0 + 200.0 * sinceBeat, after * accent * fade * (0.3 + 0.25 * g));

    // The face under the fixed lights: the key's diffuse and a wrapped fill; the smallest
    // cubes run hot, more so in the rise and on the beat.
    vec3 facing = turn * normal;
    vec3 hue = by27 ? TINT[0] : by9 ? TINT[1] : by3 ? TINT[2] : TINT[3];
    float diffuse = max(dot(facing, KEY), 0.0);
    float wrap = 0.5 + 0.5 * dot(facing, FILL);
    float heat = (by3 ? (by9 ? 0.0 : 0.1) : 0.35) * (0.4 + 1.6 * rise + 1.2 * flash);
    base = vec4(hue * (0.05 + 0.95 * diffuse * vec3(1.0, 0.94, 0.86) + 0.28 * wrap * vec3(0.35, 0.45, 0.8)), heat);
    tint = vec4(hue, by3 ? 0.7 : 0.0);
}
