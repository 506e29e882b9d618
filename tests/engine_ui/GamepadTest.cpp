// Virtual gamepads read from forms the tests write: which controls become
// buttons and sticks, what a pad reports, and how the forms' routing moves
// the focus and scrolls with gamepad 0.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "UiTestSupport.h"
#include "support/Wait.h"
#include "game/Game.h"
#include "input/Gamepad.h"
#include "ui/Button.h"
#include "ui/ControlFactory.h"
#include "ui/Form.h"
#include "ui/JoystickControl.h"
#include "ui/Slider.h"

using namespace gameplay;

namespace {

const int TOUCH_PRESS = 0, TOUCH_RELEASE = 1;

class GamepadTest : public testing::Test {
protected:
    GamepadTest() : ui(400, 300) {}
    ~GamepadTest() override
    {
        Form::setFocusControl(nullptr);
        Gamepad::deleteAll();
        for (Form* form : forms)
            form->release();
        ControlFactory::finalize();
        Theme::finalize();
    }

    // A form of the given controls (no theme: the built-in one).
    std::string write(const std::string& name, const std::string& size, const std::string& body)
    {
        ui.folder.write(name, "form " + name + "\n{\n    size = " + size + "\n" + body + "}\n");
        return (ui.folder.path() / name).string();
    }

    Form* load(const std::string& name, const std::string& size, const std::string& body)
    {
        Form* form = Form::create(write(name, size, body).c_str());
        if (form)
            forms.push_back(form);
        return form;
    }

    Gamepad* addPad(const std::string& body)
    {
        return Gamepad::add(write("pad.form", "400, 300", body).c_str());
    }

    static std::string button(const char* id, const char* mapping, int x, int y)
    {
        return std::string("    button ") + id + "\n    {\n        position = " + std::to_string(x) + ", " +
               std::to_string(y) + "\n        size = 20, 20\n" +
               (mapping ? std::string("        mapping = ") + mapping + "\n" : std::string()) + "    }\n";
    }
    static std::string joystick(const char* id, int index, int x, int y)
    {
        return std::string("    joystick ") + id + "\n    {\n        position = " + std::to_string(x) + ", " +
               std::to_string(y) + "\n        size = 20, 20\n        radius = 10\n        index = " +
               std::to_string(index) + "\n    }\n";
    }

    uitest::UiFixture ui;
    std::vector<Form*> forms;
};

}  // namespace

TEST_F(GamepadTest, ButtonsAndSticksComeFromTheFormsControls)
{
    EXPECT_EQ(Gamepad::getGamepadCount(), 0u);
    EXPECT_EQ(Gamepad::getGamepad(0), nullptr);

    testing::internal::CaptureStderr();
    Gamepad* pad = addPad(button("a1", "A", 300, 0) + button("a2", "BUTTON_A", 300, 30) +
                          button("typo", "BUTON_B", 300, 60) + "    container inner\n    {\n        position = 0, 200\n"
                          "        size = 100, 50\n" + button("down", "DOWN", 0, 0) + "    }\n" +
                          joystick("left", 0, 0, 0) + joystick("two", 2, 50, 0) + joystick("minus", -1, 100, 0) +
                          "    label l\n    {\n        size = 10, 10\n    }\n");
    const std::string warnings = testing::internal::GetCapturedStderr();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(Gamepad::getGamepadCount(), 1u);
    EXPECT_EQ(Gamepad::getGamepad(0, false), pad);
    EXPECT_EQ(Gamepad::getGamepad(1), nullptr);
    EXPECT_EQ(pad->getHandle(), 2147483647);
    EXPECT_STREQ(pad->getId(), "Virtual");

    // The misspelled mapping warned once and became A; the sticks outside
    // the two slots were refused, each with a warning.
    EXPECT_EQ(warnings,
              "gameplay::Gamepad::getButtonMappingFromString -- Unknown string for ButtonMapping.\n"
              "gameplay::Gamepad::bindControls -- Joystick index 2 of control 'two' is outside 0..1; the stick is "
              "ignored.\n"
              "gameplay::Gamepad::bindControls -- Joystick index -1 of control 'minus' is outside 0..1; the stick "
              "is ignored.\n");
    auto* typo = static_cast<Button*>(pad->getForm()->findControl("typo"));
    EXPECT_EQ(typo->getMapping(), Gamepad::BUTTON_A);
    // Four buttons (one inside a container), one stick, no triggers.
    EXPECT_EQ(pad->getButtonCount(), 4u);
    EXPECT_EQ(pad->getJoystickCount(), 1u);
    EXPECT_EQ(pad->getTriggerCount(), 0u);

    // Pad controls take input but never the focus; the form lets the rest through.
    EXPECT_FALSE(pad->getForm()->getConsumeInputEvents());
    for (const char* id : {"a1", "a2", "typo", "down", "left"})
        EXPECT_TRUE(pad->getForm()->findControl(id)->getConsumeInputEvents()) << id;
    EXPECT_FALSE(pad->getForm()->findControl("down")->getCanFocus());

    // Slot A holds the last of the three A buttons: pressing the first
    // reads nothing, pressing the last reads down.
    EXPECT_FALSE(pad->isButtonDown(Gamepad::BUTTON_A));
    Form::routeTouchEvent(TOUCH_PRESS, 305, 5, 1);
    EXPECT_FALSE(pad->isButtonDown(Gamepad::BUTTON_A));
    Form::routeTouchEvent(TOUCH_RELEASE, 305, 5, 1);
    Form::routeTouchEvent(TOUCH_PRESS, 305, 65, 1);
    EXPECT_TRUE(pad->isButtonDown(Gamepad::BUTTON_A));
    Form::routeTouchEvent(TOUCH_RELEASE, 305, 65, 1);
    EXPECT_FALSE(pad->isButtonDown(Gamepad::BUTTON_A));
    // The button in the container is bound too (pressed once the frame has
    // laid the container's children out).
    Form::updateAll(16);
    Form::routeTouchEvent(TOUCH_PRESS, 10, 210, 2);
    EXPECT_TRUE(pad->isButtonDown(Gamepad::BUTTON_DOWN));
    Form::routeTouchEvent(TOUCH_RELEASE, 10, 210, 2);
    // No button, and mappings past the table.
    EXPECT_FALSE(pad->isButtonDown(Gamepad::BUTTON_MENU3));
    EXPECT_FALSE(pad->isButtonDown(static_cast<Gamepad::ButtonMapping>(17)));
    EXPECT_FALSE(pad->isButtonDown(static_cast<Gamepad::ButtonMapping>(31)));

    // Stick 0 reads its control; stick 1 (not in the form) and anything
    // beyond leave the output alone.
    Form::routeTouchEvent(TOUCH_PRESS, 20, 10, 3);
    Vector2 value(7, 7);
    pad->getJoystickValues(0, &value);
    EXPECT_EQ(value, Vector2(1, 0));
    for (unsigned int index : {1u, 2u, 1000u}) {
        value = Vector2(7, 7);
        pad->getJoystickValues(index, &value);
        EXPECT_EQ(value, Vector2(7, 7)) << index;
    }
    Form::routeTouchEvent(TOUCH_RELEASE, 20, 10, 3);

    // Controls taken out of the pad's form stay readable (at rest).
    Form* padForm = pad->getForm();
    padForm->removeControl(padForm->findControl("typo"));
    padForm->removeControl(padForm->findControl("left"));
    EXPECT_FALSE(pad->isButtonDown(Gamepad::BUTTON_A));
    value = Vector2(7, 7);
    pad->getJoystickValues(0, &value);
    EXPECT_EQ(value, Vector2(0, 0));
}

