// post.fs - composes the first stage into the window: the scene ("color1", read 1:1), a soft
// glow from the scenes' second output ("color2"), a gentle vignette, the overlay logo ("text"),
// and a trace of grain that also breaks up banding in the dark gradients.
//
// Overlay convention: a logo holds its colour premultiplied by its opacity in RGB and what is
// left of the scene in alpha, so the picture is scene * text.a + text.rgb. GL's texture 0
// samples as (0, 0, 0, 1) and leaves the scene untouched.
#version 410 core

in vec2 uv;

uniform sampler2D color1;   // the scene
uniform sampler2D color2;   // glow sources, e.g. the embryo's "BloomColor"
uniform sampler2D depth;    // not needed for this look
uniform sampler2D text;     // the overlay logo of the moment, or texture 0

out vec4 FragColor;

// A well-mixed 32-bit hash (PCG output step) for the grain.
uint hash(uvec3 v)
{
    uint h = v.x * 1664525u + v.y * 1013904223u + v.z * 2654435769u;
    h = h * 747796405u + 2891336453u;
    h = ((h >> ((h >> 28u) + 4u)) ^ h) * 277803737u;
    return (h >> 22u) ^ h;
}

// The glow around a pixel: nothing is filtered unless a cheap unfiltered probe of its
// neighbourhood finds light in "color2" (most scenes leave it black).
vec3 glow(ivec2 texel, ivec2 size)
{
    ivec2 hi = size - 1;
    vec3 probe = texelFetch(color2, texel, 0).rgb
        + texelFetch(color2, clamp(texel + ivec2(-7, -4), ivec2(0), hi), 0).rgb
        + texelFetch(color2, clamp(texel + ivec2(7, 4), ivec2(0), hi), 0).rgb
        + texelFetch(color2, clamp(texel + ivec2(-4, 7), ivec2(0), hi), 0).rgb
        + texelFetch(color2, clamp(texel + ivec2(4, -7), ivec2(0), hi), 0).rgb;
    if (dot(probe, vec3(1.0)) <= 0.0)
        return vec3(0.0);
    // Twelve bilinear taps on two rings (each tap averages four texels), Gaussian-weighted.
    vec2 px = 1.0 / vec2(size);
    vec3 sum = texture(color2, uv).rgb * 0.16;
    for (int i = 0; i < 6; i++) {
        float a = float(i) * 1.0472;
        sum += texture(color2, uv + px * 3.5 * vec2(cos(a), sin(a))).rgb * 0.09;
        sum += texture(color2, uv + px * 8.5 * vec2(cos(a + 0.5236), sin(a + 0.5236))).rgb * 0.05;
    }
    return sum;
}

void main()
{
    ivec2 size = textureSize(color1, 0);
    ivec2 texel = clamp(ivec2(uv * vec2(size)), ivec2(0), size - 1);
    vec3 scene = texelFetch(color1, texel, 0).rgb;

    scene += glow(texel, size) * 0.9;

    // Vignette: the corners fall off to about 70 percent, the middle stays untouched.
    vec2 q = (uv - 0.5) * vec2(1.0, 0.80);
    scene *= 1.0 - 0.36 * pow(dot(q, q) * 2.2, 1.6);

    // The overlay, sampled with a little supersampling when the logo is finer than the picture.
    ivec2 tsize = textureSize(text, 0);
    vec4 t = vec4(0.0, 0.0, 0.0, 1.0);
    if (tsize.x > 0) {
        if (float(tsize.x) > 1.2 * float(size.x)) {
            vec2 o = 0.25 / vec2(size);
            t = 0.25 * (texture(text, uv + vec2(-o.x, -o.y)) + texture(text, uv + vec2(o.x, -o.y))
                      + texture(text, uv + vec2(-o.x, o.y)) + texture(text, uv + vec2(o.x, o.y)));
        } else {
            t = texture(text, uv);
        }
    }
    vec3 colour = scene * t.a + t.rgb;

    // Grain: a dither of about one step of 8 bits, a little stronger in the mid-tones; it
    // changes wherever the picture changes.
    float luma = dot(colour, vec3(0.299, 0.587, 0.114));
    uint h = hash(uvec3(uvec2(gl_FragCoord.xy), floatBitsToUint(luma)));
    float n = float(h & 0xffffu) / 65535.0 - 0.5;
    colour += n * (1.6 / 255.0 + 0.035 * luma * (1.0 - luma));

    FragColor = vec4(colour, 1.0);
}
