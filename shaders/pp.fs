// pp.fs - the light points: a white-hot core tinted by its light at the edge, and around
// it the glow of the lights over the night sky.
//
// Blending stays at GL's default (the new colour replaces the old), so a halo cannot be
// added to what lies behind it by the blender. Instead every halo pixel works out the whole
// picture there itself: the sky, read from the image that the dome was drawn with a moment
// before (still bound on texture unit 0, the unit an unset sampler reads) and looked up by
// direction exactly as sky.fs does, plus the glow of all eight lights. Where halo squares
// overlap they compute the same colour, so it does not matter which one stays.
// Output 1 feeds the post-process glow.
//
// The light table, lightLevel, haloAt and airGlow come from atomlights.glsl, shared with atom.fs.
#version 410 core

in SpriteData {
    vec3 world;
    vec2 offset;
    flat int light;
    flat float halo;
} fs;

uniform mat4 camera;
uniform vec3 lightpos[8];
uniform float time;
uniform sampler2D image;     // the night sky, left on unit 0 by the dome

layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 GlowColor;

const float PI = 3.14159265358979;
const float CORE = 0.16;

#include "atomlights.glsl"

void main()
{
    float level = lightLevel(time);
    // The glow of all lights along the ray from the eye through this pixel, at the nearest
    // approach of each (the sky is behind them all).
    vec3 eye = -transpose(mat3(camera)) * camera[3].xyz;
    vec3 ray = normalize(fs.world - eye);
    vec3 glow = vec3(0.0);
    for (int i = 0; i < 8; i++) {
        vec3 toLight = lightpos[i] - eye;
        glow += LIGHT[i] * haloAt(length(toLight - ray * max(dot(toLight, ray), 0.0)));
    }
    glow = airGlow(glow * level);

    if (fs.halo > 0.5) {
        if (dot(glow, vec3(0.3, 0.5, 0.2)) < 0.002)
            discard;
        float u = atan(ray.y, ray.x) * (0.5 / PI) + 0.5;
        float v = asin(clamp(ray.z, -1.0, 1.0)) / PI + 0.5;
        float halfTexel = 0.5 / float(textureSize(image, 0).y);
        vec3 sky = texture(image, vec2(u, clamp(v, halfTexel, 1.0 - halfTexel))).rgb;
        FragColor = vec4(sky + glow, 1.0);
        GlowColor = vec4(0.45 * glow, 1.0);
    } else {
        // A solid white-hot disc, tinted towards its light only at the very edge: whatever
        // lies behind it (the lit nucleus or the sky) is outshone, so its edge never shows
        // the background missing.
        float x = length(fs.offset) / CORE;
        if (x > 1.0)
            discard;
        float x2 = x * x;
        vec3 hot = mix(vec3(1.0), LIGHT[fs.light], 0.45 * x2 * x2) * (1.3 - 0.3 * x2) * clamp(level, 0.7, 1.4);
        FragColor = vec4(glow + hot, 1.0);
        GlowColor = vec4(0.6 * (glow + hot), 1.0);
    }
}
