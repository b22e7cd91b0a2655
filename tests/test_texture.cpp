// test_texture.cpp - PNG files to GL textures in a real GL context: the bottom-up layout, the
// format table, filtering and wrapping, every image of the PNG suite checked texel by texel
// against its textual description, and bad files (missing, empty, not PNG, truncated,
// corrupt, oversized) refused with one line and the name 0.
#include "glcontext.h"
#include "foundation_helpers.h"
#include "malloc_probe.h"
#include "common.h"       // Image, writePNG: fixtures written on the fly
#include "texture.h"
#include <zlib.h>         // crc32 for hand-made chunks
#include <sys/stat.h>     // mkdir: the folder decoded ahead
#include <unistd.h>       // usleep: letting the second thread get ahead
#include <algorithm>
#include <fstream>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

namespace {

const std::string kGoPng = "/usr/share/go-1.19/src/image/png/testdata";
const std::string kSuite = kGoPng + "/pngsuite";

// Writes an 8-bit image (top row first, given as bytes) as a PNG fixture.
std::string writeImage(const std::string &name, int w, int h, int c, const std::vector<uint8_t> &px)
{
    Image image(w, h, c);
    image.pixels = px;
    std::string path = scratchDir() + "/" + name;
    writePNG(path, image);
    return path;
}

// Samples a 2D texture with texture() at (u, v) through a real shader; RGBA bytes.
struct Sampler {
    GLuint prg = 0, vao = 0, fbo = 0, target = 0;
};

Sampler &sampler()
{
    static Sampler s;
    if (s.prg)
        return s;
    const char *vs =
        "#version 410 core\n"
        "void main() { vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);"
        " gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char *fs =
        "#version 410 core\n"
        "uniform sampler2D image;\n"
        "uniform vec2 uv;\n"
        "out vec4 color;\n"
        "void main() { color = texture(image, uv); }\n";
    GLuint shaders[2];
    const char *src[2] = {vs, fs};
    GLenum types[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    s.prg = glCreateProgram();
    for (int i = 0; i < 2; i++) {
        shaders[i] = glCreateShader(types[i]);
        glShaderSource(shaders[i], 1, &src[i], nullptr);
        glCompileShader(shaders[i]);
        glAttachShader(s.prg, shaders[i]);
    }
    glLinkProgram(s.prg);
    glGenVertexArrays(1, &s.vao);
    glGenTextures(1, &s.target);
    glBindTexture(GL_TEXTURE_2D, s.target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &s.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.target, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return s;
}

std::array<int, 4> sampleAt(GLuint texture, float u, float v)
{
    Sampler &s = sampler();
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glViewport(0, 0, 1, 1);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(s.prg);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(glGetUniformLocation(s.prg, "image"), 0);
    glUniform2f(glGetUniformLocation(s.prg, "uv"), u, v);
    glBindVertexArray(s.vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    uint8_t px[4] = {0, 0, 0, 0};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return {px[0], px[1], px[2], px[3]};
}

// A level of the texture (level 0 unless told) as RGBA bytes, bottom row first (as GL stores it).
std::vector<uint8_t> readTexture(GLuint texture, int *w, int *h, int level = 0)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, h);
    std::vector<uint8_t> px((size_t)*w * *h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return px;
}

// Every level of a texture's mipmap chain, level 0 first, down to the 1 x 1 level.
std::vector<std::vector<uint8_t>> readChain(GLuint texture)
{
    std::vector<std::vector<uint8_t>> chain;
    for (int level = 0;; level++) {
        int w = 0, h = 0;
        chain.push_back(readTexture(texture, &w, &h, level));
        if (w <= 1 && h <= 1)
            return chain;
        if (level > 20) {
            ADD_FAILURE() << "no 1 x 1 level";
            return chain;
        }
    }
}

// True when the context makes immutable storage (GL 4.2, or the extension).
bool contextHasTextureStorage()
{
    GLint major = 0, minor = 0, count = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor >= 42)
        return true;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; i++)
        if (!strcmp((const char *)glGetStringi(GL_EXTENSIONS, (GLuint)i), "GL_ARB_texture_storage"))
            return true;
    return false;
}

#define EXPECT_TEXEL(r, g, b, a, got, tol)                                                  \
    do {                                                                                    \
        auto t_ = (got);                                                                    \
        EXPECT_NEAR(r, t_[0], tol); EXPECT_NEAR(g, t_[1], tol);                            \
        EXPECT_NEAR(b, t_[2], tol); EXPECT_NEAR(a, t_[3], tol);                            \
    } while (0)

// A PNG chunk with its length and CRC.
std::string chunk(const char *type, const std::string &data)
{
    std::string out;
    uint32_t n = (uint32_t)data.size();
    out += (char)(n >> 24); out += (char)(n >> 16); out += (char)(n >> 8); out += (char)n;
    std::string body = std::string(type, 4) + data;
    out += body;
    uint32_t crc = (uint32_t)crc32(0, (const Bytef *)body.data(), (uInt)body.size());
    out += (char)(crc >> 24); out += (char)(crc >> 16); out += (char)(crc >> 8); out += (char)crc;
    return out;
}

// A whole black PNG of w x h, one bit of grey a pixel so that even a huge one is a small file:
// it decodes, so only a limit on its size refuses it.
std::string blackPng(uint32_t w, uint32_t h)
{
    std::string ihdr;
    for (uint32_t v : {w, h}) {
        ihdr += (char)(v >> 24); ihdr += (char)(v >> 16); ihdr += (char)(v >> 8); ihdr += (char)v;
    }
    ihdr += std::string("\x01\x00\x00\x00\x00", 5);
    // Each row is its filter byte and (w + 7) / 8 bytes of zeros, deflated row by row.
    std::vector<Bytef> row(1 + ((size_t)w + 7) / 8, 0), out(1 << 16);
    std::string z;
    z_stream s = {};
    deflateInit(&s, Z_DEFAULT_COMPRESSION);
    for (uint32_t y = 0; y <= h; y++) {
        s.next_in = row.data();
        s.avail_in = y < h ? (uInt)row.size() : 0;
        do {
            s.next_out = out.data();
            s.avail_out = (uInt)out.size();
            deflate(&s, y < h ? Z_NO_FLUSH : Z_FINISH);
            z.append((const char *)out.data(), out.size() - s.avail_out);
        } while (s.avail_out == 0);
    }
    deflateEnd(&s);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

}  // namespace

TEST(Texture, TwoByTwoRgbaIsStoredBottomRowFirst)
{
    REQUIRE_GL();
    // Top row red, green; bottom row blue, white.
    std::string path = writeImage("quad.png", 2, 2, 4,
                                  {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    GLuint tex = 0;
    std::string out = captureStdout([&] { tex = loadPNGTexture(path.c_str()); });
    ASSERT_NE(0u, tex);
    EXPECT_EQ("", out);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLint)tex, bound);
    // Texel (0, 0) is the bottom left, (1, 1) the top right.
    EXPECT_TEXEL(0, 0, 255, 255, sampleAt(tex, 0.25f, 0.25f), 0);
    EXPECT_TEXEL(255, 255, 255, 255, sampleAt(tex, 0.75f, 0.25f), 0);
    EXPECT_TEXEL(255, 0, 0, 255, sampleAt(tex, 0.25f, 0.75f), 0);
    EXPECT_TEXEL(0, 255, 0, 255, sampleAt(tex, 0.75f, 0.75f), 0);

    glBindTexture(GL_TEXTURE_2D, tex);
    GLint param = 0;
    for (GLenum name : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
        glGetTexParameteriv(GL_TEXTURE_2D, name, &param);
        EXPECT_EQ(GL_LINEAR, param);
    }
    for (GLenum name : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        glGetTexParameteriv(GL_TEXTURE_2D, name, &param);
        EXPECT_EQ(GL_REPEAT, param);
    }
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &param);
    EXPECT_EQ(GL_RGBA, param == GL_RGBA8 ? GL_RGBA : param);

