// director_helpers.h - what the director, sky, capture and content tests share: a scratch run
// folder assembled from the real one (so that single files can be left out or replaced), PNG
// reading; file reading and output capture come from test_util.h.
#pragma once
#include "test_util.h"    // makeTempDir, fileBytes, captureStdout
#include <png.h>          // png_image: reading captured frames and fixtures
#include <sys/wait.h>     // WIFEXITED: the capture tool's exit status
#include <unistd.h>       // chdir, getcwd
#include <cmath>          // std::nan
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A fresh directory under /tmp with data/texture and shaders in it; removed at exit.
inline std::string makeScratchRun(const char *tag)
{
    std::string dir = makeTempDir(tag);
    std::string mk = "mkdir -p '" + dir + "/data/texture' '" + dir + "/shaders'";
    if (system(mk.c_str()) != 0)
        abort();
    return dir;
}

// Copies run-folder files (paths relative to the real run folder) into a scratch run folder.
inline void copyFromRun(const std::string &dir, const std::vector<std::string> &files)
{
    for (const std::string &f : files) {
        std::string cmd = "cp '" + std::string(VANDREL_RUN_DIR) + "/" + f + "' '" + dir + "/" + f + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot copy " << f;
    }
}

// Runs a content generator in a fresh scratch run folder and expects each of its outputs to
// be the same bytes the build wrote into the run folder (and more than a trivial file).
inline void expectGeneratorRepeatsItself(const char *program, const std::vector<std::string> &outputs)
{
    std::string dir = makeScratchRun("content");
    std::string cmd = "cd '" + dir + "' && '" + program + "' > /dev/null";
    ASSERT_EQ(0, system(cmd.c_str())) << program;
    for (const std::string &f : outputs) {
        std::string fresh = fileBytes(dir + "/" + f), built = fileBytes(std::string(VANDREL_RUN_DIR) + "/" + f);
        EXPECT_GT(fresh.size(), 1000u) << f;
        EXPECT_TRUE(fresh == built) << f << " differs between two runs";
    }
}

// Changes into a directory for the lifetime of the guard.
struct InDirectory {
    std::string previous;
    explicit InDirectory(const std::string &dir)
    {
        char cwd[4096];
        previous = getcwd(cwd, sizeof cwd) ? cwd : VANDREL_RUN_DIR;
        if (chdir(dir.c_str()) != 0)
            ADD_FAILURE() << "cannot enter " << dir;
    }
    ~InDirectory() { if (chdir(previous.c_str()) != 0) abort(); }
};

// An RGBA picture, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t *at(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
};

// Mean absolute difference of the colour channels (0 to 255) of two pictures of one size;
// alpha is not compared. Pictures of different sizes fail the test and give NaN, which no
// comparison passes.
inline double meanDifference(const Picture &a, const Picture &b)
{
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size() || a.rgba.empty()) {
        ADD_FAILURE() << "pictures of " << a.width << "x" << a.height << " and " << b.width << "x" << b.height
                      << " compared";
        return std::nan("");
    }
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); i++)
        if (i % 4 != 3)
            sum += std::abs(a.rgba[i] - b.rgba[i]);
    return sum / (a.rgba.size() / 4 * 3);
}

// Reads any PNG as RGBA; an empty picture if it cannot.
inline Picture readPicture(const std::string &path)
{
    Picture p;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return p;
    image.format = PNG_FORMAT_RGBA;
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) {
        p.rgba.clear();
        return p;
    }
    p.width = (int)image.width;
    p.height = (int)image.height;
    return p;
}

// Writes an RGBA picture as PNG (fixtures).
inline bool writePicture(const std::string &path, const Picture &p)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = p.width;
    image.height = p.height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, p.rgba.data(), 0, nullptr) != 0;
}

#ifdef CAPTURE_TOOL
// Runs the frame-capture tool from the run folder (or from `folder`) with the given arguments;
// returns its exit status and keeps what it printed.
inline int runCapture(const std::string &args, std::string *output = nullptr,
                      const std::string &folder = VANDREL_RUN_DIR)
{
    std::string cmd = "cd '" + folder + "' && '" + CAPTURE_TOOL + "' " + args + " 2>&1";
    FILE *pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return -1;
    std::string out;
    char line[512];
    while (fgets(line, sizeof line, pipe))
        out += line;
    int status = pclose(pipe);
    if (output)
        *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif
