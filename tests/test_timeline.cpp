// test_timeline.cpp - the shared numbers of timeline.h reach every shader as the same values,
// and no shader keeps a copy of its own; the relief piece is spliced, not duplicated.
#include "test_util.h"   // filesEndingIn, fileBytes
#include "timeline.h"    // VANDREL_SHARED_NUMBERS

#include <cstdlib>       // strtof
#include <regex>
#include <string>
#include <utility>
#include <vector>

// The shared numbers by name, as the C++ side sees them.
static std::vector<std::pair<std::string, double>> sharedNumbers()
{
    std::vector<std::pair<std::string, double>> all;
#define ROW(type, name, value) all.push_back({#name, (double)name});
    VANDREL_SHARED_NUMBERS(ROW)
#undef ROW
    return all;
}

// Every shader of the run folder, with its folder-relative name.
static std::vector<std::string> shaderNames(const std::string &dir)
{
    std::vector<std::string> names;
    for (const char *suffix : {".vs", ".gs", ".fs"})
        for (const std::string &n : filesEndingIn(dir, suffix, true))
            names.push_back(n);
    return names;
}

// Each shader the demo reads declares every shared number once, as the float nearest the C++
// value, right after its "#version" line.
TEST(SharedNumbers, EveryShaderReceivesTheCppValues)
{
    std::vector<std::string> names = shaderNames("shaders");
    ASSERT_GE(names.size(), 10u);
    for (const std::string &name : names) {
        std::string text = fileBytes("shaders/" + name);
        size_t version = text.find("#version 410 core\n");
        ASSERT_NE(std::string::npos, version) << name;
        for (const auto &[key, value] : sharedNumbers()) {
            std::string decl = "\nconst float " + key + " = ";
            size_t at = text.find(decl);
            ASSERT_NE(std::string::npos, at) << name << " lacks " << key;
            EXPECT_GT(at, version) << name << ": " << key << " before #version";
            EXPECT_EQ(std::string::npos, text.find(decl, at + 1)) << name << " declares " << key << " twice";
            float seen = strtof(text.c_str() + at + decl.size(), nullptr);
            EXPECT_EQ((float)value, seen) << name << ": " << key;
        }
    }
}

// The sources under shaders/ take the numbers from the build: none defines one itself.
TEST(SharedNumbers, NoShaderSourceKeepsACopy)
{
    std::string dir = std::string(VANDREL_SOURCE_DIR) + "/shaders";
    std::vector<std::string> names = shaderNames(dir);
    for (const std::string &n : filesEndingIn(dir, ".glsl", true))
        names.push_back(n);
    ASSERT_GE(names.size(), 10u);
    for (const std::string &name : names) {
        std::string text = fileBytes(dir + "/" + name);
        for (const auto &entry : sharedNumbers()) {
            std::regex defined("(const\\s+\\w+|#define)\\s+" + entry.first + "\\b");
            EXPECT_FALSE(std::regex_search(text, defined)) << name << " defines " << entry.first;
        }
    }
}

// The relief that C++ evaluates for the ground is the very text that the plant field runs: the
// run folder's ant.gs holds shaders/relief.glsl whole, and the include line is gone.
TEST(SharedNumbers, ReliefIsSplicedIntoThePlantField)
{
    std::string piece = fileBytes(std::string(VANDREL_SOURCE_DIR) + "/shaders/relief.glsl");
    std::string gs = fileBytes("shaders/ant.gs");
    ASSERT_FALSE(piece.empty());
    EXPECT_NE(std::string::npos, gs.find(piece));
    EXPECT_EQ(std::string::npos, gs.find("#include"));
}
