// post.fs - composes the first stage into the window: the scene ("color1", read 1:1), a soft
// glow from the scenes' second output ("color2"), a gentle vignette, the overlay logo ("text"),
// and a trace of grain that also breaks up banding in the dark gradients.
//
// Overlay convention: a logo holds its colour premultiplied by its opacity in RGB and what is
// left of the scene in alpha, so the picture is scene * text.a + text.rgb. GL's texture 0
// samples as (0, 0, 0, 1) and leaves the scene untouched.
//
// Cost: on a software rasteriser every texture read of a full-screen pass counts (a filtered
// one several times more than texelFetch), and both sides of a branch are paid, so the pass
// reads six texels and filters only the logo.
#version 410 core

in vec2 uv;

uniform sampler2D color1;   // the scene
uniform sampler2D color2;   // glow sources, e.g. the embryo's "BloomColor"
uniform sampler2D depth;    // not needed for this look
uniform sampler2D text;     // the overlay logo of the moment, or texture 0

out vec4 FragColor;

// The glow around a texel: the source itself and four neighbours on a turned cross.
vec3 glow(ivec2 texel, ivec2 hi)
{
    vec3 sum = texelFetch(color2, texel, 0).rgb * 0.44;
    sum += texelFetch(color2, clamp(texel + ivec2(2, 5), ivec2(0), hi), 0).rgb * 0.14;
    sum += texelFetch(color2, clamp(texel + ivec2(-5, 2), ivec2(0), hi), 0).rgb * 0.14;
    sum += texelFetch(color2, clamp(texel + ivec2(-2, -5), ivec2(0), hi), 0).rgb * 0.14;
    sum += texelFetch(color2, clamp(texel + ivec2(5, -2), ivec2(0), hi), 0).rgb * 0.14;
    return sum;
}

void main()
{
    ivec2 size = textureSize(color1, 0);
    ivec2 texel = clamp(ivec2(uv * vec2(size)), ivec2(0), size - 1);
    vec3 scene = texelFetch(color1, texel, 0).rgb;

    scene += glow(texel, size - 1);

    // Vignette: the corners fall off to about 70 percent, the middle stays untouched.
    vec2 q = (uv - 0.5) * vec2(1.0, 0.80);
    float r2 = dot(q, q) * 2.44;               // 1 in the corners
    scene *= 1.0 - 0.30 * r2 * r2;

    vec4 t = texture(text, uv);
    vec3 colour = scene * t.a + t.rgb;

    // Grain: a dither of about one step of 8 bits, a little stronger in the mid-tones; it
    // follows the picture, so it moves where the picture moves.
    float luma = dot(colour, vec3(0.299, 0.587, 0.114));
    uvec2 p = uvec2(gl_FragCoord.xy);
    uint h = (p.x * 1973u + p.y * 9277u + floatBitsToUint(luma) * 26699u) | 1u;
    h ^= h >> 15u;
    h *= 0x2c1b3c6du;
    h ^= h >> 12u;
    float n = float(h & 0xffffu) / 65535.0 - 0.5;
    colour += n * (1.6 / 255.0 + 0.035 * luma * (1.0 - luma));

    FragColor = vec4(colour, 1.0);
}
