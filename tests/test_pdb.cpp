// test_pdb.cpp - the PDB loader on real structures that nobody here wrote (Debian's freesasa
// test data and pymol-data), and on small texts that show each fault it must survive.
// No GL: loadPDB only reads and centres atoms.
#include <gtest/gtest.h>

#include "pdb.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// The loader's one allocation can be made to fail: the test binary links with
// --wrap=malloc, so pdb.cpp's calls to malloc come here first.
static int failNextMallocs = 0;
extern "C" void *__real_malloc(size_t size);
extern "C" void *__wrap_malloc(size_t size)
{
    if (failNextMallocs > 0) {
        failNextMallocs--;
        return nullptr;
    }
    return __real_malloc(size);
}

namespace {

// A record whose every byte is 0x5A, to see whether a call touched it.
PDB poisoned()
{
    PDB p;
    memset(&p, 0x5A, sizeof p);
    return p;
}
bool untouched(const PDB &p)
{
    PDB ref = poisoned();
    return memcmp(&p, &ref, sizeof p) == 0;
}

// Reference reading of a real file: the ATOM and HETATM records, and for each its seventh to
// ninth whitespace-separated fields as numbers (records with fewer fields are left out).
// `records` counts all such lines; `columns` holds x, y, z read from the fixed PDB columns.
struct Reference {
    size_t records = 0;
    std::vector<std::vector<double>> fields, columns;
};
Reference readReference(const std::string &path)
{
    Reference ref;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 4, "ATOM") != 0 && line.compare(0, 6, "HETATM") != 0)
            continue;
        ref.records++;
        std::istringstream split(line);
        std::vector<std::string> tokens;
        for (std::string tok; split >> tok;)
            tokens.push_back(tok);
        if (tokens.size() < 9)
            continue;
        ref.fields.push_back({atof(tokens[6].c_str()), atof(tokens[7].c_str()), atof(tokens[8].c_str())});
        ref.columns.push_back({atof(line.substr(30, 8).c_str()), atof(line.substr(38, 8).c_str()),
                               atof(line.substr(46, 8).c_str())});
    }
    return ref;
}

struct RealFile {
    const char *path;
    size_t records;    // ATOM and HETATM lines in the file
    const char *what;
};

class RealFiles : public ::testing::TestWithParam<RealFile> {};

// Atom count, the cap, which records are taken, and the centring, checked against another
// reading of the same file: every loaded atom is its record's fields minus their mean.
TEST_P(RealFiles, LoadsTheAtomRecordsCentred)
{
    const RealFile &f = GetParam();
    ASSERT_EQ(access(f.path, R_OK), 0) << f.path << " missing (scripts/install-deps installs it)";
    Reference ref = readReference(f.path);
    ASSERT_EQ(ref.records, f.records) << "the fixture changed";

    PDB pdb = {};
    ASSERT_EQ(loadPDB(&pdb, f.path), 0);
    size_t expect = std::min<size_t>(ref.fields.size(), 10000);
    ASSERT_EQ(pdb.atomnum, expect) << f.what;
    ASSERT_NE(pdb.atoms, nullptr);

    double mean[3] = {0, 0, 0}, centroid[3] = {0, 0, 0};
    for (size_t i = 0; i < expect; i++)
        for (int k = 0; k < 3; k++)
            mean[k] += ref.fields[i][k] / (double)expect;
    for (size_t i = 0; i < expect; i++) {
        const float got[3] = {pdb.atoms[i].px, pdb.atoms[i].py, pdb.atoms[i].pz};
        for (int k = 0; k < 3; k++) {
            ASSERT_NEAR(got[k], ref.fields[i][k] - mean[k], 2e-3) << f.what << ": atom " << i << " axis " << k;
            centroid[k] += got[k];
        }
    }
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(centroid[k] / (double)expect, 0.0, 1e-3) << "centroid axis " << k;

    EXPECT_EQ(pdb.vertices, nullptr);
    EXPECT_EQ(pdb.indices, nullptr);
    EXPECT_EQ(pdb.vcount + pdb.icount + pdb.vmax + pdb.imax, 0u);
    free(pdb.atoms);
}

INSTANTIATE_TEST_SUITE_P(
    Debian, RealFiles,
    ::testing::Values(
        RealFile{"/usr/share/freesasa/test-data/1ubq.pdb", 660, "protein with 58 HETATM waters: both kinds taken"},
        RealFile{"/usr/share/freesasa/test-data/1d3z.pdb", 12310, "NMR ensemble of 10 models: the first 10000 atoms"},
        RealFile{"/usr/share/pymol/test/dat/3al1.pdb", 679, "an ANISOU record after every atom: not taken"},
        RealFile{"/usr/share/pymol/data/demo/il2.pdb", 2084, "blank chain identifiers"}));

