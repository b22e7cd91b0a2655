// The headless context that tests, tools and benchmarks draw in.
#include "glcontext.h"
#include <cstring>

TEST(Offscreen, GivesCoreContextOfAtLeast41)
{
    REQUIRE_GL();
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // Folds the version into one number, so 4.1 gives 41 and passes while 3.3 gives 33 and fails.
    EXPECT_GE(major * 10 + minor, 41);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
}

TEST(Offscreen, ReadsBackTheClearColourTopRowFirst)
{
    REQUIRE_GL();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, GL_TEST_WIDTH, GL_TEST_HEIGHT);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);               // the bottom row turns red
    // GL puts y = 0 at the bottom, and glClear obeys the scissor box, so the rows above stay blue.
    glScissor(0, 0, GL_TEST_WIDTH, 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    auto px = offscreenReadPixels(GL_TEST_WIDTH, GL_TEST_HEIGHT);
    // At four bytes a pixel, the last row starts after height - 1 full rows; bottom-up data would
    // swap the two colours and fail below.
    const uint8_t *top = &px[0], *bottom = &px[(size_t)(GL_TEST_HEIGHT - 1) * GL_TEST_WIDTH * 4];
    EXPECT_EQ(top[0], 0); EXPECT_EQ(top[2], 255);
    EXPECT_EQ(bottom[0], 255); EXPECT_EQ(bottom[2], 0);
}
