// mol.vs - one vertex of an atom sphere of the molecule scene (seconds 60 to 120).
//
// Every sphere has radius 1, so the atom's centre is vertex - normal. All per-atom work
// happens here, from the centre alone: the class that the content pipeline wrote into the
// last digits of the atom's distance from the middle (radius = 0.25 n + 0.05 class), the
// colour of that class in the molecule's palette, and where the atom is at this moment:
//   type 1, the archaeal cage,   60 - 81 s: atoms fly in from a far shell, it turns, heats
//                                up and blows apart
//   type 2, the dengue particle, 79 - 100 s: the core grows out of the debris, patches of
//                                the envelope land on the beat, a front sweeps across and
//                                melts it
//   type 3, the capsid,          98.5 - 120 s: twelve pentamers fly in along their axes and
//                                dock on the beat, it turns, the pentamers part, it bursts
// Atoms flare as they land and burn as they come apart. A molecule outside its stretch gets
// exposure -1 and the geometry stage drops it; so does an atom that has shrunk away. The
// sphere's own vertices are not drawn: the geometry stage makes a hexagon from the first
// triangle's first corner, and the pixel stage the sphere on it.
//
// The rasteriser this demo is measured on runs every instruction of a vertex shader for
// every vertex, whichever way its branches go, so the three molecules share one straight
// path whose numbers are chosen per type.
#version 410 core

in vec3 vertex;
in vec3 normal;

uniform mat4 pmatrix;
uniform mat4 camera;
uniform float time;
uniform int type;

// What the geometry stage needs of an atom, packed into one vector of four words (16 bits a
// value, see packVertex): llvmpipe gathers a geometry stage's inputs triangle by triangle,
// every corner and every vector of four, so the fewer vectors the cheaper. The values:
//   colour:   base colour dimmed with depth (rgb); glow (a)
//   shell:    the atom's direction from the molecule's middle in view space (xyz), which the
//             pixel stage bends the bead's normal towards so that beads read as one surface;
//             exposure (w: 1 on the outer surface, lower in grooves, inside and far away;
//             -1: atom not drawn)
// gl_Position carries the atom's centre in view space and its radius: the geometry stage
// makes the screen-facing square of the sphere from them.
out VertexData {
    flat uvec4 words;
} vs;

// The six 5-fold lines of the content's icosahedral frame (2-fold axes on x, y and z).
const vec3 FIVE[6] = vec3[6](
    vec3(0.0, 0.525731, 0.850651), vec3(0.0, -0.525731, 0.850651),
    vec3(0.850651, 0.0, 0.525731), vec3(0.850651, 0.0, -0.525731),
    vec3(0.525731, 0.850651, 0.0), vec3(-0.525731, 0.850651, 0.0));

// Five classes per molecule.
const vec3 PALETTE[15] = vec3[15](
    // cage of a hyperthermophile, embers and gold: pentamer, hexamer B, hexamer C, spine, -
    vec3(0.92, 0.34, 0.16), vec3(0.98, 0.66, 0.30), vec3(0.96, 0.78, 0.46),
    vec3(1.00, 0.84, 0.58), vec3(1.00, 0.45, 0.12),
    // dengue: E domains I, II, III; lipid heads; nucleocapsid
    vec3(0.86, 0.30, 0.30), vec3(0.96, 0.80, 0.42), vec3(0.36, 0.56, 0.96),
    vec3(0.72, 0.60, 0.90), vec3(0.62, 0.30, 0.60),
    // capsid: VP1, VP2, VP3, VP1 rim, VP4 inside
    vec3(0.42, 0.64, 1.00), vec3(0.46, 0.86, 0.78), vec3(0.96, 0.60, 0.52),
    vec3(0.24, 0.40, 0.86), vec3(0.98, 0.86, 0.34));

// The music runs at TEMPO_BPM (128) beats a minute: a beat is BEAT_SECONDS (0.46875 s), a
// bar BAR_SECONDS (1.875 s), and bar n starts at n bars. The changes fall on its grid: the cage blows apart on bar 42
// (78.75 s) while the dengue envelope lands on the beats from bar 43 (80.625 s); a front
// melts the dengue from bar 51.75; the capsid's twelve pentamers dock on the twelve beats
// of bars 53 to 56, the last on the downbeat where the hook returns (105 s); on bar 63
// (118.125 s), under the toms, the pentamers part, and the capsid bursts.
// Per molecule: start and end of its stretch, and the radii between which its surface
// lies (grooves shade darker); the turn: rate, lean and start time.
const vec4 SPAN[3] = vec4[3](vec4(59.9, 81.2, 29.4, 32.4), vec4(79.0, 100.2, 31.4, 33.3),
                             vec4(98.5, 120.0, 28.4, 33.4));
