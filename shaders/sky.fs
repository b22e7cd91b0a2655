// sky.fs - the night-sky image, an equirectangular picture of the whole sphere (z up),
// looked up per fragment from the view direction. Computing longitude and latitude here
// rather than interpolating the mesh's texture coordinates keeps the seam and the poles clean:
// no triangle spans the wrap, and the pole rows are clamped so that the repeat wrap of the
// texture never blends the north pole with the south.
//
// Like every program that draws in the renderer's first stage, it writes both outputs: the
// second colour buffer feeds the post-process glow, and an output left unwritten there holds
// undefined values (garbage on llvmpipe), which the glow would spread over the picture.
#version 410 core

in vec3 direction;

uniform sampler2D image;

layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 GlowColor;    // the sky adds no glow of its own

const float PI = 3.14159265358979;

void main()
{
    vec3 d = normalize(direction);
    float u = atan(d.y, d.x) * (0.5 / PI) + 0.5;
    float v = asin(clamp(d.z, -1.0, 1.0)) / PI + 0.5;
    float halfTexel = 0.5 / float(textureSize(image, 0).y);
    v = clamp(v, halfTexel, 1.0 - halfTexel);
    vec3 sky = texture(image, vec2(u, v)).rgb;
    FragColor = vec4(sky, 1.0);
    GlowColor = vec4(0.0, 0.0, 0.0, 1.0);
}