TEST_F(GamepadTest, TwoSticksOnOneIndexCountTwoAndTheEmptySlotReadsZero)
{
    Gamepad* pad = addPad(joystick("j1", 0, 0, 0) + joystick("j2", 0, 50, 0));
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getJoystickCount(), 2u);
    Vector2 value(7, 7);
    pad->getJoystickValues(1, &value);
    EXPECT_EQ(value, Vector2(0, 0));
}

TEST_F(GamepadTest, AFormThatCannotBeLoadedMakesNoGamepad)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(Gamepad::add((ui.folder.path() / "missing.form").c_str()), nullptr);
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("gameplay::Form::create -- Failed to load properties file for Form."), std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find("gameplay::Gamepad::add -- No gamepad made from '"), std::string::npos) << warnings;
    EXPECT_EQ(Gamepad::getGamepadCount(), 0u);
    EXPECT_EQ(Gamepad::getGamepad(0), nullptr);
}

TEST_F(GamepadTest, HeldDownMovesTheFocusAtMostOncePer300Milliseconds)
{
    std::string column;
    for (int i = 0; i < 6; ++i)
        column += button(("b" + std::to_string(i)).c_str(), nullptr, 10, 10 + 30 * i);
    Form* form = load("menu.form", "100, 300", column);
    ASSERT_NE(form, nullptr);
    Gamepad* pad = addPad(button("down", "DOWN", 300, 250) + button("a", "A", 350, 250));
    ASSERT_NE(pad, nullptr);

    // Without a focus control nothing is routed.
    EXPECT_FALSE(Form::routeGamepadEvent(pad));

    // Holding the pad's button (contact 1) takes the focus away, as any
    // press outside a focusable control does; the player's focus is set after.
    Form::routeTouchEvent(TOUCH_PRESS, 305, 255, 1);
    ASSERT_TRUE(pad->isButtonDown(Gamepad::BUTTON_DOWN));
    Form::setFocusControl(form->findControl("b0"));

    // Routed every few milliseconds until the focus has moved three times,
    // however long a loaded machine takes for that.
    std::vector<double> moves;
    Control* focus = Form::getFocusControl();
    waitUntil(
        [&] {
            EXPECT_TRUE(Form::routeGamepadEvent(pad));
            if (Form::getFocusControl() != focus) {
                focus = Form::getFocusControl();
                moves.push_back(Game::getAbsoluteTime());
            }
            return moves.size() == 3;
        },
        kWaitBound, std::chrono::milliseconds(5));
    ASSERT_EQ(moves.size(), 3u);
    // Read just after each routing call, so a few milliseconds of slack.
    for (size_t i = 1; i < moves.size(); ++i)
        EXPECT_GT(moves[i] - moves[i - 1], 290.0) << i;
    // Each move went one button down.
    EXPECT_STREQ(Form::getFocusControl()->getId(), ("b" + std::to_string(moves.size())).c_str());

    // While A is held nothing moves and the direction counts as unseen.
    Form::routeTouchEvent(TOUCH_PRESS, 355, 255, 2);
    ASSERT_TRUE(pad->isButtonDown(Gamepad::BUTTON_A));
    Form::setFocusControl(focus);
    std::this_thread::sleep_for(std::chrono::milliseconds(320));
    EXPECT_FALSE(Form::routeGamepadEvent(pad));
    EXPECT_EQ(Form::getFocusControl(), focus);
    Form::routeTouchEvent(TOUCH_RELEASE, 355, 255, 2);
    Form::routeTouchEvent(TOUCH_RELEASE, 305, 255, 1);
    Form::setFocusControl(focus);
    EXPECT_FALSE(Form::routeGamepadEvent(pad));
    EXPECT_EQ(Form::getFocusControl(), focus);
}