const vec3 TURN[3] = vec3[3](vec3(0.16, 0.35, 60.0), vec3(-0.13, 0.55, 80.0), vec3(0.19, 0.2, 100.0));
// Sphere radius of each class: beads overlap their neighbours by about a fifth, so that
// the beads of a subunit merge into one lumpy body.
const float SIZE[15] = float[15](2.45, 2.35, 2.35, 2.3, 3.0,
                                 2.35, 2.35, 2.45, 1.9, 5.0,
                                 2.7, 2.7, 2.7, 2.55, 2.3);
// Assembly: when the first atoms land, the spread of landings over atoms (seconds), the
// number of beats over which the twelve pentamer groups land, and the flight time.
const vec4 ARRIVE[3] = vec4[3](vec4(61.85, 2.6, 0.0, 1.7), vec4(80.625, 0.12, 6.0, 0.85),
                               vec4(99.84375, 0.08, 12.0, 1.2));
// Where atoms arrive from: distance out along their own direction (plus a random part),
// distance out along their group's 5-fold axis, and the swirl angle on the way.
const vec4 FROM[3] = vec4[3](vec4(70.0, 35.0, 0.0, 2.4), vec4(26.0, 0.0, 0.0, 0.0),
                             vec4(0.0, 0.0, 70.0, 2.6));
// Coming apart: start, spread over atoms, spread along the screen (a sweeping front), duration.
const vec4 LEAVE[3] = vec4[3](vec4(78.75, 0.35, 0.0, 1.35), vec4(97.03125, 0.35, 1.5, 0.5),
                              vec4(118.59375, 0.3, 0.0, 0.8));
// Coming apart: outward burst, rise, and how far pentamers part first (from bar 63).
const vec3 SCATTER[3] = vec3[3](vec3(2.2, 0.0, 0.0), vec3(0.25, 16.0, 0.0), vec3(2.6, 0.0, 9.0));
// Classes that sit inside the shell and grow out of the middle instead (bit mask), and
// when they have grown.
const int INNER[3] = int[3](16, 16, 16);
const float INNER_DONE[3] = float[3](61.0, 80.2, 99.8);

// A pseudo-random number per atom in [0, 1). Every vertex of a sphere computes it from its
// own copy of the centre, which differs in the last bits, so it has to be a smooth function
// of the centre (no fract of a huge product): sines of incommensurate slants.
float atomRandom(vec3 c)
{
    return 0.5 + 0.25 * sin(dot(c, vec3(1.731, 2.377, 1.113))) + 0.25 * sin(dot(c, vec3(-2.913, 0.617, 2.239)));
}

// A fixed scatter of the twelve pentamer groups over [0, 1).
const float GROUP_RANDOM[12] = float[12](0.62, 0.08, 0.91, 0.37, 0.19, 0.74, 0.45, 0.97, 0.28, 0.55, 0.03, 0.83);

// Rotation by angle a about the unit axis k (Rodrigues).
vec3 turn(vec3 p, vec3 k, float a)
{
    float c = cos(a), s = sin(a);
    return p * c + cross(k, p) * s + k * dot(k, p) * (1.0 - c);
}

