// molecules.cpp - writes the three molecules of the molecule scene as PDB files:
//   data/2E0Z.pdb  an encapsulin-like protein cage of an archaeon: a T=3 shell of 12 pentamers
//                  and 20 hexamers (180 subunits), cargo proteins inside
//   data/4B03.pdb  a mature dengue virus particle: 30 rafts of three E-protein dimers lying
//                  flat in a herringbone, over a nucleocapsid core
//   data/4GH4.pdb  a picornavirus capsid (foot-and-mouth disease virus): VP1 star-shaped mesas
//                  round the 5-fold axes ringed by the canyon, VP2 and VP3 alternating round
//                  the 3-fold axes, VP4 lining the inside
//
// These are stylised coarse-grained models, one bead per few dozen residues, about 65 units
// across (the scene draws every bead as a sphere). They are built on the icosahedral axes
// (2-fold axes on x, y and z), so each particle is exactly symmetric and centred on the origin.
// The bead count is the frame-time budget of the scene: on a software rasteriser every bead
// of all three molecules costs vertex and geometry work in every frame, so each molecule has
// about 700 beads.
//
// The scene's shaders colour beads by a class that rides on the bead's distance from the
// centre: radii are multiples of 0.25 plus 0.05 x class (class 0..4). The files stay valid
// PDB text; that the last digits of the radius mean something is our own convention.
#include "common.h"   // Vec3, Rng, fail

#include <algorithm>  // std::max, std::min
#include <cmath>      // sqrt, sin, cos, acos, atan2, exp, floor
#include <cstdio>     // FILE, fprintf, printf
#include <string>
#include <utility>    // std::swap
#include <vector>

namespace {

using V3 = Vec3<double>;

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
    V3 a = normalized(axis);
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
            seen = seen || length(o - w) < 1e-6;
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
    ico.five = orbit(ico.g, normalized(V3{0, 1, phi}));
    ico.three = orbit(ico.g, normalized(V3{1, 1, 1}));
    ico.two = orbit(ico.g, {0, 0, 1});
    if (ico.five.size() != 12 || ico.three.size() != 20 || ico.two.size() != 30)
        fail("icosahedral axes miscounted");
    return ico;
}

// Index of the axis nearest to direction d (largest cosine), optionally its cosine; `skip`
// leaves one axis out (for the second nearest).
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

double angle(V3 a, V3 b) { return std::acos(std::max(-1.0, std::min(1.0, dot(a, b)))); }

// Signed angle of direction d around axis a, from reference direction ref (right-handed).
double azimuth(V3 a, V3 ref, V3 d)
{
    V3 e1 = normalized(ref - a * dot(ref, a));
    V3 e2 = cross(a, e1);
    V3 t = d - a * dot(d, a);
    return std::atan2(dot(t, e2), dot(t, e1));
}

// The direction at angular distance rho from axis a, at azimuth psi from ref.
V3 around(V3 a, V3 ref, double rho, double psi)
{
    V3 e1 = normalized(ref - a * dot(ref, a));
    V3 e2 = cross(a, e1);
    return a * std::cos(rho) + (e1 * std::cos(psi) + e2 * std::sin(psi)) * std::sin(rho);
}

double gauss(double x, double centre, double width)
{
    double u = (x - centre) / width;
    return std::exp(-u * u);
}

// The vertices of a geodesic sphere of frequency n: every icosahedron face cut into n^2
// triangles, projected onto the unit sphere; 10 n^2 + 2 directions, shared ones once.
std::vector<V3> geodesic(const Icosahedral &ico, int n)
{
    std::vector<V3> out;
    auto add = [&](V3 p) {
        p = normalized(p);
        for (V3 o : out)
            if (length(o - p) < 1e-7)
                return;
        out.push_back(p);
    };
    for (size_t i = 0; i < ico.five.size(); i++)
        for (size_t j = i + 1; j < ico.five.size(); j++)
            for (size_t k = j + 1; k < ico.five.size(); k++) {
                V3 A = ico.five[i], B = ico.five[j], C = ico.five[k];
                double edge = 63.5 * DEG;   // neighbours on the icosahedron are 63.43 degrees apart
                if (angle(A, B) > edge || angle(B, C) > edge || angle(A, C) > edge)
                    continue;
                for (int a = 0; a <= n; a++)
                    for (int b = 0; a + b <= n; b++)
                        add(A + (B - A) * ((double)a / n) + (C - A) * ((double)b / n));
            }
    if (out.size() != (size_t)(10 * n * n + 2))
        fail("geodesic sphere miscounted");
    return out;
}

