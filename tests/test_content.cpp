// test_content.cpp - the director's and the sky's content generators are deterministic: run
// again in a scratch folder, each writes the same bytes as the build did into the run folder.
#include "director_helpers.h"
#include <string>
#include <vector>

TEST(Content, GeneratorsWriteTheSameBytesEveryRun)
{
    struct Generator { const char *program; std::vector<std::string> outputs; };
    const Generator generators[] = {
        {GEN_OVERLAY, {"data/texture/brellix.png", "data/texture/vandrel.png", "data/texture/korrindax.png",
                       "data/texture/velgard_2013.png", "data/texture/zero.png"}},
        {GEN_SKY_DOME, {"data/sky.obj"}},
        {GEN_NIGHT_SKY, {"data/texture/night_sky.png"}},
    };
    for (const Generator &g : generators) {
        std::string dir = makeScratchRun("content");
        std::string cmd = "cd '" + dir + "' && '" + g.program + "'";
        ASSERT_EQ(0, system(cmd.c_str())) << g.program;
        for (const std::string &f : g.outputs) {
            std::string fresh = fileBytes(dir + "/" + f), built = fileBytes(std::string(VANDREL_RUN_DIR) + "/" + f);
            EXPECT_GT(fresh.size(), 1000u) << f;
            EXPECT_TRUE(fresh == built) << f << " differs between two runs";
        }
    }
}