// The tables above are read through selects, never indexed by a variable: llvmpipe turns
// such an index into a load per vertex and component, and those loads cost about as much as
// the rest of this stage. One of three by the molecule, one of five by the class, one of
// twelve by the group.
vec4 byMolecule(int m, vec4 a, vec4 b, vec4 c) { return m == 0 ? a : (m == 1 ? b : c); }
vec3 byMolecule(int m, vec3 a, vec3 b, vec3 c) { return m == 0 ? a : (m == 1 ? b : c); }
float byMolecule(int m, float a, float b, float c) { return m == 0 ? a : (m == 1 ? b : c); }
int byMolecule(int m, int a, int b, int c) { return m == 0 ? a : (m == 1 ? b : c); }
vec3 byClass(int k, vec3 a, vec3 b, vec3 c, vec3 d, vec3 e)
{
    return k < 2 ? (k == 0 ? a : b) : (k == 2 ? c : (k == 3 ? d : e));
}
float byClass(int k, float a, float b, float c, float d, float e)
{
    return k < 2 ? (k == 0 ? a : b) : (k == 2 ? c : (k == 3 ? d : e));
}
// The palette and size of class k of molecule m.
vec3 paletteOf(int m, int k)
{
    return byClass(k, byMolecule(m, PALETTE[0], PALETTE[5], PALETTE[10]), byMolecule(m, PALETTE[1], PALETTE[6], PALETTE[11]),
                   byMolecule(m, PALETTE[2], PALETTE[7], PALETTE[12]), byMolecule(m, PALETTE[3], PALETTE[8], PALETTE[13]),
                   byMolecule(m, PALETTE[4], PALETTE[9], PALETTE[14]));
}
float sizeOf(int m, int k)
{
    return byClass(k, byMolecule(m, SIZE[0], SIZE[5], SIZE[10]), byMolecule(m, SIZE[1], SIZE[6], SIZE[11]),
                   byMolecule(m, SIZE[2], SIZE[7], SIZE[12]), byMolecule(m, SIZE[3], SIZE[8], SIZE[13]),
                   byMolecule(m, SIZE[4], SIZE[9], SIZE[14]));
}
// GROUP_RANDOM[g] for g = 0 .. 11.
float groupRandom(float g)
{
    float lo = g < 2.0 ? (g < 1.0 ? GROUP_RANDOM[0] : GROUP_RANDOM[1]) : (g < 3.0 ? GROUP_RANDOM[2] : GROUP_RANDOM[3]);
    float mid = g < 6.0 ? (g < 5.0 ? GROUP_RANDOM[4] : GROUP_RANDOM[5]) : (g < 7.0 ? GROUP_RANDOM[6] : GROUP_RANDOM[7]);
    float hi = g < 10.0 ? (g < 9.0 ? GROUP_RANDOM[8] : GROUP_RANDOM[9]) : (g < 11.0 ? GROUP_RANDOM[10] : GROUP_RANDOM[11]);
    return g < 4.0 ? lo : (g < 8.0 ? mid : hi);
}

// Shell direction and exposure lie in -1..1, colour and glow in 0..2 (the brightest class,
// 1.12 at most, and the glow, under 2): 16 bits each keeps every value within 1/32767 of its
// range, far below a step of the picture's 8 bits.
uvec4 packVertex(vec4 colour, vec4 shell)
{
    vec4 c = colour * 0.5, n = shell * 0.5 + 0.5;
    return uvec4(packUnorm2x16(c.xy), packUnorm2x16(c.zw), packUnorm2x16(n.xy), packUnorm2x16(n.zw));
}