// One bead of the file.
struct Bead {
    V3 dir;          // unit direction from the centre
    double radius;   // distance from the centre before the class is written into it
    int cls;         // 0..4, read back by the shaders
};

// A chain of beads; residue names follow a pseudo-sequence.
struct Chain {
    std::vector<Bead> beads;
};

struct Structure {
    std::string file, idcode, header, title, compound, source;
    std::vector<Chain> chains;
};

// The radius with the class carried in its last digits: a multiple of 0.25 plus 0.05 x cls.
double encodeRadius(double r, int cls) { return 0.25 * std::floor(r / 0.25 + 0.5) + 0.05 * cls; }

const char *const AMINO[20] = {"ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE",
                               "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"};
const char CHAIN_IDS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Writes HEADER, TITLE, COMPND, SOURCE and REMARK records, then every chain as ATOM lines in
// the standard columns (one bead as the CA of a residue), a TER after each chain, and END.
void writePDB(const Structure &s)
{
    if (s.chains.size() > sizeof CHAIN_IDS - 1)
        fail("too many chains in " + s.file);
    FILE *f = fopen(s.file.c_str(), "w");
    if (!f)
        fail("cannot write " + s.file);
    size_t total = 0;
    for (const Chain &c : s.chains)
        total += c.beads.size();
    fprintf(f, "HEADER    %-40s01-JAN-13   %4s              \n", s.header.c_str(), s.idcode.c_str());
    fprintf(f, "TITLE     %-70s\n", s.title.c_str());
    fprintf(f, "COMPND    MOLECULE: %-60s\n", s.compound.c_str());
    fprintf(f, "SOURCE    ORGANISM_SCIENTIFIC: %-49s\n", s.source.c_str());
    fprintf(f, "EXPDTA    THEORETICAL MODEL                                                     \n");
    fprintf(f, "REMARK   1 STYLISED COARSE-GRAINED MODEL WRITTEN FOR A REAL-TIME DEMO, NOT AN    \n");
    fprintf(f, "REMARK   1 EXPERIMENTAL STRUCTURE: ONE BEAD, NAMED CA, PER GROUP OF RESIDUES.    \n");
    fprintf(f, "REMARK   1 %-4zu CHAINS, %-5zu BEADS, ICOSAHEDRAL SYMMETRY, CENTRED ON THE ORIGIN.  \n",
            s.chains.size(), total);

    Rng seq(7);
    int serial = 1;
    for (size_t c = 0; c < s.chains.size(); c++) {
        const Chain &chain = s.chains[c];
        char id = CHAIN_IDS[c];
        const char *name = "ALA";
        int resSeq = 0;
        for (const Bead &b : chain.beads) {
            V3 p = b.dir * encodeRadius(b.radius, b.cls);
            resSeq++;
            name = AMINO[seq.next() % 20];
            fprintf(f, "ATOM  %5d  CA  %3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f           C  \n", serial++, name,
                    id, resSeq, p.x, p.y, p.z, 1.0, 20.0 + 10.0 * b.cls);
        }
        fprintf(f, "TER   %5d      %3s %c%4d                                                      \n", serial++,
                name, id, resSeq);
    }
    fprintf(f, "END                                                                             \n");
    if (fclose(f) != 0)
        fail("cannot write " + s.file);
    printf("%s: %zu beads in %zu chains\n", s.file.c_str(), total, s.chains.size());
}

