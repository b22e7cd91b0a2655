// atom.cpp - generator of the atom scene's nucleus, data/atom.obj: forty nucleons, twenty
// protons and twenty neutrons (calcium-40, doubly magic), packed into a tight, slightly
// irregular and slightly oval cluster about 5.2 units across, centred on the origin.
//
// Each nucleon is a geodesic sphere (an icosahedron cut four times along each edge, 320
// triangles) with its own exact radial normals, so the shading is smooth. The texture
// coordinates tell the shader what it is lighting: u is the kind (0 a proton, 1 a neutron),
// v a shade of its own in [0, 1) for a little variety; both are the same over a nucleon.
//
// Vertices cost directly on a software rasteriser, so what can never be seen is left out:
// nucleons that no ray from outside reaches, and triangles that lie wholly inside a
// neighbour (the overlapping caps of a tight cluster).
#include "common.h"   // Vec3, Rng, ObjMesh, writeOBJ, fail

#include <algorithm>  // std::swap, std::min, std::stable_sort
#include <cmath>      // sqrt
#include <cstdio>     // printf
#include <map>        // shared vertices of the geodesic sphere
#include <tuple>      // the key of a shared vertex
#include <vector>

namespace {

using V3 = Vec3<double>;

const int NUCLEONS = 40;
const int PROTONS = 20;
const double RADIUS = 0.68;      // a nucleon's radius before its own small variation
const double TOUCH = 0.86;       // neighbours settle at this share of their radii's sum: tight
const int FREQUENCY = 4;         // geodesic cuts per icosahedron edge

// The unit geodesic sphere: directions and triangles, wound counter-clockwise seen from outside.
struct Geodesic {
    std::vector<V3> dirs;
    std::vector<int> tris;
};

Geodesic geodesic(int n)
{
    const double g = (1 + std::sqrt(5.0)) / 2;
    const V3 ico[12] = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                        {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
    const int faces[20][3] = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9},
                              {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2},
                              {3, 2, 6}, {3, 6, 8}, {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10},
                              {8, 6, 7}, {9, 8, 1}};
    Geodesic s;
    // Shared points of neighbouring faces are found by their rounded position.
    std::map<std::tuple<long, long, long>, int> known;
    auto point = [&](V3 p) {
        p = normalized(p);
        auto key = std::make_tuple(std::lround(p.x * 1e6), std::lround(p.y * 1e6), std::lround(p.z * 1e6));
        auto it = known.find(key);
        if (it != known.end())
            return it->second;
        s.dirs.push_back(p);
        return known[key] = (int)s.dirs.size() - 1;
    };
    for (const auto &f : faces) {
        V3 a = ico[f[0]], b = ico[f[1]], c = ico[f[2]];
        auto at = [&](int i, int j) { return point(a + (b - a) * ((double)i / n) + (c - a) * ((double)j / n)); };
        for (int i = 0; i < n; i++)
            for (int j = 0; i + j < n; j++) {
                s.tris.insert(s.tris.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
                if (i + j + 1 < n)
                    s.tris.insert(s.tris.end(), {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            }
    }
    // Wind every triangle counter-clockwise seen from outside.
    for (size_t t = 0; t < s.tris.size(); t += 3) {
        V3 p = s.dirs[s.tris[t]], q = s.dirs[s.tris[t + 1]], r = s.dirs[s.tris[t + 2]];
        if (dot(cross(q - p, r - p), p + q + r) < 0)
            std::swap(s.tris[t + 1], s.tris[t + 2]);
    }
    if (s.dirs.size() != (size_t)(10 * n * n + 2) || s.tris.size() != (size_t)(60 * n * n))
        fail("atom: geodesic sphere miscounted");
    return s;
}

struct Nucleon {
    V3 centre;
    double radius;
    int kind;       // 0 proton, 1 neutron
    float shade;    // [0, 1)
    bool seen;
};

// Packs the nucleons: a random cloud drawn together towards the middle by an even pull (a
// little stronger along y than along z, so the cluster comes out slightly oval) while
// overlapping neighbours push each other apart; then a last round of pushing alone.
std::vector<Nucleon> pack(Rng &rng)
{
    std::vector<Nucleon> ns(NUCLEONS);
    for (Nucleon &n : ns) {
        n.centre = {rng.gaussian() * 1.5, rng.gaussian() * 1.5, rng.gaussian() * 1.5};
        n.radius = RADIUS * (0.95 + 0.1 * rng.uniform());
    }
    const V3 pull = {0.020, 0.023, 0.017};
    for (int round = 0; round < 900; round++) {
        for (size_t i = 0; i < ns.size(); i++)
            for (size_t j = i + 1; j < ns.size(); j++) {
                V3 d = ns[j].centre - ns[i].centre;
                double want = TOUCH * (ns[i].radius + ns[j].radius), have = length(d);
                if (have >= want)
                    continue;
                V3 push = normalized(d) * (0.5 * (want - have));
                ns[i].centre = ns[i].centre - push;
                ns[j].centre = ns[j].centre + push;
            }
        if (round < 700)
            for (Nucleon &n : ns) {
                V3 towards = normalized(n.centre) * -std::min(1.0, length(n.centre));
                n.centre = n.centre + V3{towards.x * pull.x, towards.y * pull.y, towards.z * pull.z};
            }
    }
    V3 mean = {0, 0, 0};
    for (const Nucleon &n : ns)
        mean = mean + n.centre;
    mean = mean * (1.0 / NUCLEONS);
    for (Nucleon &n : ns)
        n.centre = n.centre - mean;
    // Exactly twenty of each kind, mixed through the cluster.
    for (int i = 0; i < NUCLEONS; i++)
        ns[i].kind = i < PROTONS ? 0 : 1;
    for (int i = NUCLEONS - 1; i > 0; i--)
        std::swap(ns[i].kind, ns[rng.next() % (uint32_t)(i + 1)].kind);
    for (Nucleon &n : ns)
        n.shade = rng.uniform();
    // Outermost first: the nucleons deep in the cluster, drawn last, are mostly hidden by
    // then, and the depth test spares their pixels the lighting of eight lights.
    std::stable_sort(ns.begin(), ns.end(),
                     [](const Nucleon &a, const Nucleon &b) { return length(a.centre) > length(b.centre); });
    return ns;
}

// Marks the nucleons that some ray from outside hits first: parallel rays from 600
// directions spread over the sphere, on a grid wider than the cluster.
void markSeen(std::vector<Nucleon> &ns)
{
    const int DIRECTIONS = 600, GRID = 40;
    const double HALF = 3.6;
    for (int k = 0; k < DIRECTIONS; k++) {
        // Fibonacci spiral of directions.
        double z = 1 - (2 * k + 1.0) / DIRECTIONS, r = std::sqrt(1 - z * z), phi = k * 2.399963229728653;
        V3 d = {r * std::cos(phi), r * std::sin(phi), z};
        V3 side = normalized(cross(d, std::fabs(d.z) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0}));
        V3 upv = cross(d, side);
        for (int a = 0; a < GRID; a++)
            for (int b = 0; b < GRID; b++) {
                V3 origin = d * -10.0 + side * (HALF * (2.0 * a / (GRID - 1) - 1)) + upv * (HALF * (2.0 * b / (GRID - 1) - 1));
                double nearest = 1e9;
                int hit = -1;
                for (size_t i = 0; i < ns.size(); i++) {
                    V3 oc = origin - ns[i].centre;
                    double bq = dot(oc, d), c = dot(oc, oc) - ns[i].radius * ns[i].radius, disc = bq * bq - c;
                    if (disc < 0)
                        continue;
                    double t = -bq - std::sqrt(disc);
                    if (t > 0 && t < nearest) {
                        nearest = t;
                        hit = (int)i;
                    }
                }
                if (hit >= 0)
                    ns[hit].seen = true;
            }
    }
}

// True when p lies inside a nucleon other than `self`.
bool insideOther(const std::vector<Nucleon> &ns, size_t self, V3 p)
{
    for (size_t i = 0; i < ns.size(); i++)
        if (i != self && length(p - ns[i].centre) < ns[i].radius * 0.995)
            return true;
    return false;
}

}  // namespace

int main()
{
    Rng rng(40);
    std::vector<Nucleon> ns = pack(rng);
    markSeen(ns);
    const Geodesic sphere = geodesic(FREQUENCY);

    ObjMesh mesh;
    int kept = 0, protons = 0;
    for (size_t i = 0; i < ns.size(); i++) {
        const Nucleon &n = ns[i];
        if (!n.seen)
            continue;
        kept++;
        protons += n.kind == 0;
        std::vector<uint32_t> index(sphere.dirs.size());
        std::vector<bool> hidden(sphere.dirs.size());
        for (size_t v = 0; v < sphere.dirs.size(); v++) {
            V3 d = sphere.dirs[v], p = n.centre + d * n.radius;
            hidden[v] = insideOther(ns, i, p);
            index[v] = mesh.addVertex({(float)p.x, (float)p.y, (float)p.z}, {(float)d.x, (float)d.y, (float)d.z},
                                      {(float)n.kind, n.shade});
        }
        for (size_t t = 0; t < sphere.tris.size(); t += 3) {
            int a = sphere.tris[t], b = sphere.tris[t + 1], c = sphere.tris[t + 2];
            if (hidden[a] && hidden[b] && hidden[c])
                continue;
            mesh.addTriangle(index[a], index[b], index[c]);
        }
    }
    // Vertices that no kept triangle uses still cost a line each in the file, nothing on screen.
    writeOBJ("data/atom.obj", mesh,
             "atom nucleus: 20 protons and 20 neutrons as geodesic spheres; vt u = kind (0 proton, 1 neutron), v = shade");
    printf("atom: %d of %d nucleons seen from outside (%d protons), %zu triangles\n", kept, NUCLEONS, protons,
           mesh.triangles.size() / 3);
    return 0;
}
