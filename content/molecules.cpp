// molecules.cpp - writes the three molecules of the molecule scene as PDB files:
//   data/2E0Z.pdb  an encapsulin-like protein cage of an archaeon (T=3: 12 pentamers, 20 hexamers)
//   data/4B03.pdb  a mature flavivirus particle: 30 rafts of three E dimers in a herringbone,
//                  a lipid membrane (HETATM) and a nucleocapsid core
//   data/4GH4.pdb  a picornavirus capsid: VP1 star-shaped mesas at the 5-fold axes ringed by a
//                  canyon, VP2 and VP3 alternating around the 3-fold axes
//
// These are stylised coarse models, one bead per group of residues, sized for the scene
// (about 65 units across, where the demo draws every bead as a sphere of radius 1).
// Every structure is one asymmetric unit repeated by the 60 rotations of the icosahedral
// group, so the particles are exactly symmetric and centred on the origin.
//
// The scene's shaders colour beads by a class that rides on the bead's distance from the
// centre: radii are multiples of 0.25 plus 0.05 x class (class 0..4). The files stay valid
// PDB text; only that the last digits of the radius mean something is our own convention.
#include "common.h"   // Rng, fail

#include <algorithm>  // std::max, std::min, std::sort
#include <cmath>      // sqrt, sin, cos, acos, atan2, exp, floor
#include <cstdio>     // FILE, fprintf
#include <string>
#include <vector>

namespace {

struct V3 {
    double x, y, z;
};

V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(V3 a) { return std::sqrt(dot(a, a)); }
V3 unit(V3 a) { return a * (1.0 / len(a)); }

const double PI = 3.141592653589793;
const double DEG = PI / 180.0;

// A 3x3 rotation, row-major.
struct M3 {
    double m[9];
};
V3 mul(const M3 &r, V3 v)
{
    return {r.m[0] * v.x + r.m[1] * v.y + r.m[2] * v.z, r.m[3] * v.x + r.m[4] * v.y + r.m[5] * v.z,
            r.m[6] * v.x + r.m[7] * v.y + r.m[8] * v.z};
}
M3 mul(const M3 &a, const M3 &b)
{
    M3 c;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            c.m[3 * i + j] = a.m[3 * i] * b.m[j] + a.m[3 * i + 1] * b.m[3 + j] + a.m[3 * i + 2] * b.m[6 + j];
    return c;
}
M3 axisAngle(V3 axis, double angle)
{
    V3 a = unit(axis);
    double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    return {{t * a.x * a.x + c, t * a.x * a.y - s * a.z, t * a.x * a.z + s * a.y,
             t * a.x * a.y + s * a.z, t * a.y * a.y + c, t * a.y * a.z - s * a.x,
             t * a.x * a.z - s * a.y, t * a.y * a.z + s * a.x, t * a.z * a.z + c}};
}
bool same(const M3 &a, const M3 &b)
{
    for (int i = 0; i < 9; i++)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-6)
            return false;
    return true;
}

// The icosahedral rotation group with 2-fold axes on x, y and z, and its symmetry axes.
struct Icosahedral {
    std::vector<M3> g;                  // 60 rotations, identity first
    std::vector<V3> five, three, two;   // 12, 20 and 30 axis directions
};

std::vector<V3> orbit(const std::vector<M3> &g, V3 v)
{
    std::vector<V3> out;
    for (const M3 &r : g) {
        V3 w = mul(r, v);
        bool seen = false;
        for (V3 o : out)
            seen = seen || len(o - w) < 1e-6;
        if (!seen)
            out.push_back(w);
    }
    return out;
}

Icosahedral makeIcosahedral()
{
    const double phi = (1 + std::sqrt(5.0)) / 2;
    Icosahedral ico;
    M3 id = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    M3 gens[2] = {axisAngle({0, 1, phi}, 2 * PI / 5), axisAngle({0, 0, 1}, PI)};
    ico.g.push_back(id);
    for (size_t i = 0; i < ico.g.size(); i++)   // closure, breadth first
        for (const M3 &gen : gens) {
            M3 n = mul(gen, ico.g[i]);
            bool seen = false;
            for (const M3 &o : ico.g)
                seen = seen || same(o, n);
            if (!seen)
                ico.g.push_back(n);
        }
    if (ico.g.size() != 60)
        fail("icosahedral group has " + std::to_string(ico.g.size()) + " elements");
    ico.five = orbit(ico.g, unit({0, 1, phi}));
    ico.three = orbit(ico.g, unit({1, 1, 1}));
    ico.two = orbit(ico.g, {0, 0, 1});
    if (ico.five.size() != 12 || ico.three.size() != 20 || ico.two.size() != 30)
        fail("icosahedral axes miscounted");
    return ico;
}

