// mol.fs - lights the atom spheres: a key light from the upper left, a coloured fill from
// below, a small highlight, and a rim that outlines every atom against the night. The
// vertex stage has already shaded grooves, the inside of the shells and atoms beyond the
// molecule's middle (exposure) and dimmed the colour with depth. Output 0 is the picture;
// output 1 feeds the post-process glow with the rims and with atoms that burn while they
// assemble or come apart. Everything here runs per pixel on the CPU: powers are products.
#version 410 core

in FragmentData {
    vec4 normal;         // xyz: view-space normal; w: exposure
    flat vec4 color;     // rgb: base colour; a: glow
} fs;

uniform float time;
uniform int type;

layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 GlowColor;

// Key and fill light in view space, and the half vector of the key for a distant viewer.
const vec3 KEY = vec3(-0.5426, 0.6412, 0.5426);
const vec3 FILL = vec3(0.6772, -0.6208, 0.3950);
const vec3 HALF = vec3(-0.3089, 0.3651, 0.8782);

// Each molecule has its own light: embers, a clinical cyan, a cool blue.
const vec3 RIM[3] = vec3[3](vec3(1.0, 0.55, 0.25), vec3(0.35, 0.85, 1.0), vec3(0.55, 0.7, 1.0));
const vec3 FILLTINT[3] = vec3[3](vec3(0.35, 0.25, 0.55), vec3(0.30, 0.35, 0.60), vec3(0.45, 0.30, 0.45));
const vec3 BURN[3] = vec3[3](vec3(1.0, 0.45, 0.12), vec3(0.4, 0.9, 1.0), vec3(0.7, 0.8, 1.0));

// One of three by the molecule, through selects: an array indexed by a variable costs
// llvmpipe a load per pixel and component.
vec3 byMolecule(int m, vec3 a, vec3 b, vec3 c) { return m == 0 ? a : (m == 1 ? b : c); }

void main()
{
    int m = clamp(type, 1, 3) - 1;
    vec3 rimColour = byMolecule(m, RIM[0], RIM[1], RIM[2]);
    vec3 n = normalize(fs.normal.xyz);
    float exposure = fs.normal.w;

    float diffuse = max(dot(n, KEY), 0.0);
    float wrapFill = 0.5 + 0.5 * dot(n, FILL);
    float h = max(dot(n, HALF), 0.0);
    float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, h16 = h8 * h8;
    float spec = h16 * h8;
    float edge = 1.0 - max(n.z, 0.0);
    float rim = edge * edge * sqrt(edge);

    vec3 shade = fs.color.rgb * (0.16 + 0.95 * diffuse * vec3(1.0, 0.96, 0.9) + 0.35 * wrapFill * byMolecule(m, FILLTINT[0], FILLTINT[1], FILLTINT[2]));
    shade *= mix(0.45, 1.0, exposure);
    shade += vec3(0.5) * spec * exposure;
    shade += rimColour * rim * (0.1 + 0.5 * exposure);
    // Burning atoms glow in their own colour, lifted towards the molecule's light.
    vec3 burn = (fs.color.rgb * 1.3 + byMolecule(m, BURN[0], BURN[1], BURN[2]) * 0.25) * fs.color.a;

    FragColor = vec4(shade + 0.5 * burn, 1.0);
    GlowColor = vec4(rimColour * rim * 0.18 * exposure + burn * 0.5, 1.0);
}
