// test_util.h - the small helpers every kind of test needs: a temporary directory removed at
// exit, the files of a fixture directory, whole-file reading, a command's output, and
// standard-output capture around a call.
#pragma once
#include <gtest/gtest.h>
#include <dirent.h>   // opendir, readdir
#include <algorithm>  // std::sort
#include <cstdio>
#include <cstdlib>    // mkdtemp, system, abort
#include <string>
#include <vector>

// A fresh directory /tmp/vandrel-<tag>-XXXXXX; removed with its files when the test program ends.
inline std::string makeTempDir(const char *tag)
{
    std::string templ = std::string("/tmp/vandrel-") + tag + "-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    const char *made = mkdtemp(buf.data());
    if (!made)
        abort();
    static std::vector<std::string> all;
    static struct Cleanup {
        ~Cleanup() { for (auto &d : all) { std::string cmd = "rm -rf '" + d + "'"; if (system(cmd.c_str())) {} } }
    } cleanup;
    all.push_back(made);
    return made;
}

// The names of the files in dir that end in suffix, sorted; without the suffix unless keepSuffix.
// Empty when dir cannot be read.
inline std::vector<std::string> filesEndingIn(const std::string &dir, const std::string &suffix, bool keepSuffix)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(keepSuffix ? n : n.substr(0, n.size() - suffix.size()));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Everything left to read from a stream.
inline std::string streamBytes(FILE *fp)
{
    std::string bytes;
    char block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, fp)) > 0)
        bytes.append(block, got);
    return bytes;
}

// Reads a whole file; empty when it cannot be read.
inline std::string fileBytes(const std::string &path)
{
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp)
        return std::string();
    std::string bytes = streamBytes(fp);
    fclose(fp);
    return bytes;
}

// Runs a shell command line (a test's own fixed text and temporary paths only) and returns
// what it wrote on standard output.
inline std::string commandOutput(const std::string &cmd)
{
    FILE *pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return std::string();
    std::string text = streamBytes(pipe);
    pclose(pipe);
    return text;
}

// Runs f and returns what it wrote on standard output.
template <typename F>
std::string captureStdout(F f)
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// A folder a desktop may start the programs in that is not the demo's, and what it is.
struct StartFolder {
    const char *what;
    std::string path;
};

// The folders a launcher or a shell starts in that are not the demo's: the root folder, a home
// folder with an empty data/, and one whose data/ (and shaders/) hold files of the user's own.
// Made once per test program, removed at exit.
inline const std::vector<StartFolder> &foreignStartFolders()
{
    static std::vector<StartFolder> folders;
    if (folders.empty()) {
        std::string empty = makeTempDir("home-empty-data"), own = makeTempDir("home-own-data");
        std::string mk = "mkdir -p '" + empty + "/data' '" + own + "/data/texture' '" + own + "/shaders' && " +
                         "echo notes > '" + own + "/data/notes.txt' && echo photo > '" + own +
                         "/data/texture/holiday.png' && echo shader > '" + own + "/shaders/mine.vs'";
        if (system(mk.c_str()) != 0)
            abort();
        folders = {{"the root folder", "/"}, {"a home with an empty data/", empty},
                   {"a home with a data/ of its own", own}};
    }
    return folders;
}