// Index of the axis nearest to direction d (largest cosine), and that cosine.
int nearest(const std::vector<V3> &axes, V3 d, double *cosine = nullptr, int skip = -1)
{
    int best = -1;
    double bc = -2;
    for (size_t i = 0; i < axes.size(); i++) {
        double c = dot(axes[i], d);
        if ((int)i != skip && c > bc) {
            bc = c;
            best = (int)i;
        }
    }
    if (cosine)
        *cosine = bc;
    return best;
}

double angleBetween(V3 a, V3 b) { return std::acos(std::max(-1.0, std::min(1.0, dot(a, b)))); }

// Signed angle of direction d around axis a, measured from reference direction ref.
double azimuth(V3 a, V3 ref, V3 d)
{
    V3 e1 = unit(ref - a * dot(ref, a));
    V3 e2 = cross(a, e1);
    V3 t = d - a * dot(d, a);
    return std::atan2(dot(t, e2), dot(t, e1));
}

double gauss(double x, double centre, double width)
{
    double u = (x - centre) / width;
    return std::exp(-u * u);
}
double smoothstep(double a, double b, double x)
{
    double t = std::max(0.0, std::min(1.0, (x - a) / (b - a)));
    return t * t * (3 - 2 * t);
}

// Points of one asymmetric unit on the unit sphere whose 60 images keep at least an angle
// `spacing` from each other: dart throwing folded into the fundamental domain.
std::vector<V3> symmetricPoisson(const Icosahedral &ico, double spacing, uint64_t seed, int patience)
{
    const V3 ref = unit({0.13, 0.29, 0.95});   // a generic direction: its images are all distinct
    std::vector<V3> refOrbit;
    for (const M3 &r : ico.g) {
        // the inverse of a rotation is its transpose
        M3 t = {{r.m[0], r.m[3], r.m[6], r.m[1], r.m[4], r.m[7], r.m[2], r.m[5], r.m[8]}};
        refOrbit.push_back(mul(t, ref));
    }
    // A coarse grid over the cube [-1, 1]^3 holds every accepted image for the distance test.
    const double chord = 2 * std::sin(spacing / 2);
    const int cells = std::max(1, (int)(2.0 / chord));
    std::vector<std::vector<V3>> grid((size_t)cells * cells * cells);
    auto cellOf = [&](V3 p, int *c) {
        c[0] = std::min(cells - 1, (int)((p.x + 1) / 2 * cells));
        c[1] = std::min(cells - 1, (int)((p.y + 1) / 2 * cells));
        c[2] = std::min(cells - 1, (int)((p.z + 1) / 2 * cells));
    };
    auto farFromAll = [&](V3 p) {
        int c[3];
        cellOf(p, c);
        for (int x = std::max(0, c[0] - 1); x <= std::min(cells - 1, c[0] + 1); x++)
            for (int y = std::max(0, c[1] - 1); y <= std::min(cells - 1, c[1] + 1); y++)
                for (int z = std::max(0, c[2] - 1); z <= std::min(cells - 1, c[2] + 1); z++)
                    for (V3 q : grid[((size_t)x * cells + y) * cells + z])
                        if (len(q - p) < chord)
                            return false;
        return true;
    };

    Rng rng(seed);
    std::vector<V3> unitPoints;
    for (int misses = 0; misses < patience;) {
        double z = rng.range(-1, 1), a = rng.range(0, 2 * PI);
        double s = std::sqrt(std::max(0.0, 1 - z * z));
        V3 p = {s * std::cos(a), s * std::sin(a), z};
        int k = nearest(refOrbit, p);
        p = mul(ico.g[k], p);                   // the image of p in the fundamental domain
        bool ok = farFromAll(p);
        for (size_t j = 1; ok && j < ico.g.size(); j++)
            ok = len(mul(ico.g[j], p) - p) >= chord;
        if (!ok) {
            misses++;
            continue;
        }
        misses = 0;
        unitPoints.push_back(p);
        for (const M3 &r : ico.g) {
            V3 q = mul(r, p);
            int c[3];
            cellOf(q, c);
            grid[((size_t)c[0] * cells + c[1]) * cells + c[2]].push_back(q);
        }
    }
    return unitPoints;
}

