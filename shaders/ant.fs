#version 410 core
// ant.fs - the ant program's fragment stage: moonlight on chitin, leaves and soil.
//
// Light: a cool moon (key) high behind the ant as the opening camera sees it, falling through
// a canopy in dapples with an opening over the ant; the night sky's blue as a soft fill from
// above with a dim bounce from the ground; a rim that outlines the chitin against the dark.
// The texture's alpha is the surface's gloss: the ant's chitin is glossy, the soil matte.
// Relief comes from the texture's brightness (its slope on screen), the ant's body casts its
// shadow (traced against three ellipsoids), leaves let the moonlight through, and the far
// ground sinks into the night. The ground is told apart by its texture coordinates, which its
// mesh offsets by 100 repeats. Output 1 carries a little glow from the brightest highlights
// for the post-process.

in vec3 gWorld;
in vec3 gNormal;
in vec2 gTexcoord;
flat in float gVariant;

uniform sampler2D tex;
uniform mat4 camera;
uniform int clone;

layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 GlowColor;

const vec3 MOON_DIR = normalize(vec3(-0.42, 0.62, 0.66));   // towards the moon
const vec3 MOON = vec3(0.60, 0.72, 1.0) * 1.25;
const vec3 SKY_FILL = vec3(0.030, 0.050, 0.120);
const vec3 GROUND_FILL = vec3(0.018, 0.015, 0.012);
const vec3 RIM = vec3(0.30, 0.42, 0.85);
const vec3 NIGHT = vec3(0.010, 0.013, 0.026);               // the sky's own background

// The ant's body for shadows: thorax centre and heading, and three ellipsoids in its frame
// (x forward, y left, z up): gaster, thorax, head.
const vec3 ANT = vec3(ANT_X, ANT_Y, ANT_Z);
const float HEADING = ANT_HEADING;
const float SCALE = 1.15;   // the model's scale in the world
const vec3 BODY_C[3] = vec3[3](vec3(-0.64, 0.0, -0.09), vec3(0.09, 0.0, 0.02), vec3(0.62, 0.0, 0.05));
const vec3 BODY_R[3] = vec3[3](vec3(0.38, 0.225, 0.20), vec3(0.29, 0.09, 0.10), vec3(0.17, 0.16, 0.10));

vec3 toLinear(vec3 c) { return c * c; }

// The moon's direction in the ant's frame.
const vec3 MOON_ANT = mat3(cos(HEADING), -sin(HEADING), 0.0, sin(HEADING), cos(HEADING), 0.0, 0.0, 0.0, 1.0) * MOON_DIR;

// A world point in the ant's frame, in units of the model.
vec3 antFrame(vec3 p)
{
    return mat3(cos(HEADING), -sin(HEADING), 0.0, sin(HEADING), cos(HEADING), 0.0, 0.0, 0.0, 1.0) * (p - ANT) / SCALE;
}

// A smooth wave close to sin(x) (within 0.02) from a few multiplies: llvmpipe's own sine costs
// several times as much, and the patterns below are the only places that need one.
float wave(float x)
{
    float t = abs(fract(x * 0.15915494 - 0.25) * 2.0 - 1.0);   // a triangle wave, 0..1
    return t * t * (6.0 - 4.0 * t) - 1.0;                        // rounded into a sine
}

// The ant's body as seen from o (in the ant's frame): x, the light let through along the ray
// towards the moon (soft-edged); y, the dimming of light from the sky near and under the body
// (ambient occlusion, with a rational stand-in for exp(-2.5 d), which is dearer per pixel).
// Both come from the same offset to each part.
vec2 bodyLight(vec3 o)
{
    vec2 light = vec2(1.0);
    for (int i = 0; i < 3; i++) {
        vec3 oo = (o - BODY_C[i]) / BODY_R[i];
        vec3 dd = MOON_ANT / BODY_R[i];
        float r2 = dot(oo, oo);
        float along = -dot(oo, dd) / dot(dd, dd);
        // Where the body lies behind o, or o is on this part itself, the part casts nothing.
        float miss = along <= 0.0 || r2 < 1.3 ? 2.0 : length(oo + dd * along);
        light.x *= smoothstep(0.75, 1.25, miss);
        float x = max(r2 * (1.0 / 3.61) - 0.28, 0.0);   // the occlusion reaches 1.9 times the part
        light.y *= 1.0 - 0.55 / (1.0 + x * (2.5 + x * 3.125)) * smoothstep(0.38, -1.14, oo.z);
    }
    return light;
}

// Moonlight through a canopy high above: soft dapples cast along the light, and an opening in
// the leaves right above the ant, so that it stands in a pool of light.
float canopy(vec3 p)
{
    vec2 q = p.xy + MOON_DIR.xy / MOON_DIR.z * (40.0 - p.z);
    vec2 a = q - (ANT.xy + MOON_DIR.xy / MOON_DIR.z * (40.0 - ANT.z));
    float leaves = wave(q.x * 0.55 + wave(q.y * 0.43) * 1.6) * wave(q.y * 0.61 + q.x * 0.2);
    float open = 1.0 - dot(a, a) / 16.0;
    return max(smoothstep(0.0, 0.6, leaves) * 0.92 + 0.08, open);
}

float luminance(vec3 c) { return dot(c, vec3(0.3, 0.55, 0.15)); }

