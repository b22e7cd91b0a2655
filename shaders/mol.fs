// mol.fs - lights the atom spheres: a key light from the upper left that drifts slowly, a
// coloured fill from below, a small highlight, and a rim that outlines every atom against
// the night. The vertex stage has already shaded grooves, the inside of the shells and
// atoms beyond the molecule's middle (exposure) and dimmed the colour with depth.
// Output 0 is the picture; output 1 feeds the post-process glow with the rims and with
// atoms that burn while they assemble or come apart.
#version 410 core

in FragmentData {
    vec4 normal;         // xyz: view-space normal; w: exposure
    flat vec4 color;     // rgb: base colour; a: glow
} fs;

uniform float time;
uniform int type;

layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 GlowColor;

void main()
{
    vec3 n = normalize(fs.normal.xyz);
    float exposure = fs.normal.w;
    // The camera is far compared with the molecule: look straight down view-space -z.
    const vec3 v = vec3(0.0, 0.0, 1.0);

    // Each molecule has its own light: embers, a clinical cyan, a cool blue.
    vec3 rimTint = type == 1 ? vec3(1.0, 0.55, 0.25) : type == 2 ? vec3(0.35, 0.85, 1.0) : vec3(0.55, 0.7, 1.0);
    vec3 fillTint = type == 1 ? vec3(0.35, 0.25, 0.55) : type == 2 ? vec3(0.30, 0.35, 0.60) : vec3(0.45, 0.30, 0.45);
    vec3 glowTint = type == 1 ? vec3(1.0, 0.45, 0.12) : type == 2 ? vec3(0.4, 0.9, 1.0) : vec3(0.7, 0.8, 1.0);

    float a = 0.25 * time;
    vec3 key = normalize(vec3(-0.55 + 0.2 * sin(a), 0.65, 0.55 + 0.15 * cos(a)));
    vec3 fill = normalize(vec3(0.6, -0.55, 0.35));

    float diffuse = max(dot(n, key), 0.0);
    float wrapFill = 0.5 + 0.5 * dot(n, fill);
    float spec = pow(max(dot(n, normalize(key + v)), 0.0), 24.0);
    float rim = pow(1.0 - max(n.z, 0.0), 2.5);

    vec3 shade = fs.color.rgb * (0.16 + 0.95 * diffuse * vec3(1.0, 0.96, 0.9) + 0.35 * wrapFill * fillTint);
    shade *= mix(0.3, 1.0, exposure);
    shade += vec3(0.5) * spec * exposure;
    shade += rimTint * rim * (0.1 + 0.5 * exposure);
    // Burning atoms glow in their own colour, lifted towards the molecule's light.
    vec3 burn = (fs.color.rgb * 1.3 + glowTint * 0.25) * fs.color.a;

    FragColor = vec4(shade + 0.6 * burn, 1.0);
    GlowColor = vec4(rimTint * rim * 0.18 * exposure + burn * 0.7, 1.0);
}