TEST_F(GamepadTest, TheRightStickScrollsAScrollingContainerUntilReleased)
{
    std::string items;
    for (int i = 0; i < 10; ++i)
        items += button(("i" + std::to_string(i)).c_str(), nullptr, 0, 40 * i);
    Form* form = load("list.form", "100, 300",
                      "    container list\n    {\n        position = 0, 0\n        size = 100, 100\n"
                      "        scroll = SCROLL_VERTICAL\n" + items + "    }\n");
    ASSERT_NE(form, nullptr);
    auto* list = static_cast<Container*>(form->findControl("list"));
    Gamepad* pad = addPad(joystick("left", 0, 200, 200) + joystick("right", 1, 300, 200));
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(Gamepad::getGamepad(0), pad);
    for (int frame = 0; frame < 2; ++frame)
        Form::updateAll(16);

    // The right stick pushed down 0.9 (contact 4), then the focus placed in the list.
    Form::routeTouchEvent(TOUCH_PRESS, 310, 219, 4);
    Vector2 right;
    pad->getJoystickValues(1, &right);
    ASSERT_FLOAT_EQ(right.y, -0.9f);
    Form::setFocusControl(form->findControl("i0"));
    ASSERT_EQ(list->getScrollPosition().y, 0.0f);

    EXPECT_TRUE(Form::routeGamepadEvent(pad));
    for (int frame = 0; frame < 10; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Form::updateAll(16);
    }
    const float scrolled = list->getScrollPosition().y;
    EXPECT_LT(scrolled, -20.0f);

    // Released: the next routing stops the list where it is.
    Form::routeTouchEvent(TOUCH_RELEASE, 310, 219, 4);
    Form::updateAll(16);
    const float stopped = list->getScrollPosition().y;
    EXPECT_LE(stopped, scrolled);
    EXPECT_FALSE(Form::routeGamepadEvent(pad));
    for (int frame = 0; frame < 5; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Form::updateAll(16);
    }
    EXPECT_EQ(list->getScrollPosition().y, stopped);
}

TEST_F(GamepadTest, ASliderFollowsTheRightStickOnlyForJoystickOne)
{
    Form* form = load("slider.form", "100, 100",
                      "    slider s\n    {\n        size = 100, 20\n        min = 0\n        max = 100\n"
                      "        value = 50\n    }\n");
    ASSERT_NE(form, nullptr);
    auto* slider = static_cast<Slider*>(form->findControl("s"));
    Gamepad* twoSticks = addPad(joystick("left", 0, 200, 200) + joystick("right", 1, 300, 200));
    ASSERT_NE(twoSticks, nullptr);

    struct Access : Slider {
        static bool joystick(Slider* s, Gamepad* pad, unsigned int index) { return (s->*(&Access::gamepadJoystickEvent))(pad, index); }
        static void step(Slider* s) { (s->*(&Access::update))(16); }
    };
    // The stick at 1.0 right: each update adds (max - min) x 0.005.
    Form::routeTouchEvent(TOUCH_PRESS, 320, 210, 4);
    EXPECT_FALSE(Access::joystick(slider, twoSticks, 0));
    Access::step(slider);
    EXPECT_EQ(slider->getValue(), 50.0f);
    EXPECT_TRUE(Access::joystick(slider, twoSticks, 1));
    Access::step(slider);
    Access::step(slider);
    EXPECT_FLOAT_EQ(slider->getValue(), 51.0f);
    // Released and read again: the slider rests.
    Form::routeTouchEvent(TOUCH_RELEASE, 320, 210, 4);
    EXPECT_TRUE(Access::joystick(slider, twoSticks, 1));
    Access::step(slider);
    EXPECT_FLOAT_EQ(slider->getValue(), 51.0f);
}