// One bead of an asymmetric unit.
struct Bead {
    V3 dir;          // unit direction from the centre
    double radius;   // distance from the centre before the class is written into it
    int cls;         // 0..4, read back by the shaders
    bool het;        // HETATM (lipid head groups) rather than ATOM
    int part;        // which protein of the unit it belongs to (orders the residues)
};

// A whole structure: its asymmetric unit, the file's names for it.
struct Structure {
    std::string file, idcode, header, title, compound, source;
    std::vector<std::string> partNames;   // residue name of each part for HETATM, chain order
    std::vector<Bead> unit;
};

// The radius with the class carried in its last digits: a multiple of 0.25 plus 0.05 x cls.
double encodeRadius(double r, int cls) { return 0.25 * std::floor(r / 0.25 + 0.5) + 0.05 * cls; }

const char *const AMINO[20] = {"ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE",
                               "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"};
// Chain identifiers of the 60 copies.
const char CHAINS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Writes the structure: every copy of the asymmetric unit is one chain, closed by TER.
void writePDB(const Icosahedral &ico, const Structure &s)
{
    FILE *f = fopen(s.file.c_str(), "w");
    if (!f)
        fail("cannot write " + s.file);
    fprintf(f, "HEADER    %-40s01-JAN-13   %4s              \n", s.header.c_str(), s.idcode.c_str());
    fprintf(f, "TITLE     %-70s\n", s.title.c_str());
    fprintf(f, "COMPND    MOLECULE: %-60s\n", s.compound.c_str());
    fprintf(f, "SOURCE    ORGANISM_SCIENTIFIC: %-49s\n", s.source.c_str());
    fprintf(f, "EXPDTA    THEORETICAL MODEL                                                     \n");
    fprintf(f, "REMARK   1 STYLISED COARSE-GRAINED MODEL WRITTEN FOR A REAL-TIME DEMO, NOT AN    \n");
    fprintf(f, "REMARK   1 EXPERIMENTAL STRUCTURE. ONE BEAD PER GROUP OF RESIDUES. THE FULL      \n");
    fprintf(f, "REMARK   1 PARTICLE IS GIVEN: 60 CHAINS RELATED BY ICOSAHEDRAL SYMMETRY.         \n");
    fprintf(f, "REMARK   1 BEADS PER CHAIN: %-5zu TOTAL: %-6zu                                 \n", s.unit.size(),
            s.unit.size() * 60);

    // Residue names follow a fixed pseudo-sequence so the files read like protein.
    Rng seq(7);
    std::vector<int> residue(s.unit.size());
    for (size_t i = 0; i < s.unit.size(); i++)
        residue[i] = (int)(seq.next() % 20);

    int serial = 1;
    for (size_t c = 0; c < ico.g.size(); c++) {
        char chain = CHAINS[c];
        int last = 0;
        const char *lastName = "ALA";
        for (size_t i = 0; i < s.unit.size(); i++) {
            const Bead &b = s.unit[i];
            V3 p = mul(ico.g[c], b.dir) * encodeRadius(b.radius, b.cls);
            int resSeq = (int)i + 1;
            if (b.het) {
                const char *name = s.partNames[b.part].c_str();
                fprintf(f, "HETATM%5d  P   %3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f           P  \n", serial++,
                        name, chain, resSeq, p.x, p.y, p.z, 1.0, 40.0);
                lastName = name;
            } else {
                const char *name = AMINO[residue[i]];
                fprintf(f, "ATOM  %5d  CA  %3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f           C  \n", serial++,
                        name, chain, resSeq, p.x, p.y, p.z, 1.0, 20.0 + 10.0 * b.cls);
                lastName = name;
            }
            last = resSeq;
        }
        fprintf(f, "TER   %5d      %3s %c%4d                                                      \n", serial++,
                lastName, chain, last);
    }
    fprintf(f, "END                                                                             \n");
    if (fclose(f) != 0)
        fail("cannot write " + s.file);
    printf("%s: %zu beads\n", s.file.c_str(), s.unit.size() * 60);
}

