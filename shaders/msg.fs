// msg.fs - a greeting screen: the logo ("image", mipmapped) shines by its own light, framed
// by a thin raised bezel of polished metal whose edge glows white-gold and pulses on the
// beat. Like the arcs, a screen comes out of the dark as the camera nears. Output 1 lets the
// frame and the logo's brightest parts glow.
#version 410 core

in ScreenData {
    vec3 position;
    vec3 normal;
    vec2 uv;
    flat float seconds;
} fs;

uniform sampler2D image;

layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 GlowColor;

const vec3 FRAME = vec3(1.0, 0.86, 0.62);
const float FADE_FROM = 95.0;
const float FADE_TO = 185.0;

void main()
{
    float dist = length(fs.position);
    vec3 toEye = -fs.position / dist;
    vec3 n = normalize(fs.normal);
    float fade = 1.0 - smoothstep(FADE_FROM, FADE_TO, dist);
    float pulse = exp(-6.0 * fract(fs.seconds / BEAT_SECONDS));

    // The picture; its back and the frame read it too, harmlessly (one read per pixel).
    vec3 logo = texture(image, clamp(fs.uv, 0.0, 1.0)).rgb;
    bool picture = all(greaterThanEqual(fs.uv, vec2(0.0))) && all(lessThanEqual(fs.uv, vec2(1.0)));
    if (dot(n, toEye) < 0.0) {               // the back plate, seen only while passing through
        FragColor = vec4(vec3(0.02) * fade, 1.0);
        GlowColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }

    vec3 colour, glow;
    if (picture) {
        colour = logo * 1.05;
        float luma = dot(logo, vec3(0.299, 0.587, 0.114));
        glow = logo * 0.22 * smoothstep(0.55, 0.95, luma);
    } else {
        // The bezel: lit by the camera's lamp, with a hot line where it meets the picture and
        // the frame's outer edge; 0 at the picture's edge, 1 at the frame's.
        vec2 beyond = max(max(-fs.uv, fs.uv - 1.0) * vec2(10.0, 5.625), 0.0);
        float rim = clamp(max(beyond.x, beyond.y) / 0.26, 0.0, 1.0);
        float facing = max(dot(n, toEye), 0.0);
        float f2 = facing * facing, f4 = f2 * f2, f8 = f4 * f4;
        colour = vec3(0.30, 0.31, 0.34) * (0.15 + 0.8 * facing) + vec3(0.5) * f8 * f8;
        float line = exp(-40.0 * rim * rim) + 0.6 * exp(-40.0 * (1.0 - rim) * (1.0 - rim));
        glow = FRAME * line * (0.45 + 0.8 * pulse);
        colour += glow;
    }
    FragColor = vec4(colour * fade, 1.0);
    GlowColor = vec4(glow * fade, 1.0);
}
