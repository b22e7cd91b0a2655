// The real `vandrel` program end to end under Xvfb, worked as a viewer would: the setup
// dialog shows first; "Demo" opens the demo full screen at the chosen size and Escape
// ends it with the screen mode put back; "Die" ends the program without a window.
#include <gtest/gtest.h>
#include "program_harness.h"   // ProgramTest, waitForDialog

class Vandrel : public ProgramTest {
protected:
    // Starts the program in the run folder and waits for its dialog; None if it never shows.
    Window startAndWaitForDialog()
    {
        if (!program.start({VANDREL}))
            return None;
        return waitForDialog(watch);
    }
};

TEST_F(Vandrel, DemoOpensTheDemoFullScreenAndEscapeEndsItWithTheModeRestored)
{
    ASSERT_TRUE(addScreenMode(probe, 1024, 768));
    Window dialog = startAndWaitForDialog();
    ASSERT_NE(dialog, None) << program.output();
    ASSERT_TRUE(clickAt(dialog, spots.demo_x, spots.demo_y));

    Window demo = watch.waitMappedOfSize(1024, 768, 60);
    ASSERT_NE(demo, None) << program.output();
    ScreenMode during = currentMode(probe);
    EXPECT_EQ(during.width, 1024);
    EXPECT_EQ(during.height, 768);

    ASSERT_TRUE(typeEscape(demo));
    // The key waits in the queue while the demo loads (minutes in a sanitizer build).
    EXPECT_EQ(program.finish(400), 0) << program.output();
    EXPECT_FALSE(program.timed_out);
    EXPECT_EQ(currentMode(probe), original);
}

TEST_F(Vandrel, DieEndsTheProgramWithoutOpeningAWindow)
{
    Window dialog = startAndWaitForDialog();
    ASSERT_NE(dialog, None) << program.output();
    ASSERT_TRUE(clickAt(dialog, spots.die_x, spots.die_y));
    EXPECT_EQ(program.finish(30), 1) << program.output();
    watch.pump(0.2);
    EXPECT_EQ(watch.createdOfSize(1024, 768), (Window)None);
    EXPECT_EQ(currentMode(probe), original);
}

TEST_F(Vandrel, NoDisplayEndsWithAClearLineAndStatus1)
{
    ASSERT_TRUE(program.start({VANDREL}, {}, {"DISPLAY"}));
    EXPECT_EQ(program.finish(30), 1);
    EXPECT_NE(program.output().find("Cannot open the X display"), std::string::npos) << program.output();
}
