// earth.fs - the earth under the closing scene's sun: the Blue Marble by day, a dark night side
// where the cities glow, the sun's glint on the sea, a blue haze toward the limb and a thin
// bright atmosphere along the lit edge. The image's alpha tells the sea (0) from the land
// (0.25 and up, the city lights above that).
//
// Output 1 carries a little of the atmosphere and of the cities, so the post-process gives
// them a faint halo; the rest of the globe does not glow.
#version 410 core

in vec3 position;
in vec3 surface;
in vec2 uv;
in vec3 eye;

uniform sampler2D image;

layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 GlowColor;

const vec3 SUN = normalize(vec3(EMBRYO_SUN_X, EMBRYO_SUN_Y, EMBRYO_SUN_Z));
const vec3 SUNLIGHT = vec3(1.0, 0.96, 0.9);
const vec3 SKY = vec3(0.32, 0.56, 1.0);

void main()
{
    vec4 texel = texture(image, uv);
    vec3 n = normalize(surface);
    vec3 v = normalize(eye - position);
    float ndl = dot(n, SUN);
    float mu = max(dot(n, v), 0.0);
    float day = smoothstep(-0.15, 0.2, ndl);
    float sea = 1.0 - smoothstep(0.05, 0.22, texel.a);
    float cities = clamp((texel.a - 0.25) / 0.75, 0.0, 1.0);

    vec3 albedo = texel.rgb * 1.15;
    vec3 colour = albedo * SUNLIGHT * max(ndl, 0.0) * 1.3 + albedo * vec3(0.035, 0.045, 0.07);

    // The sun's glint on open water: a tight core in a broader sheen.
    vec3 h = normalize(SUN + v);
    float nh = max(dot(n, h), 0.0);
    float nh2 = nh * nh, nh4 = nh2 * nh2, nh8 = nh4 * nh4, nh16 = nh8 * nh8, nh32 = nh16 * nh16;
    colour += vec3(1.0, 0.9, 0.75) * (nh32 * nh32 * 0.4 + nh8 * 0.02) * sea * day;

    // Haze thickens toward the limb on the day side; the thin atmosphere lights the edge.
    float limb = 1.0 - mu;
    colour = mix(colour, SKY * (0.15 + 0.6 * max(ndl, 0.0)), limb * limb * 0.55 * day);
    float rim = limb * limb * limb * limb;
    vec3 atmosphere = SKY * rim * smoothstep(-0.35, 0.35, ndl) * 1.3;
    colour += atmosphere;

    // The night side: city lights, warm, only where the sun has set.
    vec3 lights = vec3(1.0, 0.7, 0.38) * cities * (0.6 + 1.4 * cities) * (1.0 - day);
    colour += lights;

    FragColor = vec4(colour, 1.0);
    GlowColor = vec4(atmosphere * 0.3 + lights * 0.25, 1.0);
}