    GLuint again = loadPNGTexture(path.c_str());
    EXPECT_NE(0u, again);
    EXPECT_NE(tex, again);
    glDeleteTextures(1, &tex);
    glDeleteTextures(1, &again);
}

TEST(Texture, ChannelTableMapsToRgba)
{
    REQUIRE_GL();
    // 4 x 4 RGB, grey, grey+alpha and a 3 x 3 RGB whose 9-byte rows are not 4-byte aligned.
    struct Case {
        const char *name;
        int w, h, c;
        uint8_t sample[4];    // every pixel
        int expect[4];        // texel as RGBA
    };
    const Case cases[] = {
        {"rgb.png", 4, 4, 3, {10, 200, 30, 0}, {10, 200, 30, 255}},
        {"grey.png", 4, 4, 1, {128, 0, 0, 0}, {128, 0, 0, 255}},
        {"ga.png", 4, 4, 2, {77, 140, 0, 0}, {77, 140, 0, 255}},
        {"rgba.png", 4, 4, 4, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"odd.png", 3, 3, 3, {40, 50, 60, 0}, {40, 50, 60, 255}},
    };
    for (const Case &k : cases) {
        std::vector<uint8_t> px;
        for (int i = 0; i < k.w * k.h; i++)
            px.insert(px.end(), k.sample, k.sample + k.c);
        // Mark the bottom-right pixel so an alignment slip shows.
        uint8_t *last = &px[px.size() - k.c];
        last[0] = 250;
        GLuint tex = loadPNGTexture(writeImage(k.name, k.w, k.h, k.c, px).c_str());
        ASSERT_NE(0u, tex) << k.name;
        int w, h;
        std::vector<uint8_t> got = readTexture(tex, &w, &h);
        ASSERT_EQ(k.w, w);
        ASSERT_EQ(k.h, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t *t = &got[((size_t)y * w + x) * 4];
                int expectR = (x == w - 1 && y == 0) ? 250 : k.expect[0];
                EXPECT_EQ(expectR, t[0]) << k.name << " " << x << "," << y;
                EXPECT_EQ(k.expect[1], t[1]) << k.name;
                EXPECT_EQ(k.expect[2], t[2]) << k.name;
                EXPECT_EQ(k.expect[3], t[3]) << k.name;
            }
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(4, alignment) << "unpack alignment restored";
        glDeleteTextures(1, &tex);
    }
    // Mid-grey samples come out red: about (0.5, 0, 0, 1).
    GLuint grey = loadPNGTexture((scratchDir() + "/grey.png").c_str());
    EXPECT_TEXEL(128, 0, 0, 255, sampleAt(grey, 0.5f, 0.5f), 0);
    glDeleteTextures(1, &grey);
}

