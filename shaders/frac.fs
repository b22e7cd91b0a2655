// frac.fs - lights the fractal of cubes. Each generation has its own tint, from the cold dark
// root to the hot smallest cubes; faces darken where a cube meets its parent and round its
// children's corners; edges are bevelled so they catch the camera's lamp and, on the small
// cubes, burn; fog swallows the far end of the shaft. After the drop the light hits on the beat (frac.vs
// works out the flash): the lamp on the camera flares, and a front of light runs down the
// shaft. Output 1 feeds the post-process glow with the burning edges, the front and the
// brightest glints.
//
// Tiny triangles cost this stage a whole block of pixels each, so it keeps to what changes
// across a face: the view, the bevel, the occlusion, the fog. It works in the face's own frame
// (see frac.vs): the face's normal is z, its free axes x and y. The fog comes from frac.vs.
#version 410 core

in vec4 toEye;          // xyz: in the face's frame, from this point to the eye; w: the fog
in vec4 onFace;         // xy: -1 to 1 across the face; zw: how far outside the parent on its
                        // side (faces that cut into it), 4 elsewhere
flat in vec4 base;      // rgb: the face's colour under the fixed lights; a: how hot its edges burn
flat in vec4 tint;      // rgb: the generation's tint; a: how dark its children's corners make it
flat in vec3 pulse;     // the beat: the lamp's flare, how far its front has run, how bright it is

layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 GlowColor;

void main()
{
    // The bevel: within the outer eighth of each free axis the surface turns toward the
    // neighbouring face (the normal tilts by 0.8 of the slope, toward the edge).
    vec2 reach = abs(onFace.xy);
    vec2 slope = smoothstep(0.84, 1.0, reach);
    vec2 bevel = sign(onFace.xy) * slope;
    float edge = dot(slope, slope);

    // Occlusion: every corner of a face but the smallest cubes' carries a child a third the
    // size, whose footprint covers the outer third; the faces that cut into the parent
    // darken along the lines where they enter it.
    vec2 outside = max(vec2(2.0 / 3.0) - reach, 0.0);
    float nearChild = 1.0 - smoothstep(0.0, 0.18, dot(outside, outside));
    vec2 past = max(onFace.zw, 0.0);
    float nearParent = 1.0 - smoothstep(0.0, 0.64, dot(past, past));
    float occlusion = (1.0 - tint.a * nearChild) * (1.0 - 0.75 * nearParent);

    // The lamp on the camera, and its glint on faces turned to it and on bevels: the cosine
    // between the bevelled normal (0.8 bevel, 1), normalised, and the way to the eye, with
    // one inverse square root for both lengths.
    float far2 = dot(toEye.xyz, toEye.xyz);
    float head = max((0.8 * dot(bevel, toEye.xy) + toEye.z) * inversesqrt(far2 * (1.0 + 0.64 * edge)), 0.0);
    float h2 = head * head, h4 = h2 * h2, h8 = h4 * h4;
    float spec = h8 * h8 * h4;                             // ^20

    vec3 colour = (base.rgb + tint.rgb * (pulse.x * h2)) * occlusion;
    colour += (0.15 + 1.2 * edge) * spec * (0.6 + 0.4 * occlusion) * vec3(1.0, 0.93, 0.82);
    colour += tint.rgb * (edge * (0.12 + 0.3 * head));       // edges read even out of the light
    // Burning edges of the small cubes, and the beat's front as it passes.
    float ahead = (sqrt(far2) - pulse.y) * (1.0 / 16.0);
    vec3 burn = tint.rgb * (edge * base.a + pulse.z * max(1.0 - ahead * ahead, 0.0));

    float fog = toEye.w;
    FragColor = vec4((colour + burn) * fog, 1.0);
    GlowColor = vec4((burn * 0.9 + tint.rgb * (spec * edge * 0.25)) * fog, 1.0);
}