// Fields are taken by their place among the tokens: where the chain identifier is blank,
// the loaded x is the file's y column and the loaded y its z column (compared as offsets
// from the first atom, which the centring leaves unchanged).
TEST(LoadPDB, BlankChainShiftsTheFields)
{
    const char *path = "/usr/share/pymol/data/demo/il2.pdb";
    Reference ref = readReference(path);
    PDB pdb = {};
    ASSERT_EQ(loadPDB(&pdb, path), 0);
    ASSERT_EQ(pdb.atomnum, ref.columns.size());
    for (size_t i = 1; i < pdb.atomnum; i++) {
        ASSERT_NEAR(pdb.atoms[i].px - pdb.atoms[0].px, ref.columns[i][1] - ref.columns[0][1], 2e-3) << i;
        ASSERT_NEAR(pdb.atoms[i].py - pdb.atoms[0].py, ref.columns[i][2] - ref.columns[0][2], 2e-3) << i;
    }
    free(pdb.atoms);
}

// A file that cannot be opened: -1 and the record untouched.
TEST(LoadPDB, MissingFileLeavesTheRecordAlone)
{
    PDB pdb = poisoned();
    EXPECT_EQ(loadPDB(&pdb, "/nonexistent/nothing.pdb"), -1);
    EXPECT_TRUE(untouched(pdb));
}

// No memory for the atom array: -2 and the record untouched (and the file closed: the
// sanitizer build reports a leaked FILE otherwise).
TEST(LoadPDB, NoMemoryForAtoms)
{
    PDB pdb = poisoned();
    failNextMallocs = 1;
    EXPECT_EQ(loadPDB(&pdb, "/usr/share/freesasa/test-data/1ubq.pdb"), -2);
    failNextMallocs = 0;
    EXPECT_TRUE(untouched(pdb));
}

struct Text {
    const char *name;
    std::string body;
    std::vector<std::vector<float>> atoms;   // expected, after centring
};

class Texts : public ::testing::TestWithParam<Text> {};

// Small files that show the faults the loader must survive: what is kept, what skipped.
TEST_P(Texts, KeepsOnlyWholeAtomLines)
{
    const Text &t = GetParam();
    char path[] = "/tmp/vandrel_pdb_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, t.body.data(), t.body.size()), (ssize_t)t.body.size());
    close(fd);

    PDB pdb = poisoned();
    int rc = loadPDB(&pdb, path);
    unlink(path);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(pdb.atomnum, t.atoms.size());
    ASSERT_NE(pdb.atoms, nullptr);
    for (size_t i = 0; i < t.atoms.size(); i++) {
        EXPECT_FLOAT_EQ(pdb.atoms[i].px, t.atoms[i][0]) << "atom " << i;
        EXPECT_FLOAT_EQ(pdb.atoms[i].py, t.atoms[i][1]) << "atom " << i;
        EXPECT_FLOAT_EQ(pdb.atoms[i].pz, t.atoms[i][2]) << "atom " << i;
    }
    EXPECT_EQ(pdb.vertices, nullptr);
    EXPECT_EQ(pdb.vcount + pdb.icount + pdb.vmax + pdb.imax, 0u);
    free(pdb.atoms);
}

const char *const GOOD1 = "ATOM      1  CA  ALA A   1       1.000   2.000   3.000  1.00 20.00           C\n";
const char *const GOOD2 = "HETATM    2  O   HOH A   2       3.000   6.000   9.000  1.00 20.00           O\n";

std::string longLine(size_t n)
{
    return "REMARK " + std::string(n, 'x') + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Mends, Texts,
    ::testing::Values(
        Text{"EmptyFile", "", {}},
        Text{"NoAtomLines", "HEADER    NOTHING HERE\nREMARK   1 NO ATOMS\nEND\n", {}},
        Text{"TooFewTokens",
             std::string(GOOD1) + "ATOM\n" + "ATOM      3  CA  ALA A   3       7.000\n" +
                 "HETATM    4  O   HOH A   4       7.000   8.000\n" + GOOD2,
             {{-1, -2, -3}, {1, 2, 3}}},
        Text{"NotNumbers",
             std::string(GOOD1) + "ATOM      3  CA  ALA A   3       abc     8.000   9.000\n" +
                 "ATOM      4  CA  ALA A   4       7.000   8.0x0   9.000\n" +
                 "ATOM      5  CA  ALA A   5       7.000   8.000     nan\n" +
                 "ATOM      6  CA  ALA A   6       7.000   1e999   9.000\n" +
                 "ATOM      7  CA  ALA A   7       7.000   8.000  -1e300\n" + GOOD2,
             {{-1, -2, -3}, {1, 2, 3}}},
        Text{"OtherRecordsAndLongLines",
             longLine(70000) + "ANISOU    1  CA  ALA A   1      597    509    617      5   -140    -11\n" +
                 "CONECT    1    2\n" + GOOD1 + "TER\n" + std::string(GOOD2, strlen(GOOD2) - 1) +
                 std::string(50000, ' ') + "\n",
             {{-1, -2, -3}, {1, 2, 3}}},
        Text{"DosLineEnds",
             "ATOM      1  CA  ALA A   1       1.000   2.000   3.000\r\n"
             "ATOM      2  CA  ALA A   2       3.000   6.000   9.000\r\n",
             {{-1, -2, -3}, {1, 2, 3}}}),
    [](const ::testing::TestParamInfo<Text> &info) { return std::string(info.param.name); });

}  // namespace