TEST(Texture, LargeImageKeepsEveryRow)
{
    REQUIRE_GL();
    // 1024 x 1024 RGBA: 4 MB, the size from which the working image takes huge pages.
    const int n = 1024;
    std::vector<uint8_t> px((size_t)n * n * 4);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            uint8_t *p = &px[((size_t)y * n + x) * 4];
            p[0] = (uint8_t)x;
            p[1] = (uint8_t)y;
            p[2] = (uint8_t)(x >> 8 | (y >> 8) << 4);
            p[3] = 255;
        }
    GLuint tex = loadPNGTexture(writeImage("large.png", n, n, 4, px).c_str());
    ASSERT_NE(0u, tex);
    int w, h;
    std::vector<uint8_t> got = readTexture(tex, &w, &h);
    ASSERT_EQ(n, w);
    ASSERT_EQ(n, h);
    for (int y = 0; y < n; y++)
        ASSERT_EQ(0, memcmp(&got[(size_t)y * n * 4], &px[(size_t)(n - 1 - y) * n * 4], (size_t)n * 4)) << "row " << y;
    glDeleteTextures(1, &tex);
}

TEST(Texture, RepeatsAndFiltersLinearly)
{
    REQUIRE_GL();
    // 2 x 1: black on the left, white on the right.
    GLuint tex = loadPNGTexture(writeImage("bw.png", 2, 1, 1, {0, 255}).c_str());
    ASSERT_NE(0u, tex);
    EXPECT_TEXEL(0, 0, 0, 255, sampleAt(tex, 0.25f, 0.5f), 0);
    EXPECT_TEXEL(255, 0, 0, 255, sampleAt(tex, 0.75f, 0.5f), 0);
    // Repeat: one period further in either direction gives the same texel.
    EXPECT_TEXEL(0, 0, 0, 255, sampleAt(tex, 1.25f, -2.5f), 0);
    EXPECT_TEXEL(255, 0, 0, 255, sampleAt(tex, -0.25f, 3.5f), 0);
    // Linear: halfway between the two texel centres is halfway in value.
    auto mid = sampleAt(tex, 0.5f, 0.5f);
    EXPECT_NEAR(128, mid[0], 1);
    // And at the seam the repeat blends the right edge with the left.
    auto seam = sampleAt(tex, 0.0f, 0.5f);
    EXPECT_NEAR(128, seam[0], 1);
    glDeleteTextures(1, &tex);
}