// Beads in residue order: by part, then around the unit so neighbours follow each other.
void orderUnit(std::vector<Bead> &unitBeads)
{
    std::stable_sort(unitBeads.begin(), unitBeads.end(), [](const Bead &a, const Bead &b) {
        if (a.part != b.part)
            return a.part < b.part;
        return a.cls < b.cls;
    });
}

// ---- 2E0Z: an encapsulin-like cage, T=3 ---------------------------------------------------
// Pentamers on the 5-fold axes and hexamers on the 3-fold axes, cut apart by seams, each
// with a pore at its centre; every subunit a wedge with a raised ring of A-domains near the
// pore, a chiral spine (the E-loop) reaching out, and grooves between subunits.
Structure makeCage(const Icosahedral &ico)
{
    Structure s;
    s.file = "data/2E0Z.pdb";
    s.idcode = "2E0Z";
    s.header = "VIRUS LIKE PARTICLE";
    s.title = "ENCAPSULIN-LIKE PROTEIN CAGE OF A HYPERTHERMOPHILIC ARCHAEON, T=3 SHELL";
    s.compound = "ENCAPSULIN SHELL PROTEIN, 180 COPIES;";
    s.source = "PYROCOCCUS FURIOSUS;";
    s.partNames = {"ENC"};
    const double R = 30.0, spacing = 1.72 / R;
    for (V3 d : symmetricPoisson(ico, spacing, 2000, 3000)) {
        double c5, c3;
        int i5 = nearest(ico.five, d, &c5);
        int i3 = nearest(ico.three, d, &c3);
        double a5 = std::acos(c5), a3 = std::acos(c3);
        bool penta = a5 <= a3;
        V3 centre = penta ? ico.five[i5] : ico.three[i3];
        double a = penta ? a5 : a3;
        // Distance to the cell's border: the bisector towards the nearest other capsomer.
        double border;
        if (penta) {
            border = (a3 - a5) / 2;
        } else {
            double c3b;
            nearest(ico.three, d, &c3b, i3);
            border = std::min(a5 - a3, std::acos(c3b) - a3) / 2;
        }
        double cellRadius = penta ? 18.7 * DEG : 20.9 * DEG;
        double rho = a / cellRadius;
        if (border * R < 0.85)
            continue;   // seam between capsomers
        if (rho < (penta ? 0.2 : 0.14))
            continue;   // pore at the capsomer centre
        // Sector: pentamer subunits face the 2-folds; hexamer subunits face a 2-fold (B) or a 5-fold (C).
        int cls;
        double u;   // position across the subunit, -0.5 .. 0.5
        if (penta) {
            int i2 = nearest(ico.two, d);
            double ang = azimuth(centre, ico.two[i2], d);
            u = ang / (2 * PI / 5);
            cls = 0;
        } else {
            int i2 = nearest(ico.two, d);
            double c5n;
            int j5 = nearest(ico.five, d, &c5n);
            double ang2 = azimuth(centre, ico.two[i2], d), ang5 = azimuth(centre, ico.five[j5], d);
            if (std::fabs(ang2) <= std::fabs(ang5)) {
                u = ang2 / (2 * PI / 6);
                cls = 1;
            } else {
                u = ang5 / (2 * PI / 6);
                cls = 2;
            }
        }
        double ridgeLine = 0.28 - 0.55 * (rho - 0.3);
        double ridge = gauss(u, ridgeLine, 0.09) * smoothstep(0.3, 0.5, rho) * (1 - smoothstep(0.85, 1.0, rho));
        double h = 2.3 * gauss(rho, 0.36, 0.13)                       // A-domain ring round the pore
                   + 0.7 * gauss(rho, 0.66, 0.18)                     // P-domain
                   + 1.3 * ridge                                      // E-loop spine
                   - 0.8 * gauss(std::fabs(u), 0.5, 0.06)             // groove between subunits
                   - 1.3 * smoothstep(0.78, 1.05, rho);               // the shell dips at the seams
        if (ridge > 0.55)
            cls = 3;
        double jitter = 0.18 * std::sin(97.0 * d.x + 31.0 * d.y) * std::cos(53.0 * d.z);
        s.unit.push_back({d, R + h + jitter, cls, false, 0});
    }
    orderUnit(s.unit);
    return s;
}

