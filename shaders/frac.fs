// frac.fs - lights the fractal of cubes. Each generation has its own tint, from the cold dark
// root to the hot smallest cubes; faces darken where a cube meets its parent and round its
// children's corners; edges are bevelled so they catch the camera's lamp and, on the small
// cubes, burn; fog swallows the far end of the shaft. After the drop the light hits on the beat (frac.vs
// works out the flash): the lamp on the camera flares, and a front of light runs down the
// shaft. Output 1 feeds the post-process glow with the burning edges, the front and the
// brightest glints.
//
// Tiny triangles cost this stage a whole block of pixels each, so it keeps to what changes
// across a face: the view, the bevel, the occlusion, the fog.
#version 410 core

in vec3 toEye;          // object space, from this point to the eye
in vec3 across;         // -1 to 1 on the two axes across the face; +-2 on its own axis
in vec3 beside;         // how far outside the parent on its side (faces that cut into it)
flat in vec4 base;      // rgb: the face's colour under the fixed lights; a: how hot its edges burn
flat in vec4 beat;      // x: generation; y: how far the beat's front has run; z: its strength;
                        // w: the beat's flash

layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 GlowColor;

#include "fractal.glsl"   // TINT, one colour per generation

void main()
{
    float dist = length(toEye);
    vec3 view = toEye / dist;

    // The face's own axis is where |across| is 2; the bevel: within the outer eighth of the
    // other two the surface turns toward the neighbouring face.
    vec3 reach = abs(across);
    vec3 face = sign(across) * step(1.5, reach);
    vec3 flatAxes = 1.0 - abs(face);
    vec3 bevel = sign(across) * smoothstep(0.84, 1.0, reach) * flatAxes;
    float edge = dot(bevel, bevel);
    vec3 normal = normalize(face + 0.8 * bevel);

    // Occlusion: every corner of a face but the smallest cubes' carries a child a third the
    // size, whose footprint covers the outer third; the faces that cut into the parent
    // darken along the lines where they enter it.
    vec3 outside = max(vec3(2.0 / 3.0) - reach, 0.0) * flatAxes;
    float nearChild = beat.x < 2.5 ? 1.0 - smoothstep(0.0, 0.18, dot(outside, outside)) : 0.0;
    vec3 past = max(beside, 0.0);
    float nearParent = 1.0 - smoothstep(0.0, 0.64, dot(past, past));
    float occlusion = (1.0 - 0.7 * nearChild) * (1.0 - 0.75 * nearParent);

    // The lamp on the camera, and its glint on faces turned to it and on bevels.
    float head = max(dot(normal, view), 0.0);
    float h2 = head * head, h4 = h2 * h2, h8 = h4 * h4;
    float spec = h8 * h8 * h4;                             // ^20
    vec3 tint = TINT[int(beat.x)];

    vec3 colour = (base.rgb + tint * (0.35 + 0.6 * beat.w) * h2) * occlusion;
    colour += (0.15 + 1.2 * edge) * spec * (0.6 + 0.4 * occlusion) * vec3(1.0, 0.93, 0.82);
    colour += tint * edge * (0.12 + 0.3 * head);             // edges read even out of the light
    // Burning edges of the small cubes, and the beat's front as it passes.
    float ahead = (dist - beat.y) / 16.0;
    float front = beat.z * max(1.0 - ahead * ahead, 0.0);
    vec3 burn = tint * (edge * base.a + front * (0.3 + 0.25 * beat.x));

    // Fog: the far end of the shaft dissolves into the dark.
    float fog = exp(-dist * dist * (1.0 / (210.0 * 210.0)));
    FragColor = vec4((colour + burn) * fog, 1.0);
    GlowColor = vec4((burn * 0.9 + tint * spec * edge * 0.25) * fog, 1.0);
}