// ---- the PNG suite against its textual (SNG) descriptions ----------------------------------

namespace {

// Expected picture from an SNG file: RGBA at 16 bits per sample, top row first.
struct Described {
    int width = 0, height = 0;
    std::vector<uint32_t> rgba;    // 4 per pixel, 0..65535
};

// Reads the IHDR, PLTE, tRNS and IMAGE blocks of an SNG file (which shows low-depth grey, and
// its transparent key, already widened to 8 bits).
bool describe(const std::string &sngPath, const std::string &pngPath, Described &d)
{
    std::string text = fileBytes(sngPath), png = fileBytes(pngPath);
    if (text.empty() || png.size() < 29)
        return false;
    auto block = [&](const std::string &name) {
        size_t at = text.find(name + " {");
        if (at == std::string::npos)
            return std::string();
        size_t open = text.find('{', at), close = text.find('}', open);
        return text.substr(open + 1, close - open - 1);
    };
    auto field = [](const std::string &b, const std::string &key) {
        size_t at = b.find(key + ":");
        return at == std::string::npos ? -1 : atoi(b.c_str() + at + key.size() + 1);
    };
    std::string ihdr = block("IHDR");
    d.width = field(ihdr, "width");
    d.height = field(ihdr, "height");
    int sngDepth = field(ihdr, "bitdepth");
    bool palette = ihdr.find("palette") != std::string::npos;
    bool color = ihdr.find("color") != std::string::npos;
    bool alpha = ihdr.find("alpha") != std::string::npos;

    std::vector<std::array<int, 3>> plte;
    std::string p = block("PLTE");
    for (size_t at = p.find('('); at != std::string::npos; at = p.find('(', at + 1)) {
        std::array<int, 3> c;
        if (sscanf(p.c_str() + at, "(%d,%d,%d)", &c[0], &c[1], &c[2]) == 3)
            plte.push_back(c);
    }
    std::string trns = block("tRNS");
    std::vector<int> palAlpha;
    int key[3] = {-1, -1, -1};
    if (palette) {
        std::istringstream in(trns);
        int a;
        while (in >> a)
            palAlpha.push_back(a);
    } else if (!trns.empty()) {
        key[0] = field(trns, color ? "red" : "gray");
        key[1] = color ? field(trns, "green") : key[0];
        key[2] = color ? field(trns, "blue") : key[0];
    }

    // Pixel hex digits, row by row.
    std::string image = block("IMAGE");
    size_t hexAt = image.find("hex");
    std::istringstream rows(image.substr(hexAt + 3));
    std::string line;
    std::vector<std::string> hexRows;
    while (std::getline(rows, line)) {
        std::string digits;
        for (char ch : line)
            if (isxdigit((unsigned char)ch))
                digits += ch;
        if (!digits.empty())
            hexRows.push_back(digits);
    }
    if ((int)hexRows.size() != d.height)
        return false;

    int samples = palette ? 1 : (color ? 3 : 1) + (alpha ? 1 : 0);
    int sampleMax = (1 << sngDepth) - 1;
    d.rgba.assign((size_t)d.width * d.height * 4, 0);
    for (int y = 0; y < d.height; y++) {
        const std::string &hex = hexRows[y];
        for (int x = 0; x < d.width; x++) {
            uint32_t s[4] = {0, 0, 0, 0};
            if (palette) {
                // Indices packed at the file's depth.
                int bits = x * sngDepth;
                int byte = std::stoi(hex.substr((size_t)(bits / 8) * 2, 2), nullptr, 16);
                int index = (byte >> (8 - sngDepth - bits % 8)) & sampleMax;
                s[0] = plte[index][0] * 257u;
                s[1] = plte[index][1] * 257u;
                s[2] = plte[index][2] * 257u;
                s[3] = index < (int)palAlpha.size() ? palAlpha[index] * 257u : 65535u;
            } else {
                int digits = sngDepth / 4;
                uint32_t raw[4];
                for (int k = 0; k < samples; k++)
                    raw[k] = (uint32_t)std::stoul(hex.substr(((size_t)x * samples + k) * digits, digits), nullptr, 16);
                uint32_t scale = sngDepth == 16 ? 1 : 257;
                s[0] = raw[0] * scale;
                s[1] = (color ? raw[1] : raw[0]) * scale;
                s[2] = (color ? raw[2] : raw[0]) * scale;
                s[3] = alpha ? raw[samples - 1] * scale : 65535u;
                if (key[0] >= 0) {
                    // The SNG gives the key at its own depth, like the samples.
                    bool match = true;
                    for (int k = 0; k < 3; k++)
                        match = match && (int)(color ? raw[k] : raw[0]) == key[k];
                    s[3] = match ? 0 : 65535u;
                }
            }
            for (int k = 0; k < 4; k++)
                d.rgba[((size_t)y * d.width + x) * 4 + k] = s[k];
        }
    }
    return true;
}

// The texel a decoded kind becomes, as RGBA bytes: grey goes to red (with alpha in green
// where the file has it, texture.cpp uploads it as RG), colour keeps its channels, and
// alpha is opaque where the file has none.
std::array<int, 4> asTexel(const uint32_t *s, int fileType, bool hasTrns)
{
    auto to8 = [](uint32_t v) { return (int)((v * 255u + 32767u) / 65535u); };
    bool grey = fileType == 0 || fileType == 4;
    bool alpha = fileType == 4 || fileType == 6 || hasTrns;
    if (grey)
        return {to8(s[0]), alpha ? to8(s[3]) : 0, 0, 255};
    return {to8(s[0]), to8(s[1]), to8(s[2]), alpha ? to8(s[3]) : 255};
}

}  // namespace

