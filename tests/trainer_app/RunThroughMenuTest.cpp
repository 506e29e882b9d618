// The game object with a run of its own, over the run tests' fake video
// player: what it passes on of the mouse to the run's review, and the
// review's replay coming back to it as a new run.
#include "GUIButton.h"
#include "app/MenuMain.h"
#include "trainer_run/GameTestSupport.h"

using namespace gametest;

namespace {

class TestMenu : public MenuMain {
public:
    using MenuMain::MenuMain;
    using MenuMain::update;
};

class MenuWithARun : public GameTest {
protected:
    // The scene played to its review through the game object.
    void SetUp() override
    {
        menu = std::make_unique<TestMenu>(0, 0, 256, 144);
        menu->startScene();
        ASSERT_TRUE(menu->isGameActive());
        review = std::static_pointer_cast<GameMain>(getGameMain());
        ASSERT_TRUE(review);
        menu->update(5001);  // the countdown
        playToEnd();
        menu->update(2001);  // the end panel
        ASSERT_TRUE(review->getAARDialog()->isShown());
        guitest::drainMessages(*manager);
    }
    void TearDown() override
    {
        review.reset();
        menu.reset();  // its run and the services go with it
    }

    GUIButton& button(const char* name) const
    {
        return *static_cast<GUIButton*>(review->getAARDialog()->getRoot()->getControls()->find(name));
    }
    static std::pair<int, int> centre(const GUIButton& b)
    {
        const gameplay::Rectangle r = b.getFrames().getDestRect();
        return {int(r.x + r.width / 2), int(r.y + r.height / 2)};
    }

    std::unique_ptr<TestMenu> menu;
    std::shared_ptr<GameMain> review;
};

}  // namespace

TEST_F(MenuWithARun, TheReviewsButtonsGetThePressAndTheReleaseAnywhere)
{
    using M = gameplay::Mouse;
    for (const char* name : {"BackButton", "ReplayButton"}) {
        SCOPED_TRACE(name);
        const auto [x, y] = centre(button(name));
        EXPECT_TRUE(menu->mouseEvent(M::MOUSE_PRESS_LEFT_BUTTON, x, y, 0));
        EXPECT_TRUE(button(name).isPressed());
        EXPECT_TRUE(menu->mouseEvent(M::MOUSE_RELEASE_LEFT_BUTTON, 3, 3, 0));
        EXPECT_FALSE(button(name).isPressed()) << "the release did not reach the button";
        EXPECT_EQ(guitest::drainMessages(*manager),
                  (std::vector<std::string>{std::string(name) + " 10", std::string(name) + " 11"}));
    }
}

TEST_F(MenuWithARun, TheReplayButtonStartsTheSceneAgainOnTheNextFrames)
{
    using M = gameplay::Mouse;
    const auto [x, y] = centre(button("ReplayButton"));
    menu->mouseEvent(M::MOUSE_PRESS_LEFT_BUTTON, x, y, 0);
    menu->mouseEvent(M::MOUSE_RELEASE_LEFT_BUTTON, x, y, 0);
    menu->update(16);  // the review hears its button
    menu->update(16);  // the game object replays
    const auto next = std::static_pointer_cast<GameMain>(getGameMain());
    ASSERT_TRUE(next);
    EXPECT_NE(next, review) << "no new run";
    EXPECT_TRUE(menu->isGameActive());
    EXPECT_TRUE(next->getTransitionDialog()->isShown()) << "the new run's start panel";
}
