// The sample scene the build stages: written by tools/make_sample_scene
// through the editor's model, it must load and branch in the trainer's
// model as its description says, and a second run must leave it alone.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "PlaybackTestSupport.h"

namespace {

class SampleSceneTest : public PlaybackTest {
protected:
    void makeSample(int seconds)
    {
        const std::string command = std::string(TREMAVEN_BINARY_DIR "/tools/make_sample_scene ") +
                                    folder.path().string() + " " + std::to_string(seconds);
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::filesystem::current_path(folder.path());
    }
    std::string lastPlay() const
    {
        for (auto it = player->calls.rbegin(); it != player->calls.rend(); ++it)
            if (it->rfind("play ", 0) == 0)
                return *it;
        return {};
    }
};

TEST_F(SampleSceneTest, BranchesAsDescribed)
{
    makeSample(1);
    auto scene = makeScene();
    ASSERT_TRUE(scene->load("Sample"));
    ASSERT_TRUE(scene->start());
    EXPECT_EQ(lastPlay(), "play Intro.ogv@0");
    auto& branches = *scene->branchManager;

    branches.shoot(10, 10);  // outside the target
    EXPECT_EQ(lastPlay(), "play Intro.ogv@0");
    branches.shoot(980, 520);  // the target's centre: immediate
    EXPECT_EQ(lastPlay(), "play Left.ogv@0");

    branches.keyPress('k');  // Left has no key action
    branches.shoot(280, 520);  // Left's target: queued for the end
    EXPECT_EQ(lastPlay(), "play Left.ogv@0");
    branches.onVideoEnd();
    EXPECT_EQ(lastPlay(), "play Intro.ogv@0");

    branches.keyPress('k');  // queued: Right at the end
    branches.onVideoEnd();
    EXPECT_EQ(lastPlay(), "play Right.ogv@0");
    branches.onVideoEnd();  // Right ends the scene
    EXPECT_TRUE(branches.ended);
    EXPECT_EQ(run->events.back(), "end complete");
    EXPECT_EQ(takeLog(), "");
}

TEST_F(SampleSceneTest, EndsOfBranchesFollowDefaultAndRandomActions)
{
    makeSample(1);
    auto scene = makeScene();
    ASSERT_TRUE(scene->load("Sample"));
    ASSERT_TRUE(scene->start());
    scene->branchManager->onVideoEnd();  // Intro's DefaultAction
    EXPECT_EQ(lastPlay(), "play Right.ogv@0");

    ASSERT_TRUE(scene->load("Sample"));
    ASSERT_TRUE(scene->start());
    scene->branchManager->shoot(980, 520);
    scene->branchManager->onVideoEnd();  // Left's single RandomAction
    EXPECT_EQ(lastPlay(), "play Right.ogv@0");
}

TEST_F(SampleSceneTest, AnExistingSampleIsNeverWrittenOver)
{
    folder.write("Scenes/Sample/Scene.xml", "a user's own scene");
    makeSample(1);
    EXPECT_EQ(folder.read("Scenes/Sample/Scene.xml"), "a user's own scene");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Scenes/Sample/Intro.ogv"));
}

}  // namespace
