// The engine configuration we ship reads back as the game expects: the
// trainer writes its screen rectangle into its "window" namespace, and
// does so only when that namespace exists.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/Game.h"
#include "game/GameScriptTarget.h"
#include "core/Properties.h"
#include "support/TempFolder.h"

using namespace gameplay;

TEST(ShippedConfig, HasABorderlessFullScreenWindowNamespaceAndNoScripts)
{
    TempFolder folder;
    std::filesystem::copy_file(std::filesystem::path(TREMAVEN_SOURCE_DIR) / "data" / "game.config",
                               folder.path() / "game.config");
    Game game;
    Properties* window = game.getConfig()->getNamespace("window", true);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->getString("title"), "Tremaven");
    EXPECT_TRUE(window->getBool("fullscreen"));
    EXPECT_TRUE(window->getBool("borderless"));
    EXPECT_TRUE(window->setString("width", "1920"));
    EXPECT_EQ(window->getInt("width"), 1920);
    EXPECT_TRUE(GameScriptTarget::readSetup(game.getConfig()).isEmpty());
}