// ---- 2E0Z: an encapsulin-like cage, T=3 ---------------------------------------------------
// Each capsomer is a flower of two bead rings round a pore: pentamers (5 and 15 beads) on
// the 5-fold axes, hexamers (6 and 18) on the 3-fold axes. The inner ring is the raised
// turret of A-domains, the outer ring the P-domains reaching to the seams. Hexamer subunits
// alternate between the two quasi-equivalent positions: facing a 2-fold (B) or a 5-fold (C).
// One outer bead of each subunit stands up as its spine (the E-loop). Cargo inside.
Structure makeCage(const Icosahedral &ico)
{
    Structure s;
    s.file = "data/2E0Z.pdb";
    s.idcode = "2E0Z";
    s.header = "VIRUS LIKE PARTICLE";
    s.title = "ENCAPSULIN-LIKE PROTEIN CAGE OF A HYPERTHERMOPHILIC ARCHAEON, T=3 SHELL";
    s.compound = "ENCAPSULIN SHELL PROTEIN, 180 COPIES; CARGO PROTEIN;";
    s.source = "PYROCOCCUS FURIOSUS;";
    const double R = 30.5;
    const double heights[2] = {1.6, 0.1};
    for (int kind = 0; kind < 2; kind++) {
        bool penta = kind == 0;
        const std::vector<V3> &centres = penta ? ico.five : ico.three;
        int fold = penta ? 5 : 6;
        const double rings[2] = {penta ? 2.9 : 3.3, penta ? 6.9 : 7.7};
        for (V3 a : centres) {
            // Sector 0 faces a 2-fold for pentamers and a 5-fold for hexamers.
            V3 ref = penta ? ico.two[nearest(ico.two, a)] : ico.five[nearest(ico.five, a)];
            Chain chain;
            for (int ring = 0; ring < 2; ring++) {
                int n = fold * (2 * ring + 1);
                for (int j = 0; j < n; j++) {
                    // The outer ring is turned a little: the subunits are chiral.
                    double psi = 2 * PI * j / n + 0.2 * ring;
                    V3 d = around(a, ref, rings[ring] / R, psi);
                    double sector = psi / (2 * PI / fold);
                    int sub = (int)std::floor(sector + 0.5) % fold;
                    double inSector = sector - std::floor(sector + 0.5);   // -0.5 .. 0.5
                    int cls = penta ? 0 : (sub % 2 == 0 ? 2 : 1);
                    double h = heights[ring];
                    // The spine: one outer bead leading each subunit.
                    if (ring == 1 && inSector > 0.15 && inSector < 0.49) {
                        h += 1.0;
                        cls = 3;
                    }
                    chain.beads.push_back({d, R + h, cls});
                }
            }
            s.chains.push_back(chain);
        }
    }
    // Cargo: globules loose inside the shell, under the 5-fold axes.
    Chain cargo;
    for (V3 a : ico.five)
        cargo.beads.push_back({a, 16.0, 4});
    s.chains.push_back(cargo);
    return s;
}

// ---- 4B03: a mature dengue virus -------------------------------------------------------------
// Each 2-fold axis carries a raft of three parallel E dimers on the rhombus between its two
// neighbouring 5-fold and two 3-fold axes; rafts on neighbouring rhombi run in different
// directions, which is the herringbone. Each monomer is a row of four beads, DIII - DI - DII -
// DII, and the two monomers of a dimer lie head to tail. A knobbly nucleocapsid inside.
Structure makeDengue(const Icosahedral &ico)
{
    Structure s;
    s.file = "data/4B03.pdb";
    s.idcode = "4B03";
    s.header = "VIRUS";
    s.title = "MATURE DENGUE VIRUS: 30 RAFTS OF ENVELOPE PROTEIN DIMERS, NUCLEOCAPSID CORE";
    s.compound = "ENVELOPE PROTEIN E, 180 COPIES; CAPSID PROTEIN C; GENOMIC RNA;";
    s.source = "DENGUE VIRUS 2;";
    const double R = 32.5;
    const int domain[4] = {2, 0, 1, 1};               // DIII, DI, DII, DII
    const double lift[4] = {0.75, 0.4, 0.1, -0.2};    // DIII stands highest, the DII tip lowest
    for (V3 a : ico.two) {
        int v1 = nearest(ico.five, a);
        int f1 = nearest(ico.three, a), f2 = nearest(ico.three, a, nullptr, f1);
        V3 V1 = ico.five[v1], V2 = ico.five[nearest(ico.five, a, nullptr, v1)];
        V3 F1 = ico.three[f1], F2 = ico.three[f2];
        // One handedness for every raft, so that the rotations carry rafts onto rafts.
        if (dot(cross(V1 - a, F1 - a), a) < 0)
            std::swap(F1, F2);
        // Bilinear map of the rhombus V1 -> F1 (s) and V1 -> F2 (t); V2 is opposite V1.
        auto at = [&](double u, double w) {
            return normalized(V1 * ((1 - u) * (1 - w)) + F1 * (u * (1 - w)) + F2 * ((1 - u) * w) + V2 * (u * w));
        };
        Chain raft;
        for (int row = 0; row < 6; row++) {
            bool headFirst = row % 2 == 0;   // the two monomers of a dimer point opposite ways
            double w = 0.085 + 0.83 * (row + 0.5) / 6.0;
            for (int i = 0; i < 4; i++) {
                int along = headFirst ? i : 3 - i;
                double u = 0.1 + 0.8 * (i + 0.5) / 4.0;
                raft.beads.push_back({at(u, w), R + lift[along], domain[along]});
            }
        }
        s.chains.push_back(raft);
    }
    // The nucleocapsid: capsid protein and RNA as a lumpy ball.
    Chain core;
    for (V3 d : geodesic(ico, 2)) {
        double c5;
        nearest(ico.five, d, &c5);
        core.beads.push_back({d, 19.0 + 1.5 * gauss(angle(d, ico.five[nearest(ico.five, d)]), 0, 12 * DEG), 4});
    }
    s.chains.push_back(core);
    return s;
}

