// mol.fs - draws the sphere of an atom on its hexagon and lights it as a piece of a protein
// rather than a ball: the sphere's normal is bent towards the shell's own direction, so that
// the beads of one subunit read as one lumpy body; occlusion darkens what lies low between
// beads and in grooves; a dark outline, drawn behind the sphere, shows wherever a body meets
// the night or a body further back and is hidden by neighbours of its own body; a rim light
// on the shell's edge and a glow while atoms land and burn. Output 1 feeds the post-process
// glow (black where nothing glows). Everything here runs per pixel on the CPU, and llvmpipe
// runs both sides of every branch: one straight path, powers are products.
#version 410 core

in FragmentData {
    noperspective vec2 uv;   // where on the atom's disc, in radii from its middle
    flat uvec4 words;        // colour and glow, shell direction and exposure
    flat vec2 sphere;        // the centre's depth in view space, the radius
} fs;

uniform mat4 pmatrix;
uniform int type;

layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 GlowColor;

// Key light raking from the upper left and fill in view space, and the half vector of the
// key for a distant viewer.
const vec3 KEY = vec3(-0.7020, 0.6017, 0.3811);
const vec3 FILL = vec3(0.6772, -0.6208, 0.3950);
const vec3 HALF = vec3(-0.4224, 0.3620, 0.8310);

// The outline: how far beyond the sphere it reaches (in radii, squared), and how far behind
// the sphere's middle it lies (in radii): a neighbour of the same body nearer than that
// covers it, a body further back does not.
const float OUTLINE = 1.2544;   // 1.12 squared
const float OUTLINE_DEPTH = 1.1;
// How much the sphere's normal bends towards the shell's direction.
const float BODY = 3.0;

// Each molecule has its own light: embers, a clinical cyan, a cool blue.
const vec3 RIM[3] = vec3[3](vec3(1.0, 0.55, 0.25), vec3(0.35, 0.85, 1.0), vec3(0.55, 0.7, 1.0));
const vec3 FILLTINT[3] = vec3[3](vec3(0.35, 0.25, 0.55), vec3(0.30, 0.35, 0.60), vec3(0.45, 0.30, 0.45));
const vec3 BURN[3] = vec3[3](vec3(1.0, 0.45, 0.12), vec3(0.4, 0.9, 1.0), vec3(0.7, 0.8, 1.0));
// Exposure gained per unit of height along the shell's direction: the depth of the
// molecule's surface relief.
const vec3 RELIEF = vec3(1.0 / 3.0, 1.0 / 1.9, 1.0 / 4.0);

// One of three by the molecule, through selects: an array indexed by a variable costs
// llvmpipe a load per pixel and component.
vec3 byMolecule(int m, vec3 a, vec3 b, vec3 c) { return m == 0 ? a : (m == 1 ? b : c); }

void main()
{
    int m = clamp(type, 1, 3) - 1;
    vec4 colour = vec4(unpackUnorm2x16(fs.words.x), unpackUnorm2x16(fs.words.y)) * 2.0;
    vec4 shell = vec4(unpackUnorm2x16(fs.words.z), unpackUnorm2x16(fs.words.w)) * 2.0 - 1.0;
    float r = fs.sphere.y;

    // The sphere seen from far away (the camera stands 141 units off, an atom is 2 or 3
    // across): its normal straight from the disc; beyond the outline nothing is drawn.
    float q = dot(fs.uv, fs.uv);
    if (q > OUTLINE)
        discard;
    float inside = step(q, 1.0);
    vec3 n = vec3(fs.uv, sqrt(max(1.0 - q, 0.0)));
    float z = fs.sphere.x + r * mix(-OUTLINE_DEPTH, n.z, inside);
    gl_FragDepth = 0.5 - 0.5 * pmatrix[2][2] - 0.5 * pmatrix[3][2] / z;

    // The body's surface: the bead's normal bent towards the shell; occlusion from how high
    // this point lies along the shell above the bead's own exposure.
    vec3 nb = normalize(n + BODY * shell.xyz);
    float up = dot(n, shell.xyz);
    float relief = m == 0 ? RELIEF.x : (m == 1 ? RELIEF.y : RELIEF.z);
    float ao = clamp(shell.w - 0.2 + 1.5 * up * r * relief, 0.0, 1.0);
    // The crease where two beads meet: where the bead turns away from the shell's outside.
    float crease = 0.3 + 0.7 * clamp(0.36 + 0.72 * up, 0.0, 1.0);

    vec3 rimColour = byMolecule(m, RIM[0], RIM[1], RIM[2]);
    float diffuse = max(dot(nb, KEY), 0.0);
    float wrapFill = 0.5 + 0.5 * dot(nb, FILL);
    float h = max(dot(nb, HALF), 0.0);
    float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4;
    float spec = h8 * h4;
    // Rim: on the shell's edge, the outer side of each bead there.
    float edge = (1.0 - n.z) * (1.0 - max(shell.z, 0.0));
    float rim = edge * edge;

    vec3 shade = colour.rgb * (0.06 + 1.1 * diffuse * vec3(1.0, 0.96, 0.9) +
                               0.3 * wrapFill * byMolecule(m, FILLTINT[0], FILLTINT[1], FILLTINT[2]));
    shade *= mix(0.18, 1.0, ao) * crease;
    shade += vec3(0.35) * spec * ao;
    shade += rimColour * rim * (0.15 + 0.6 * ao);
    // Burning atoms glow in their own colour, lifted towards the molecule's light.
    vec3 burn = (colour.rgb * 1.3 + byMolecule(m, BURN[0], BURN[1], BURN[2]) * 0.25) * colour.a;

    FragColor = vec4((shade + 0.5 * burn) * inside, 1.0);
    GlowColor = vec4((rimColour * rim * 0.2 * ao + burn * 0.5) * inside, 1.0);
}