// ---- 4B03: a mature flavivirus --------------------------------------------------------------
// Each 2-fold axis carries a raft of three parallel E dimers on the rhombus between its two
// neighbouring 5-fold and 3-fold axes; the rafts together make the herringbone. Each monomer
// runs DIII - DI - DII, the two of a dimer head to tail. Under the E layer: the membrane's
// lipid heads and a knobbly nucleocapsid.
Structure makeFlavivirus(const Icosahedral &ico)
{
    Structure s;
    s.file = "data/4B03.pdb";
    s.idcode = "4B03";
    s.header = "VIRUS";
    s.title = "MATURE DENGUE VIRUS PARTICLE: ENVELOPE RAFTS, MEMBRANE AND NUCLEOCAPSID";
    s.compound = "ENVELOPE PROTEIN E, 180 COPIES; CAPSID PROTEIN C;";
    s.source = "DENGUE VIRUS 2;";
    s.partNames = {"ENV", "LIP", "CAP"};
    const double R = 32.5;

    for (V3 d : symmetricPoisson(ico, 1.78 / R, 4000, 3000)) {
        int i2 = nearest(ico.two, d);
        V3 a = ico.two[i2];
        // The rhombus corners: the two nearest 5-folds and the two nearest 3-folds of this 2-fold.
        int v1 = nearest(ico.five, a), v2 = nearest(ico.five, a, nullptr, v1);
        int f1 = nearest(ico.three, a), f2 = nearest(ico.three, a, nullptr, f1);
        V3 V1 = ico.five[v1], F1 = ico.three[f1], F2 = ico.three[f2];
        // One handedness for every raft, so that rotations carry rafts onto rafts.
        if (dot(cross(V1 - a, F1 - a), a) < 0)
            std::swap(F1, F2);
        (void)v2;
        // Gnomonic projection onto the tangent plane at a, where the rhombus is a parallelogram.
        auto proj = [&](V3 p) { return p * (1.0 / dot(p, a)) - a; };
        V3 q = proj(d) - proj(V1), e1 = proj(F1) - proj(V1), e2 = proj(F2) - proj(V1);
        double g11 = dot(e1, e1), g12 = dot(e1, e2), g22 = dot(e2, e2);
        double b1 = dot(q, e1), b2 = dot(q, e2), det = g11 * g22 - g12 * g12;
        double sCoord = (b1 * g22 - b2 * g12) / det, tCoord = (b2 * g11 - b1 * g12) / det;
        double edgeLen = 37.4 * DEG * R;   // rhombus side, in units
        // Raft border and grooves between the three dimers.
        double sEdge = std::min(sCoord, 1 - sCoord) * edgeLen, tEdge = std::min(tCoord, 1 - tCoord) * edgeLen;
        if (sEdge < 0.7 || tEdge < 0.7)
            continue;
        double t3 = tCoord * 3;
        double inDimer = t3 - std::floor(t3);
        if (std::min(inDimer, 1 - inDimer) * edgeLen / 3 < 0.55)
            continue;
        bool monoA = inDimer < 0.5;
        double along = monoA ? sCoord : 1 - sCoord;   // 0 at DIII, 1 at the tip of DII
        int cls = along < 0.24 ? 2 : along < 0.55 ? 0 : 1;   // DIII, DI, DII
        double h = 0.95 * gauss(along, 0.1, 0.12) + 0.55 * gauss(along, 0.4, 0.14) + 0.15 - 0.45 * smoothstep(0.8, 1.0, along);
        // A shallow groove between the two monomers of a dimer.
        h -= 0.5 * gauss(inDimer, 0.5, 0.05);
        s.unit.push_back({d, R + h, cls, false, 0});
    }
    // The membrane: lipid head groups, sparse, just under the E layer.
    for (V3 d : symmetricPoisson(ico, 2.9 / 27.5, 4100, 2000))
        s.unit.push_back({d, 27.5, 3, true, 1});
    // The nucleocapsid: a knobbly ball of capsid protein and RNA.
    for (V3 d : symmetricPoisson(ico, 2.3 / 20.0, 4200, 2000)) {
        double c5, c3;
        nearest(ico.five, d, &c5);
        nearest(ico.three, d, &c3);
        double h = 1.6 * gauss(std::acos(c5), 0, 9 * DEG) + 1.1 * gauss(std::acos(c3), 0, 7 * DEG);
        s.unit.push_back({d, 19.5 + h, 4, false, 2});
    }
    orderUnit(s.unit);
    return s;
}