TEST(Texture, PngSuiteMatchesItsDescriptions)
{
    REQUIRE_GL();
    std::vector<std::string> names = filesEndingIn(kSuite, ".png", false);
    ASSERT_GE(names.size(), 30u) << "PNG suite missing: install golang-1.19-src";
    std::set<std::pair<int, int>> layouts;    // (colour type, bit depth) of the images compared
    bool interlaced = false;
    for (const std::string &name : names) {
        std::string png = kSuite + "/" + name + ".png", sng = kSuite + "/" + name + ".sng";
        Described d;
        ASSERT_TRUE(describe(sng, png, d)) << name;
        std::string bytes = fileBytes(png);
        int fileType = (uint8_t)bytes[25];
        layouts.insert({fileType, (uint8_t)bytes[24]});
        interlaced |= bytes[28] == 1;
        bool hasTrns = bytes.find("tRNS") != std::string::npos;
        GLuint tex = 0;
        std::string out = captureStdout([&] { tex = loadPNGTexture(png.c_str()); });
        ASSERT_NE(0u, tex) << name << ": " << out;
        int w, h;
        std::vector<uint8_t> got = readTexture(tex, &w, &h);
        ASSERT_EQ(d.width, w) << name;
        ASSERT_EQ(d.height, h) << name;
        int wrong = 0;
        for (int y = 0; y < h && wrong < 3; y++)
            for (int x = 0; x < w && wrong < 3; x++) {
                // Texture row y is the picture's row h - 1 - y.
                std::array<int, 4> e = asTexel(&d.rgba[((size_t)(h - 1 - y) * w + x) * 4], fileType, hasTrns);
                const uint8_t *t = &got[((size_t)y * w + x) * 4];
                for (int k = 0; k < 4; k++)
                    if (std::abs(e[k] - t[k]) > 0) {
                        ADD_FAILURE() << name << " texel " << x << "," << y << " channel " << k
                                      << ": expected " << e[k] << ", got " << (int)t[k];
                        wrong++;
                        break;
                    }
            }
        glDeleteTextures(1, &tex);
    }
    // The images compared span every layout PNG allows, and interlacing.
    const std::set<std::pair<int, int>> allLayouts = {
        {0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 2}, {3, 4}, {3, 8},
        {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    EXPECT_EQ(allLayouts, layouts);
    EXPECT_TRUE(interlaced) << "no interlaced image was compared";
}

TEST(Texture, BadFilesGiveZeroAndOneLineNamingThem)
{
    REQUIRE_GL();
    std::string good = fileBytes(kSuite + "/basn6a08.png");
    ASSERT_GT(good.size(), 100u);
    struct Case {
        std::string name;
        std::string path;
        std::string says;   // words the line holds besides the path
    };
    // The loader takes sides up to what GL takes, 16384 at most.
    GLint glMax = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMax);
    const std::string sideLimit = "is larger than the " + std::to_string(std::min(glMax, 16384)) + " texel limit";
    std::vector<Case> cases = {
        {"missing", scratchDir() + "/no-such-image.png", ""},
        {"directory", scratchDir(), ""},
        {"empty", writeScratch("empty.png", ""), ""},
        {"text", writeScratch("text.png", "this is not an image\n"), ""},
        {"signature only", writeScratch("sig.png", good.substr(0, 8)), ""},
        {"cut in IHDR", writeScratch("cut20.png", good.substr(0, 20)), ""},
        {"cut after IHDR", writeScratch("cut33.png", good.substr(0, 33)), ""},
        {"cut in IDAT", writeScratch("cuthalf.png", good.substr(0, good.size() / 2)), ""},
        {"no IEND", writeScratch("cutend.png", good.substr(0, good.size() - 12)), ""},
        {"last byte missing", writeScratch("cut1.png", good.substr(0, good.size() - 1)), ""},
        {"25000 x 33000", writeScratch("huge.png", blackPng(25000, 33000)), sideLimit},
        {"17000 x 1", writeScratch("wide.png", blackPng(17000, 1)), sideLimit},
        {"zero width", writeScratch("zero.png", blackPng(0, 10)), ""},
    };
    for (const char *name : {"invalid-crc32", "invalid-noend", "invalid-trunc", "invalid-zlib"})
        cases.push_back({name, kGoPng + "/" + name + ".png", ""});

    GLuint sentinel = 0;
    glGenTextures(1, &sentinel);
    glBindTexture(GL_TEXTURE_2D, sentinel);
    for (const Case &k : cases) {
        g_mallocLargest = 0;
        g_mapLargest = 0;
        GLuint tex = 99;
        std::string out = captureStdout([&] { tex = loadPNGTexture(k.path.c_str()); });
        EXPECT_EQ(0u, tex) << k.name;
        // One line, naming the file.
        EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << k.name << ": " << out;
        EXPECT_NE(std::string::npos, out.find(k.path)) << k.name << ": " << out;
        EXPECT_NE(std::string::npos, out.find(k.says)) << k.name << ": " << out;
        // Nothing sized by the header: no malloc block of a megabyte, and no image block (a
        // mapping of whole 2 MB pages, with 2 MB to align it) beyond a small image's.
        EXPECT_LT(g_mallocLargest, (size_t)1 << 20) << k.name;
        EXPECT_LE(g_mapLargest, (size_t)4 << 20) << k.name;
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((GLint)sentinel, bound) << k.name << ": no texture made";
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    glDeleteTextures(1, &sentinel);

    // The size fixtures are whole images: below a larger limit the wide one decodes.
    FILE *fp = fopen((scratchDir() + "/wide.png").c_str(), "rb");
    ASSERT_NE(nullptr, fp);
    int w = 0, h = 0, c = 0;
    unsigned char *wide = decodePNG(fp, "wide.png", 32768, &w, &h, &c);
    fclose(fp);
    EXPECT_NE(nullptr, wide);
    EXPECT_EQ(17000, w);
    EXPECT_EQ(1, h);
    free(wide);
}

TEST(Texture, PaletteIndexBeyondThePaletteReadsBlack)
{
    REQUIRE_GL();
    // Go's invalid-palette.png: 16 x 16 pixels numbered 0..255 in reading order, over a PLTE of
    // 255 entries (index i is (255 - i, 0, i)). libpng expands through a full 256-entry table,
    // so the stray index 255 reads as black and nothing outside the palette is touched.
    GLuint tex = 0;
    std::string out = captureStdout([&] { tex = loadPNGTexture((kGoPng + "/invalid-palette.png").c_str()); });
    ASSERT_NE(0u, tex) << out;
    int w, h;
    std::vector<uint8_t> got = readTexture(tex, &w, &h);
    ASSERT_EQ(16, w);
    ASSERT_EQ(16, h);
    for (int i = 0; i < 256; i++) {
        int x = i % 16, y = 15 - i / 16;    // texture rows are bottom-up
        const uint8_t *t = &got[((size_t)y * w + x) * 4];
        int r = i < 255 ? 255 - i : 0, b = i < 255 ? i : 0;
        EXPECT_EQ(r, t[0]) << i;
        EXPECT_EQ(0, t[1]) << i;
        EXPECT_EQ(b, t[2]) << i;
        EXPECT_EQ(255, t[3]) << i;
    }
    glDeleteTextures(1, &tex);
}

TEST(Texture, InterlacedAndPlainFilesDecodeAlike)
{
    // decodePNG alone (no GL): the interlaced and plain versions of the same picture agree.
    struct Pair {
        const char *plain, *interlaced;
    };
    for (Pair p : {Pair{"gray-gradient.png", "gray-gradient.interlaced.png"},
                   Pair{"benchRGB.png", "benchRGB-interlace.png"}}) {
        int w[2], h[2], c[2];
        unsigned char *img[2];
        const char *names[2] = {p.plain, p.interlaced};
        for (int i = 0; i < 2; i++) {
            std::string path = kGoPng + "/" + names[i];
            FILE *fp = fopen(path.c_str(), "rb");
            ASSERT_NE(nullptr, fp) << path;
            img[i] = decodePNG(fp, path.c_str(), 16384, &w[i], &h[i], &c[i]);
            fclose(fp);
            ASSERT_NE(nullptr, img[i]) << path;
        }
        ASSERT_EQ(w[0], w[1]);
        ASSERT_EQ(h[0], h[1]);
        ASSERT_EQ(c[0], c[1]);
        EXPECT_EQ(0, memcmp(img[0], img[1], (size_t)w[0] * h[0] * c[0])) << p.plain;
        free(img[0]);
        free(img[1]);
    }
}

// A texture loaded with its mipmaps holds the chain GL's own would (odd sides, RGB, grey with
// alpha, the 1 x 1 image): level 0 the same texels, every level of the same size, where a side
// halves each texel the rounded mean of its 2 x 2 texels above, and every texel within 3 of
// GL's (llvmpipe rounds each of its blends down, so its chain darkens by about half a step a
// level: the loader's does not). It reads through the filter asked for and stays bound;
// where the context offers immutable storage it has it (the chain's storage made at once),
// otherwise it is made as before. The test command runs this once more on a GL 4.1 context
// without the storage extension.
TEST(Texture, MipmappedLoadGivesTheChainOfAPlainLoad)
{
    REQUIRE_GL();
    struct Case { const char *name; int w, h, c; };
    const Case cases[] = {{"mip-rgb.png", 300, 201, 3}, {"mip-ga.png", 17, 64, 2},
                          {"mip-rgba.png", 128, 128, 4}, {"mip-one.png", 1, 1, 4}};
    const bool immutable = contextHasTextureStorage();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> px((size_t)k.w * k.h * k.c);
        for (size_t i = 0; i < px.size(); i++)
            px[i] = (uint8_t)(i * 2654435761u >> 13);   // no two neighbours alike
        std::string path = writeImage(k.name, k.w, k.h, k.c, px);

        GLuint plain = loadPNGTexture(path.c_str());
        ASSERT_NE(0u, plain);
        glGenerateMipmap(GL_TEXTURE_2D);
        GLuint tex = 0;
        std::string out = captureStdout([&] { tex = loadMipmappedPNGTexture(path.c_str(), GL_LINEAR_MIPMAP_NEAREST); });
        ASSERT_NE(0u, tex);
        EXPECT_EQ("", out);
        GLint bound = 0, filter = 0, isImmutable = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((GLint)tex, bound);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(GL_LINEAR_MIPMAP_NEAREST, filter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &isImmutable);
        EXPECT_EQ(immutable ? 1 : 0, isImmutable);
        std::vector<std::vector<uint8_t>> want = readChain(plain), got = readChain(tex);
        ASSERT_EQ(want.size(), got.size());
        EXPECT_TRUE(want[0] == got[0]);
        int w = k.w, h = k.h;
        for (size_t level = 1; level < want.size(); level++) {
            SCOPED_TRACE("level " + std::to_string(level));
            ASSERT_EQ(want[level].size(), got[level].size());
            int most = 0;
            for (size_t i = 0; i < got[level].size(); i++)
                most = std::max(most, std::abs(got[level][i] - want[level][i]));
            EXPECT_LE(most, 3);
            int lw = std::max(w / 2, 1), lh = std::max(h / 2, 1);
            if (w == 2 * lw && h == 2 * lh) {   // each texel the rounded mean of four
                const std::vector<uint8_t> &above = got[level - 1], &here = got[level];
                for (int y = 0; y < lh; y++)
                    for (int x = 0; x < lw; x++)
                        for (int c = 0; c < 4; c++) {
                            auto at = [&](int xx, int yy) { return above[((size_t)yy * w + xx) * 4 + c]; };
                            int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                            ASSERT_EQ((sum + 2) / 4, here[((size_t)y * lw + x) * 4 + c]) << x << "," << y;
                        }
            }
            w = lw;
            h = lh;
        }
        glDeleteTextures(1, &plain);
        glDeleteTextures(1, &tex);
    }
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(4, alignment) << "unpack alignment restored";
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

// Decoding ahead on a second thread changes nothing a caller can see: every file gives the
// same texture (size and texels, mipmapped or not) and the same lines as a plain load,
// whether the second thread is far ahead or just started and whether the list comes in the
// order of the loads or not; a file asked for twice or missing from the list loads as usual,
// one in the list that nobody asks for is dropped, and a refused file prints its line once,
// from the load that asked for it.
TEST(Texture, DecodingAheadGivesTheSameTexturesAndLines)
{
    REQUIRE_GL();
    std::string folder = scratchDir() + "/ahead";
    mkdir(folder.c_str(), 0755);
    std::string good = fileBytes(kSuite + "/basn6a08.png");
    std::vector<std::string> files;   // asked for in this order
    for (const char *name : {"basn2c08", "basn0g04", "basn6a08", "basn3p08-trns", "basn4a16", "ftbbn3p08"}) {
        std::string path = folder + "/" + name + ".png";
        std::string bytes = fileBytes(kSuite + "/" + name + ".png");
        ASSERT_FALSE(bytes.empty()) << name;
        std::ofstream(path, std::ios::binary) << bytes;
        files.push_back(path);
    }
    std::ofstream(folder + "/cut.png", std::ios::binary) << good.substr(0, good.size() / 2);
    std::ofstream(folder + "/never-asked.png", std::ios::binary) << good;
    files.insert(files.begin() + 2, folder + "/cut.png");
    std::vector<std::string> listed = files;
    listed.push_back(folder + "/never-asked.png");
    listed.push_back(folder + "/missing.png");
    files.push_back(files[0]);                          // the same file a second time
    files.push_back(kSuite + "/basn0g08.png");          // not in the list
    std::vector<std::string> reversed(listed.rbegin(), listed.rend());

    struct Loaded { std::string said; std::vector<std::vector<uint8_t>> texels; std::vector<int> sizes; };
    auto loadAll = [&](const std::vector<std::string> *list, int aheadMs) {
        Loaded r;
        r.said = captureStdout([&] {
            if (list) {
                std::vector<const char *> names;
                for (const std::string &f : *list)
                    names.push_back(f.c_str());
                beginDecodingAhead(names.data(), (int)names.size());
                usleep(aheadMs * 1000);
            }
            for (size_t i = 0; i < files.size(); i++) {
                GLuint tex = i % 2 ? loadMipmappedPNGTexture(files[i].c_str(), GL_LINEAR_MIPMAP_LINEAR)
                                   : loadPNGTexture(files[i].c_str());
                int w = 0, h = 0, w1 = 0, h1 = 0;
                r.texels.push_back(tex ? readTexture(tex, &w, &h) : std::vector<uint8_t>());
                if (tex && i % 2) {
                    std::vector<uint8_t> level1 = readTexture(tex, &w1, &h1, 1);
                    r.texels.back().insert(r.texels.back().end(), level1.begin(), level1.end());
                }
                r.sizes.push_back(w * 100000 + h);
                glDeleteTextures(1, &tex);
            }
            endDecodingAhead();
        });
        return r;
    };
    Loaded plain = loadAll(nullptr, 0);
    EXPECT_EQ(1, std::count(plain.said.begin(), plain.said.end(), '\n')) << plain.said;
    EXPECT_NE(std::string::npos, plain.said.find("cut.png")) << plain.said;
    for (const std::vector<std::string> *list : {&listed, &reversed})
        for (int aheadMs : {0, 300}) {
            SCOPED_TRACE(std::to_string(aheadMs) + (list == &listed ? " ms, in loading order" : " ms, reversed"));
            Loaded ahead = loadAll(list, aheadMs);
            EXPECT_EQ(plain.said, ahead.said);
            EXPECT_EQ(plain.sizes, ahead.sizes);
            for (size_t i = 0; i < files.size(); i++)
                EXPECT_TRUE(plain.texels[i] == ahead.texels[i]) << files[i];
        }
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}
