// greet.fs - the tunnel's arcs: bevelled bands of dark brushed metal lit by a lamp at the
// camera, whose bevels and end caps glow. The glow beats with the soundtrack (a kick on
// every beat of 128 a minute): on each beat a wave of light leaves the camera and runs down
// the tunnel, and a brighter one opens every bar. Even and odd arcs (which spin opposite
// ways) glow in two colours. The far end of the tunnel fades to black, so arcs that are
// moved ahead appear out of the dark. Output 1 carries the glow for the post-process.
#version 410 core

in ArcData {
    vec3 position;
    vec3 normal;
    vec2 uv;
    flat float seconds;
    flat float parity;
} fs;

layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 GlowColor;

const vec3 EVEN = vec3(0.15, 0.75, 1.0);     // ice blue
const vec3 ODD = vec3(1.0, 0.38, 0.12);      // ember
const vec3 KEY = vec3(-0.48, 0.62, 0.62);   // view space, toward the light
const float FADE_FROM = 95.0;                // distance where the tunnel starts to fade
const float FADE_TO = 185.0;                 // and where it is gone

void main()
{
    float dist = length(fs.position);
    vec3 toEye = -fs.position / dist;
    vec3 n = normalize(fs.normal);
    n = dot(n, toEye) < 0.0 ? -n : n;        // the inside of an arc's open end

    float facet = floor(fs.uv.y * 8.0);
    float across = fract(fs.uv.y * 8.0) * 1.25;   // 0..1 across the facet
    bool bevel = mod(facet, 2.0) > 0.5 || facet > 7.5;
    vec3 tint = mix(EVEN, ODD, fs.parity);

    // The beat: a sharp attack that dies away, travelling down the tunnel at 60 units a beat.
    float beats = fs.seconds / BEAT_SECONDS;
    float wave = fract(beats - dist / 60.0);
    float pulse = exp(-7.0 * wave);
    float bar = exp(-3.0 * fract(fs.seconds / BAR_SECONDS - dist / 240.0));

    // Metal: the lamp at the camera with a tight highlight, and a key light from the upper
    // left of the picture that catches the bevels as the arcs spin. Engraved seams every
    // tenth of the arc mark the bands as machined parts.
    float facing = max(dot(n, toEye), 0.0);
    float f2 = facing * facing, f4 = f2 * f2, f8 = f4 * f4, f16 = f8 * f8;
    float key = max(dot(n, KEY), 0.0);
    vec3 metal = vec3(0.20, 0.21, 0.24);
    vec3 colour = metal * (0.08 + 0.55 * facing + 0.6 * key) + vec3(0.55, 0.58, 0.62) * f16 * f4;
    float seam = abs(fract(fs.uv.x * 10.0) - 0.5) * 2.0;             // 1 on a seam
    float seamWidth = fwidth(fs.uv.x) * 10.0 + 0.01;
    colour *= 1.0 - 0.7 * smoothstep(1.0 - 2.0 * seamWidth, 1.0, seam);
    colour += tint * 0.10 * (1.0 - facing) * (0.4 + pulse);        // the glow spilling on the metal

    // Edges: the bevels and the caps burn in the arc's colour, hottest in the middle of a bevel.
    float edge = bevel ? 1.0 - abs(across - 0.5) * 1.2 : 0.0;
    // A spark runs along each band, round and round, twice a bar.
    float spark = exp(-60.0 * abs(fract(fs.uv.x - fs.seconds / (2.0 * BAR_SECONDS)) - 0.5));
    float light = edge * (0.30 + 0.9 * pulse + 0.6 * bar) + spark * (facet < 0.5 ? 0.8 : 0.25);
    vec3 hot = tint * light + vec3(1.0) * light * light * 0.15;

    float fade = 1.0 - smoothstep(FADE_FROM, FADE_TO, dist);
    FragColor = vec4((colour + hot) * fade, 1.0);
    GlowColor = vec4(hot * 0.65 * fade, 1.0);
}
