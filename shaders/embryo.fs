// embryo.fs - translucent, warm skin. Light wraps round the body as it does through tissue,
// a red glow of scattered light rises along the shadow's edge, thin parts (limbs, tail, cord)
// let the sun through from behind, fine vessels run under the skin, the heart and liver show
// dark red through the belly, the eye is a dark pigment ring, and a soft sheen and rim sit on
// the wet membrane. The earth beside it lends a faint blue fill.
//
// "BloomColor" is the part of the light that should bloom (the rim, the light coming through
// the thin parts); the post-process spreads it into a soft glow. The outputs carry no layout
// locations: the scene binds them by name ("FragColor" to 0, "BloomColor" to 1) before its
// second link. BloomColor is declared first, so without that binding it would be the one the
// linker puts in colour buffer 0.
#version 410 core

in vec3 position;
in vec3 surface;
in vec2 tissue;
in vec3 eye;
in vec3 fill;

out vec4 BloomColor;
out vec4 FragColor;

const vec3 SUN = normalize(vec3(EMBRYO_SUN_X, EMBRYO_SUN_Y, EMBRYO_SUN_Z));
const vec3 SUNLIGHT = vec3(1.0, 0.93, 0.84);
const vec3 SKIN = vec3(0.97, 0.72, 0.63);
const vec3 BLOOD = vec3(0.85, 0.16, 0.10);
const vec3 ORGAN = vec3(0.48, 0.07, 0.09);

// Fine meandering vessels: thin lines where either of two warped waves crosses zero.
float vessels(vec3 p)
{
    vec3 q = p * 1.9;
    float a = sin(q.x * 1.3 + sin(q.y * 2.3 + q.z * 1.7) * 1.7 + q.z * 0.4);
    float b = sin(q.y * 1.7 - q.z * 0.9 + sin(q.x * 2.1 - q.z * 1.3) * 1.6);
    float line = min(abs(a), abs(b));
    return 1.0 - smoothstep(0.015, 0.055, line);
}

void main()
{
    vec3 n = normalize(surface);
    vec3 v = normalize(eye - position);
    float thin = clamp(tissue.x, 0.0, 1.0);
    float pigment = clamp(tissue.y, 0.0, 1.0);
    float organ = clamp(-tissue.y, 0.0, 1.0);
    float facing = max(dot(n, v), 0.0);

    vec3 albedo = mix(SKIN, ORGAN, organ * 0.75);
    albedo = mix(albedo, BLOOD * 0.8, vessels(position) * (0.12 + 0.3 * thin) * (1.0 - organ));

    float ndl = dot(n, SUN);
    float wrap = max(ndl + 0.45, 0.0) / 1.45;
    // Light scattered inside the body reddens the edge of the shadow.
    float edge = max(1.0 - abs(ndl + 0.1) * 2.2, 0.0);
    vec3 scatter = BLOOD * edge * edge * 0.45;
    // Sun coming through thin tissue, strongest when the camera looks toward the sun.
    float behind = max(dot(-v, SUN), 0.0);
    float through = thin * thin * (0.25 + 1.4 * behind * behind) * (0.3 + 0.7 * max(-ndl, 0.0));
    vec3 transmitted = vec3(1.0, 0.42, 0.18) * through;
    // What the sun does not reach still glows a deep red from the light inside.
    vec3 colour = albedo * (SUNLIGHT * wrap * 1.05 + fill + vec3(0.05, 0.03, 0.035)) + scatter + transmitted
                + BLOOD * (1.0 - wrap) * 0.12;

    // Wet membrane: a broad sheen and a small highlight, and a soft rim.
    vec3 h = normalize(SUN + v);
    float nh = max(dot(n, h), 0.0);
    float nh2 = nh * nh, nh4 = nh2 * nh2, nh8 = nh4 * nh4, nh16 = nh8 * nh8;
    float sheen = nh8 * 0.10 + nh16 * nh16 * 0.45;
    float rimBase = 1.0 - facing;
    float rim = rimBase * rimBase * rimBase;
    colour += SUNLIGHT * sheen * step(0.0, ndl);
    vec3 rimColour = vec3(1.0, 0.62, 0.45) * rim * (0.35 + 0.45 * max(ndl + 0.3, 0.0));
    colour += rimColour;

    // The eye: a dark pigmented ring with a lighter lens.
    float lens = smoothstep(0.75, 1.0, pigment);
    vec3 eyeColour = mix(vec3(0.12, 0.05, 0.06), vec3(0.30, 0.15, 0.14), lens) * (0.5 + 0.5 * wrap);
    colour = mix(colour, eyeColour + SUNLIGHT * sheen, smoothstep(0.15, 0.6, pigment) * 0.92);

    FragColor = vec4(colour, 1.0);
    BloomColor = vec4(rimColour * 0.9 + transmitted * 0.8 + scatter * 0.5 + vec3(0.16, 0.06, 0.035) * wrap, 1.0);
}
