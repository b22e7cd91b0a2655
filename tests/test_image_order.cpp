// test_image_order.cpp - the real director, sky and scenes loading on a headless context: the
// images the director hands the decoding thread are exactly the ones the loaders are then
// asked for, in the same order, the four logos first; the GLUT program's fifth logo is among
// them only where it is loaded. The binary links with --wrap for the texture module's three
// entry points, to record what they are given.
#include "glcontext.h"
#include "test_util.h"       // captureStdout
#include "capture_clock.h"   // setCaptureFallbackLogo: vandrel's hooks or the GLUT build's logo
#include "vandrel.h"         // InitVandrel, FreeVandrel
#include "texture.h"
#include <string>
#include <vector>

static std::vector<std::string> handed;   // the list beginDecodingAhead was given
static std::vector<std::string> loaded;   // what the loaders were asked for, in order

extern "C" {
GLuint __real__Z14loadPNGTexturePKc(const char *filename);
GLuint __real__Z23loadMipmappedPNGTexturePKcj(const char *filename, GLenum minfilter);
void __real__Z18beginDecodingAheadPKPKci(const char *const *files, int count);
GLuint __wrap__Z14loadPNGTexturePKc(const char *filename)
{
    loaded.push_back(filename);
    return __real__Z14loadPNGTexturePKc(filename);
}
GLuint __wrap__Z23loadMipmappedPNGTexturePKcj(const char *filename, GLenum minfilter)
{
    loaded.push_back(filename);
    return __real__Z23loadMipmappedPNGTexturePKcj(filename, minfilter);
}
void __wrap__Z18beginDecodingAheadPKPKci(const char *const *files, int count)
{
    for (int i = 0; i < count; i++)
        if (files[i])
            handed.push_back(files[i]);
    __real__Z18beginDecodingAheadPKPKci(files, count);
}
}

TEST(ImageOrder, TheDirectorHandsOverWhatIsLoadedInLoadingOrder)
{
    REQUIRE_GL();
    const std::vector<std::string> logos = {"data/texture/brellix.png", "data/texture/korrindax.png",
                                            "data/texture/velgard_2013.png", "data/texture/vandrel.png"};
    for (bool glutLogo : {false, true}) {
        SCOPED_TRACE(glutLogo ? "with the GLUT build's logo" : "as vandrel");
        handed.clear();
        loaded.clear();
        setCaptureFallbackLogo(glutLogo);
        std::string out = captureStdout([] { InitVandrel(320, 180); });
        EXPECT_EQ("", out);
        EXPECT_EQ(loaded, handed);
        ASSERT_GE(loaded.size(), 17u) << "the logos, the sky, the ant's three, eight greetings, the earth";
        EXPECT_EQ(logos, std::vector<std::string>(loaded.begin(), loaded.begin() + 4));
        EXPECT_EQ(glutLogo, loaded[4] == "data/texture/zero.png");
        EXPECT_EQ(glutLogo ? 18u : 17u, loaded.size());
        FreeVandrel();
    }
    setCaptureFallbackLogo(false);
}
