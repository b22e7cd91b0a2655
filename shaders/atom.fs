// atom.fs - lights the nucleus with the eight moving point lights. Each light paints its own
// colour where it passes (a soft falloff with distance, a wrapped diffuse term, a highlight)
// and is held back where the cluster itself stands between it and the surface; a rim of the
// nearby lights' colours outlines the nucleons against the night. The lights also glow in
// the air between the camera and the surface, with the same halo that the light-point
// program draws around them against the sky, so the two meet without a seam.
// Protons are warm and glossy, neutrons cool and matt. Output 1 feeds the post-process glow.
//
// The light table, lightLevel, haloAt and airGlow come from atomlights.glsl, shared with pp.fs.
#version 410 core

in FragmentData {
    vec3 world;
    vec3 normal;
    flat vec2 kind;      // u: 0 proton, 1 neutron; v: the nucleon's own shade
} fs;

uniform mat4 camera;
uniform vec3 lightpos[8];
uniform float time;

layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 GlowColor;

#include "atomlights.glsl"

const vec3 PROTON = vec3(1.00, 0.50, 0.42);
const vec3 NEUTRON = vec3(0.62, 0.70, 0.86);

void main()
{
    vec3 n = normalize(fs.normal);
    vec3 eye = -transpose(mat3(camera)) * camera[3].xyz;
    vec3 toEye = eye - fs.world;
    float dist = length(toEye);
    vec3 v = toEye / dist;
    float proton = 1.0 - step(0.5, fs.kind.x);
    vec3 albedo = mix(NEUTRON, PROTON, proton) * (0.85 + 0.3 * fs.kind.y);
    float gloss = mix(0.35, 1.0, proton);

    // Nucleons deep in the cluster sit in the shade of their neighbours.
    float r = length(fs.world);
    float cavity = smoothstep(1.35, 2.6, r);
    float halfPerR = 0.5 / max(r, 0.5);
    float level = lightLevel(time);

    vec3 diffuse = vec3(0.0), back = vec3(0.0), spec = vec3(0.0), nearby = vec3(0.0), air = vec3(0.0);
    for (int i = 0; i < 8; i++) {
        vec3 L = lightpos[i] - fs.world;
        float d2 = dot(L, L);
        vec3 l = L * inversesqrt(d2);
        vec3 c = LIGHT[i] * (level / (0.1 + d2 * 0.08));
        // How far the path to the light dips into the cluster below this point's own depth
        // (r - |q| for its point q nearest the middle, as (r^2 - q^2) / 2r): a path that
        // passes through the middle is in the nucleus's shadow.
        vec3 q = fs.world + L * clamp(dot(-fs.world, L) / d2, 0.0, 1.0);
        float lit = 1.0 - smoothstep(0.2, 1.1, (r * r - dot(q, q)) * halfPerR);
        float ndl = dot(n, l);
        diffuse += c * (max(ndl + 0.12, 0.0) * (1.0 / 1.12) * lit);
        // Light from behind a nucleon shines through its thin edge, in the light's colour.
        float through = max(dot(l, -v), 0.0);
        through *= through;
        back += c * (through * through);
        float h = max(dot(n, normalize(l + v)), 0.0);
        float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, h16 = h8 * h8;
        spec += c * (h16 * h16 * h16 * lit * step(0.0, ndl));
        nearby += c;
        // The glow of the light in the air in front of the surface: its nearest approach
        // to the ray from the eye, no further than the surface.
        float along = clamp(dot(lightpos[i] - eye, -v), 0.0, dist);
        air += LIGHT[i] * haloAt(length(eye - v * along - lightpos[i]));
    }
    air = airGlow(air * level);
    float facing = max(dot(n, v), 0.0);
    float edge = 1.0 - facing;
    float rim = edge * edge * edge;

    vec3 colour = albedo * (vec3(0.03, 0.035, 0.05) + 0.8 * diffuse) * mix(0.3, 1.0, cavity);
    colour += spec * (1.0 * gloss) + rim * cavity * (0.25 * nearby + 1.2 * back + vec3(0.04, 0.06, 0.12));
    FragColor = vec4(colour + air, 1.0);
    GlowColor = vec4(0.45 * air + 0.15 * spec * gloss + 0.1 * rim * cavity * nearby, 1.0);
}