void main()
{
    int m = clamp(type, 1, 3) - 1;
    float t = time;
    vec4 span = byMolecule(m, SPAN[0], SPAN[1], SPAN[2]), arrive = byMolecule(m, ARRIVE[0], ARRIVE[1], ARRIVE[2]);
    vec4 from = byMolecule(m, FROM[0], FROM[1], FROM[2]), leave = byMolecule(m, LEAVE[0], LEAVE[1], LEAVE[2]);
    vec3 scatter = byMolecule(m, SCATTER[0], SCATTER[1], SCATTER[2]), look = byMolecule(m, TURN[0], TURN[1], TURN[2]);

    vec3 c = vertex - normal;               // atom centre in the molecule's frame
    float r = length(c);
    vec3 dir = c / max(r, 1e-4);
    int cls = int(mod(floor(fract(r * 4.0) * 5.0 + 0.5), 5.0));
    float rnd = atomRandom(c);
    bool inner = ((byMolecule(m, INNER[0], INNER[1], INNER[2]) >> cls) & 1) != 0;

    // The pentamer group of the atom: the nearest 5-fold axis, as a direction and a number.
    // Atoms exactly between two axes would let their vertices disagree; a small bias per
    // axis settles such ties the same way for all of them.
    vec3 axis = FIVE[0];
    float best = -1.0, group = 0.0;
    for (int i = 0; i < 6; i++) {
        float d = dot(dir, FIVE[i]);
        if (abs(d) + 0.001 * float(i) > best) {
            best = abs(d) + 0.001 * float(i);
            axis = d < 0.0 ? -FIVE[i] : FIVE[i];
            group = float(2 * i) + step(d, 0.0);
        }
    }
    float groupRnd = groupRandom(group);
    // Groups land on successive beats, in an order that jumps about the particle.
    float landBeat = floor(mod(group * 5.0, 12.0) * arrive.z / 12.0);

    float exposure = inner ? (m == 1 ? 0.3 : 0.6) : smoothstep(span.z, span.w, r);

    // Assembly: k runs from 0 (far away) to 1 (in place), eased out.
    float landing = arrive.x + arrive.y * rnd + landBeat * BEAT_SECONDS + 0.9 * (1.0 - exposure) * float(m == 0);
    if (inner)
        landing = byMolecule(m, INNER_DONE[0], INNER_DONE[1], INNER_DONE[2]) - 0.5 * rnd;
    float k = clamp(1.0 - (landing - t) / (inner ? 0.9 : arrive.w), 0.0, 1.0);
    float away = (1.0 - k) * (1.0 - k) * (1.0 - k);     // 1 - ease-out
    vec3 swirlAxis = m == 2 ? axis : vec3(0.196, 0.981, 0.0);
    vec3 p = turn(c, swirlAxis, from.w * away);
    p += (inner ? -0.75 * c : dir * (from.x + from.y * rnd) + axis * from.z) * away;
    float size = sizeOf(m, cls) * (inner ? k : smoothstep(0.0, 0.3, k));
    float glow = 0.4 * away * step(0.001, k);
    // Docking is an event: an atom flares as it lands and cools within half a second.
    glow += 1.1 * exp(-7.0 * max(t - landing, 0.0)) * step(landing, t) * float(!inner);

    // Pentamers part before the burst (the capsid's end).
    float part = smoothstep(0.0, 1.0, (t - 118.125 - 0.3 * groupRnd) / 0.6);
    p += axis * scatter.z * part;

    // The turn, in view space: a spin about the screen's vertical and a rocking lean,
    // faster while the molecule assembles.
    float s = t - look.z;
    float spinAngle = look.x * s + 1.8 * exp(-0.9 * max(s, 0.0)), lean = look.y + 0.18 * sin(0.23 * s);
    float cy = cos(spinAngle), sy = sin(spinAngle), cx = cos(lean), sx = sin(lean);
    vec3 v = mat3(camera) * p;
    v = vec3(v.x * cy + v.z * sy, v.y, v.z * cy - v.x * sy);      // about the screen's vertical
    v = vec3(v.x, v.y * cx - v.z * sx, v.y * sx + v.z * cx);      // about the screen's horizontal

    // Coming apart: e runs from 0 to 1, later for inner atoms and (dengue) left to right.
    float e = (t - leave.x - leave.y * rnd - 0.55 * (1.0 - exposure) - leave.z * (v.x + 48.0) / 96.0) / leave.w;
    e = clamp(e, 0.0, 1.0);
    v *= 1.0 + scatter.x * e * e;
    v += vec3(0.25, 1.0, 0.3 * (rnd - 0.5)) * scatter.y * e * (0.5 + rnd);
    size *= 1.0 - e;
    glow += 2.2 * e * (1.0 - e) + 0.04 * scatter.z * part * (1.0 - e);
    // A soft pulse on every beat, stronger on the bar.
    float sinceBeat = mod(t, BEAT_SECONDS), sinceBar = mod(t, BAR_SECONDS);
    glow += (0.03 * exp(-9.0 * sinceBeat) + 0.05 * exp(-5.0 * sinceBar)) * k * (1.0 - e);

    // Atoms in place deep in the far half of a shell are seen at most through its pores:
    // they shrink away behind a plane 9 to 15 units beyond the middle and cost nothing
    // more (the cage's pores then show the night sky).
    if (k >= 1.0 && e <= 0.0 && part <= 0.0)
        size *= smoothstep(-15.0, -9.0, v.z);

    vec3 centre = camera[3].xyz + v;
    // Beads of one body share its colour (a faint grain keeps it alive); the capsid's twelve
    // pentamers, the units it is built from, each have a shade of their own.
    float tint = (0.96 + 0.08 * rnd) * (m == 2 ? 0.72 + 0.5 * groupRnd : 1.0);

    // Depth cues: atoms beyond the middle sink into the night; the far half of a shell,
    // seen through its pores, lies in its own shadow.
    float fog = smoothstep(-10.0, 55.0, -v.z);
    vec3 shell = v / max(length(v), 1e-3);
    float backside = 1.0 - smoothstep(-0.8, -0.2, shell.z);
    exposure *= 1.0 - 0.35 * backside;
    float fade = smoothstep(span.x, span.x + 0.7, t) * (1.0 - smoothstep(span.y - 0.6, span.y - 0.05, t));
    float dim = fade * (1.0 - 0.8 * fog);

    bool on = t > span.x && t < span.y && size > 0.0005;
    vs.words = packVertex(vec4(paletteOf(m, cls) * tint * dim, min(glow * dim, 1.99)),
                          vec4(shell, on ? exposure * dim : -1.0));
    gl_Position = vec4(centre, size);
}