// ---- 4GH4: a picornavirus capsid -----------------------------------------------------------
// A geodesic lattice of beads over the whole shell. VP1 forms a five-pointed star round
// each 5-fold axis, raised into a mesa with a knob on the axis and ringed by the canyon;
// VP2 (facing the 2-folds) and VP3 (facing the 5-folds) alternate round the 3-fold axes,
// raised into a propeller; the 2-fold axes sit in a dimple. The beads are grouped into the
// 60 protomers as chains. VP4 lines the inside.
Structure makeCapsid(const Icosahedral &ico)
{
    Structure s;
    s.file = "data/4GH4.pdb";
    s.idcode = "4GH4";
    s.header = "VIRUS";
    s.title = "PICORNAVIRUS CAPSID, PSEUDO T=3: VP1 STARS, CANYON, VP2 AND VP3 PROPELLERS";
    s.compound = "CAPSID PROTEINS VP1, VP2, VP3 AND VP4, 60 COPIES EACH;";
    s.source = "FOOT-AND-MOUTH DISEASE VIRUS;";
    const double R = 30.5;
    // Protomer centres: the 60 images of one point inside an icosahedral face near a 5-fold.
    V3 p0 = normalized(ico.five[0] * 0.62 + ico.three[nearest(ico.three, ico.five[0])] * 0.38 +
                 ico.two[nearest(ico.two, ico.five[0])] * 0.12);
    std::vector<V3> protomers;
    for (const M3 &r : ico.g)
        protomers.push_back(mul(r, p0));
    s.chains.resize(60);
    for (V3 d : geodesic(ico, 8)) {
        double c5, c3, c2;
        int i5 = nearest(ico.five, d, &c5);
        int i3 = nearest(ico.three, d, &c3);
        int i2 = nearest(ico.two, d, &c2);
        double a5 = std::acos(std::min(1.0, c5)), a3 = std::acos(std::min(1.0, c3)), a2 = std::acos(std::min(1.0, c2));
        // The star's arms point at the 2-folds.
        double psi = a5 > 1e-6 ? azimuth(ico.five[i5], ico.two[i2], d) : 0;
        double starEdge = (17.5 + 5.0 * std::cos(5 * psi)) * DEG;
        int cls;
        if (a5 < starEdge) {
            cls = a5 > starEdge - 4.5 * DEG ? 3 : 0;   // the star's rim, then its body
        } else {
            int j5 = nearest(ico.five, d);
            double ang2 = std::fabs(azimuth(ico.three[i3], ico.two[i2], d));
            double ang5 = std::fabs(azimuth(ico.three[i3], ico.five[j5], d));
            cls = ang2 <= ang5 ? 1 : 2;
        }
        double propeller = gauss(a3, 0, 9 * DEG) * (0.6 + 0.4 * std::cos(3 * azimuth(ico.three[i3], ico.five[i5], d)));
        // The canyon along the star's edge is a trench open to the inside: the star of each
        // 5-fold axis stands apart from its neighbours, outlined by the dark below.
        if (a5 > starEdge && a5 < starEdge + 6.5 * DEG)
            continue;
        double canyon = gauss(a5 / starEdge, 1.2, 0.15);
        double h = 2.4 * gauss(a5, 0, 3.5 * DEG)             // knob on the 5-fold axis
                   + 2.0 * gauss(a5, 8 * DEG, 6 * DEG)       // the mesa
                   - 2.5 * canyon                            // the canyon's walls
                   + 1.6 * propeller                          // 3-fold propeller
                   - 1.0 * gauss(a2, 0, 6 * DEG);            // 2-fold dimple
        s.chains[nearest(protomers, d)].beads.push_back({d, R + h, cls});
    }
    // VP4 under each protomer.
    for (size_t i = 0; i < protomers.size(); i++)
        s.chains[i].beads.push_back({protomers[i], 25.5, 4});
    return s;
}

}  // namespace

int main()
{
    Icosahedral ico = makeIcosahedral();
    writePDB(makeCage(ico));
    writePDB(makeDengue(ico));
    writePDB(makeCapsid(ico));
    return 0;
}