void main()
{
    vec3 eye = -transpose(mat3(camera)) * camera[3].xyz;
    vec3 toEye = eye - gWorld;
    float dist = length(toEye);
    vec3 V = toEye / dist;
    vec3 N = normalize(gNormal);
    if (!gl_FrontFacing)
        N = -N;   // both sides of a leaf

    // The ground's texture coordinates are offset by 100 repeats; the ant's lie within 0..1.
    bool ground = clone == 0 && gTexcoord.x > 50.0;
    vec4 texel = texture(tex, gTexcoord);
    vec3 albedo = toLinear(texel.rgb);
    float gloss = texel.a;
    if (ground) {
        // Large, slow variation hides the repeat of the soil image: darker and lighter
        // stretches, damp patches a little greener.
        vec2 q = gWorld.xy;
        float m = wave(q.x * 0.31 + wave(q.y * 0.23) * 2.0) * wave(q.y * 0.27 + q.x * 0.11);
        float n = wave(q.x * 0.83 - q.y * 0.61) * 0.5 + 0.5;
        albedo *= (0.72 + 0.4 * (m * 0.5 + 0.5)) * mix(vec3(1.0), vec3(0.8, 1.05, 0.75), n * 0.5);
    }

    // Relief from the brightness of the texture: its screen-space slope, turned into a
    // tilt of the normal by the surface's own screen-space frame. The height is in world
    // units: a few hundredths for pebbles and needles, less on chitin and leaves.
    float depth = clone == 1 ? 0.002 : (ground ? 0.022 : 0.004);
    float h = luminance(texel.rgb) * depth * (1.0 - smoothstep(12.0, 30.0, dist));
    vec3 sigmaS = dFdx(gWorld), sigmaT = dFdy(gWorld);
    vec3 R1 = cross(sigmaT, N), R2 = cross(N, sigmaS);
    float det = dot(sigmaS, R1);
    vec3 grad = sign(det) * (dFdx(h) * R1 + dFdy(h) * R2);
    vec3 Nb = abs(det) * N - grad;
    float lenNb = length(Nb);
    if (lenNb > 1e-12 && dot(Nb, N) > 0.3 * lenNb)
        N = Nb / lenNb;

    // Per-copy tint of the plants: some fresher, some yellowing, some bluish in the shade.
    if (clone == 1) {
        vec3 tint = mix(vec3(0.85, 1.05, 0.8), vec3(1.25, 1.05, 0.6), gVariant);
        if (gTexcoord.x < 0.75 || gTexcoord.y < 0.5)
            albedo *= tint;
    }

    // Light.
    float NdotL = dot(N, MOON_DIR);
    float shadow = canopy(gWorld);
    float occlusion = 1.0;
    vec3 fromAnt = gWorld - ANT;
    if (dot(fromAnt, fromAnt) < 12.0) {
        // Only near the ant can its body shade anything. (llvmpipe does not skip the block
        // where no pixel is near: it runs it masked for every pixel, about a tenth of the
        // opening minute's work, counted with callgrind.)
        vec2 body = bodyLight(antFrame(gWorld));
        if (clone != 1)
            shadow *= body.x;
        occlusion = body.y;
    }
    vec3 diffuse = MOON * max(NdotL, 0.0) * shadow;
    vec3 fill = mix(GROUND_FILL, SKY_FILL, 0.5 + 0.5 * N.z) * occlusion;

    // Specular: Blinn-Phong, tight and bright on glossy chitin, broad and faint on soil.
    vec3 H = normalize(MOON_DIR + V);
    float shininess = mix(8.0, 180.0, gloss * gloss);
    float spec = pow(max(dot(N, H), 0.0), shininess) * (shininess + 8.0) / 25.0 * mix(0.02, 0.5, gloss);
    vec3 specular = MOON * spec * shadow * step(0.0, NdotL);

    vec3 colour = albedo * (diffuse + fill) + specular;

    // Rim: grazing view angles pick up the sky's blue; seen against the moon, the outline of
    // the chitin lights up (light grazing round the edges). Soil seen edge-on stays dark.
    float backlit = 0.0;
    if (!ground) {
        float edge = 1.0 - max(dot(N, V), 0.0);
        edge *= edge;
        edge *= edge;
        float rimStrength = clone == 1 ? 0.15 : 0.9 * smoothstep(0.4, 0.8, gloss);
        colour += RIM * edge * rimStrength * occlusion * mix(vec3(1.0), albedo * 3.0, 0.3);
        if (clone != 1) {
            backlit = edge * max(dot(-V, MOON_DIR), 0.0) * shadow;
            colour += MOON * backlit * mix(0.12, 0.4, gloss);
        }
    }

    // Leaves and petals glow when the moon is behind them.
    if (clone == 1) {
        float behind = max(dot(-V, MOON_DIR), 0.0);
        behind *= behind * behind;
        float through = max(-NdotL, 0.0) * 0.55 + behind * behind * 0.8;
        colour += albedo * MOON * through * vec3(0.9, 1.1, 0.7);
    }

    // Distance: the ground fades into the night towards the horizon.
    float haze = 1.0 - exp(-max(dist - 5.0, 0.0) * 0.03);
    colour = mix(colour, NIGHT, haze);

    colour = sqrt(max(colour, vec3(0.0)));
    FragColor = vec4(colour, 1.0);
    vec3 glint = max(sqrt(specular + MOON * backlit) - 0.55, vec3(0.0));
    GlowColor = vec4(glint * 0.8, 1.0);
}
