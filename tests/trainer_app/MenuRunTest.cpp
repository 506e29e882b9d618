// The game object with a run on screen (the run tests' fixture: a GL context,
// the shipped GUI, a fake video player): what the scene list's notice line
// will say after the chosen scene is started.
#include "app/MenuMain.h"
#include "trainer_run/GameTestSupport.h"

#include "support/LogEntry.h"

using namespace gametest;

namespace {

class MenuRun : public GameTest {
protected:
    MenuRun()
    {
        showNotification = false;
        sceneListNotice = "a line from before";
    }
    ~MenuRun() override
    {
        sceneListNotice.clear();
        showNotification = true;
    }
};

// A scene that plays, but not whole as it was made, is named on the list's
// line when the list next shows; Log.html has the details. A scene that
// could never show a picture does not start, and the line says why.
TEST_F(MenuRun, TheListsLineNamesASceneThatDidNotLoadWhole)
{
    struct Case {
        const char* what;
        const char* unloadable;
        const char* unreadableZones;
        const char* notice;  // its translation key; "" for none
        bool started;
    };
    const Case cases[] = {
        {"a scene that loads whole", "", "", "", true},
        {"a video that did not load", "B.ogv", "", "SceneLoadedWithProblems", true},
        {"a zone file that could not be read", "", "A.ogv", "SceneLoadedWithProblems", true},
        {"the first branch's video did not load", "A.ogv", "", "SceneNoFirstVideo", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->unloadable.clear();
        player->unreadableZones.clear();
        if (*c.unloadable)
            player->unloadable.insert(c.unloadable);
        if (*c.unreadableZones)
            player->unreadableZones.insert(c.unreadableZones);
        sceneListNotice = "a line from before";
        {
            MenuMain game(0, 0, 256, 144);
            game.startScene();
            EXPECT_EQ(game.isGameActive(), c.started);
            EXPECT_EQ(sceneListNotice, *c.notice ? translate(c.notice) + " Range" : "");
        }  // the list a failed start opened is asked to close and joined
        // the game object released the services at its end: the next case
        // starts from the fixture's again
        setGUIManager(manager);
        setVideoManager(player);
        setSceneManager(scene);
        setTranslations(Translations::create("", "English"));
        setRunHost(&host);
    }
    expectLogged("Branch B has no playable video");
}

// A file every scene needs that cannot be opened: the list's line names it,
// so the user sees the installation is damaged, not that scene.
TEST_F(MenuRun, TheListsLineNamesAnInstallFileEveryRunNeeds)
{
    ASSERT_TRUE(std::filesystem::remove("res/Sounds/Shot.wav"));
    {
        MenuMain game(0, 0, 256, 144);
        game.startScene();
        EXPECT_FALSE(game.isGameActive());
        EXPECT_EQ(sceneListNotice, translate("InstallFileFailed") + " res/Sounds/Shot.wav");
    }
    setGUIManager(manager);
    setVideoManager(player);
    setSceneManager(scene);
    const std::string log = takeLogText();
    EXPECT_NE(log.find(errorEntry("Unable to load res/Sounds/Shot.wav: No such file or directory")), std::string::npos)
        << log;
}

}  // namespace