// ---- 4GH4: a picornavirus capsid -----------------------------------------------------------
// VP1 forms a five-pointed star round each 5-fold axis, raised into a mesa with a knob on
// the axis and ringed by the canyon; VP2 (facing the 2-folds) and VP3 (facing the 5-folds)
// alternate round each 3-fold axis, raised into a propeller; the 2-folds sit in a dimple.
// VP4 lines the inside.
Structure makePicornavirus(const Icosahedral &ico)
{
    Structure s;
    s.file = "data/4GH4.pdb";
    s.idcode = "4GH4";
    s.header = "VIRUS";
    s.title = "PICORNAVIRUS CAPSID, PSEUDO T=3: VP1 STARS, CANYON, VP2/VP3 PROPELLERS";
    s.compound = "CAPSID PROTEINS VP1, VP2, VP3 AND VP4, 60 COPIES EACH;";
    s.source = "FOOT-AND-MOUTH DISEASE VIRUS;";
    s.partNames = {"VPX", "VP4"};
    const double R = 30.5;
    for (V3 d : symmetricPoisson(ico, 1.62 / R, 6000, 3000)) {
        double c5, c3, c2;
        int i5 = nearest(ico.five, d, &c5);
        int i3 = nearest(ico.three, d, &c3);
        int i2 = nearest(ico.two, d, &c2);
        double a5 = std::acos(c5), a3 = std::acos(c3), a2 = std::acos(c2);
        // Star arms of VP1 point at the 2-folds.
        double psi = azimuth(ico.five[i5], ico.two[i2], d);
        double starEdge = (18.0 + 4.5 * std::cos(5 * psi)) * DEG;
        int cls;
        if (a5 < starEdge) {
            cls = 0;
        } else {
            int j5 = nearest(ico.five, d);
            double ang2 = azimuth(ico.three[i3], ico.two[i2], d), ang5 = azimuth(ico.three[i3], ico.five[j5], d);
            cls = std::fabs(ang2) <= std::fabs(ang5) ? 1 : 2;
        }
        double propeller = gauss(a3, 0, 9 * DEG) * (0.6 + 0.4 * std::cos(3 * azimuth(ico.three[i3], ico.five[i5], d)));
        double h = 2.6 * gauss(a5, 0, 3.5 * DEG)           // knob on the 5-fold axis
                   + 1.6 * gauss(a5, 7 * DEG, 5 * DEG)     // the mesa
                   - 2.0 * gauss(a5 / starEdge, 1.0, 0.22) // the canyon along the star's edge
                   + 1.5 * propeller                        // 3-fold propeller
                   - 0.9 * gauss(a2, 0, 6 * DEG);          // 2-fold dimple
        // Subunit borders show as faint grooves.
        if (cls == 0 && std::fabs(a5 - starEdge) < 1.2 * DEG)
            cls = 3;
        s.unit.push_back({d, R + h, cls, false, 0});
    }
    // VP4 and the RNA's outer layer inside the shell.
    for (V3 d : symmetricPoisson(ico, 2.6 / 26.0, 6100, 2000))
        s.unit.push_back({d, 26.0, 4, false, 1});
    orderUnit(s.unit);
    return s;
}

}  // namespace

int main()
{
    Icosahedral ico = makeIcosahedral();
    writePDB(ico, makeCage(ico));
    writePDB(ico, makeFlavivirus(ico));
    writePDB(ico, makePicornavirus(ico));
    return 0;
}
