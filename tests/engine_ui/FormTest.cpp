// Forms read from files and driven through the routing the platform calls:
// which events controls raise, where focus goes, what is consumed; and the
// sliders, text boxes, check boxes and joysticks that react to it.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "support/FatalUnwinding.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ControlFactory.h"
#include "ui/Form.h"
#include "ui/JoystickControl.h"
#include "ui/Layout.h"
#include "ui/RadioButton.h"
#include "ui/Slider.h"
#include "ui/TextBox.h"

using namespace gameplay;
using uitest::Recorder;

namespace {

const int PRESS = 0, RELEASE = 1, MOVE = 7;

// A focusable control that keeps every key event it is given.
class KeyControl : public Button {
public:
    static Control* make(Theme::Style* style, Properties* properties)
    {
        KeyControl* control = new KeyControl();
        control->initialize("Button", style, properties);
        return control;
    }
    static std::string keys;

protected:
    bool keyEvent(int evt, int key) override
    {
        keys += std::string(getId()) + ":" + std::to_string(evt) + "/" + std::to_string(key) + " ";
        return false;
    }
};
std::string KeyControl::keys;

const int kWidth = 200, kHeight = 100;

class FormTest : public testing::Test {
protected:
    FormTest() : ui(kWidth, kHeight)
    {
        ControlFactory::getInstance()->registerCustomControl("KEYS", &KeyControl::make);
        KeyControl::keys.clear();
        std::vector<uint8_t> pixels(32 * 32 * 4, 255);
        ui.folder.write("t.png", gfxtest::makePng(32, 32, PNG_COLOR_TYPE_RGBA, 8, pixels));
        ui.folder.write("t.theme", R"(
theme t
{
    texture = t.png
    imageList parts
    {
        image marker
        {
            region = 0, 0, 4, 8
        }
        image minCap
        {
            region = 4, 0, 2, 4
        }
        image maxCap
        {
            region = 6, 0, 2, 4
        }
        image track
        {
            region = 8, 0, 4, 4
        }
    }
    style Slider
    {
        stateNormal
        {
            imageList = parts
        }
    }
}
)");
    }
    ~FormTest() override
    {
        Form::setFocusControl(nullptr);
        ControlFactory::finalize();
        Theme::finalize();
    }

    Form* load(const std::string& body, const std::string& name = "f.form")
    {
        ui.folder.write(name, "form " + name + "\n{\n    theme = t.theme\n    size = 200, 100\n" + body + "}\n");
        return Form::create((ui.folder.path() / name).c_str());
    }

    uitest::UiFixture ui;
    Recorder recorder;
};

const char* const kThreeButtons = R"(
    button a
    {
        position = 10, 10
        size = 40, 20
    }
    button b
    {
        position = 60, 10
        size = 40, 20
    }
    button c
    {
        position = 110, 10
        size = 40, 20
    }
)";

struct Step {
    bool mouse;
    int event;
    int x, y;
    unsigned int contact;
};

}  // namespace

TEST_F(FormTest, PointerSequencesRaiseTheirEvents)
{
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::string events;
    } cases[] = {
        {"mouse press, move off, release", {{true, PRESS, 20, 20, 0}, {true, MOVE, 180, 80, 0}, {true, RELEASE, 180, 80, 0}},
         "a:PRESS a:RELEASE"},
        {"mouse press, move within, release", {{true, PRESS, 20, 20, 0}, {true, MOVE, 30, 25, 0}, {true, RELEASE, 30, 25, 0}},
         "a:PRESS a:RELEASE a:CLICK"},
        {"release on the far edge still clicks", {{true, PRESS, 20, 20, 0}, {true, RELEASE, 50, 30, 0}},
         "a:PRESS a:RELEASE a:CLICK"},
        {"touch press, release on another button", {{false, 0, 70, 15, 3}, {false, 2, 120, 15, 3}, {false, 1, 120, 15, 3}},
         "b:PRESS b:RELEASE"},
        {"two contacts at once", {{false, 0, 20, 20, 1}, {false, 0, 70, 20, 2}, {false, 1, 70, 20, 2}, {false, 1, 20, 20, 1}},
         "a:PRESS b:PRESS b:RELEASE b:CLICK a:RELEASE a:CLICK"},
        {"contact 10 is not tracked", {{false, 0, 20, 20, 10}, {false, 1, 20, 20, 10}}, ""},
        {"release without a press", {{true, RELEASE, 20, 20, 0}}, ""},
        {"middle button presses nothing", {{true, 3, 20, 20, 0}, {true, 4, 20, 20, 0}}, ""},
    };
    for (const auto& c : cases) {
        Form* form = load(kThreeButtons);
        ASSERT_NE(form, nullptr);
        for (const char* id : {"a", "b", "c"})
            recorder.listenTo(form->findControl(id), Control::Listener::PRESS | Control::Listener::RELEASE |
                                                         Control::Listener::CLICK);
        for (const Step& s : c.steps) {
            if (s.mouse)
                Form::routeMouseEvent(s.event, s.x, s.y, 0);
            else
                Form::routeTouchEvent(s.event, s.x, s.y, s.contact);
        }
        EXPECT_EQ(recorder.take(), c.events) << c.name;
        for (const char* id : {"a", "b", "c"})
            EXPECT_NE(form->findControl(id)->getState(), Control::ACTIVE) << c.name << " " << id;
        form->release();
    }
}

TEST_F(FormTest, WhatIsConsumedAndWhatReachesTheGame)
{
    Form* form = load(std::string("    consumeInputEvents = false\n") + kThreeButtons);
    ASSERT_NE(form, nullptr);
    // On a button: consumed. On the form's blank area: it lets the game have it.
    EXPECT_TRUE(Form::routeMouseEvent(PRESS, 20, 20, 0));
    EXPECT_TRUE(Form::routeMouseEvent(RELEASE, 20, 20, 0));
    EXPECT_FALSE(Form::routeMouseEvent(PRESS, 100, 80, 0));
    EXPECT_FALSE(Form::routeMouseEvent(RELEASE, 100, 80, 0));
    // Contact 10 is not pressed, but the control under it still gets the touch.
    EXPECT_TRUE(Form::routeTouchEvent(0, 20, 20, 10));
    EXPECT_EQ(form->findControl("a")->getState(), Control::FOCUS);
    form->release();

    Form* shield = load(kThreeButtons, "g.form");
    EXPECT_TRUE(Form::routeMouseEvent(PRESS, 100, 80, 0));
    shield->release();
}

TEST_F(FormTest, ADisabledFormIsSkippedAndForgetsItsPresses)
{
    Form* below = load(kThreeButtons, "below.form");
    Form* above = load(kThreeButtons, "above.form");
    recorder.listenTo(below->findControl("a"), Control::Listener::PRESS | Control::Listener::CLICK);
    recorder.listenTo(above->findControl("a"), Control::Listener::PRESS | Control::Listener::RELEASE |
                                                   Control::Listener::CLICK);
    Form::routeMouseEvent(PRESS, 20, 20, 0);
    EXPECT_EQ(recorder.take(), "a:PRESS");
    EXPECT_EQ(above->findControl("a")->getState(), Control::ACTIVE);

    // Disabled between press and release: the release finds nothing pressed.
    above->setEnabled(false);
    EXPECT_EQ(above->findControl("a")->getState(), Control::NORMAL);
    Form::routeMouseEvent(RELEASE, 20, 20, 0);
    EXPECT_EQ(recorder.take(), "");

    // The form below now gets the input.
    Form::routeMouseEvent(PRESS, 20, 20, 0);
    Form::routeMouseEvent(RELEASE, 20, 20, 0);
    EXPECT_EQ(recorder.take(), "a:PRESS a:CLICK");
    above->release();
    below->release();
}

TEST_F(FormTest, AListenerMayReleaseTheFormItHears)
{
    Form* form = load(kThreeButtons);
    Control* a = form->findControl("a");
    recorder.listenTo(a, Control::Listener::PRESS | Control::Listener::RELEASE | Control::Listener::CLICK);
    recorder.onEvent = [&](Control*, Control::Listener::EventType event) {
        if (event == Control::Listener::PRESS && form) {
            form->release();
            form = nullptr;
        }
    };
    // Under the address sanitizer a use of the freed form or button fails here.
    EXPECT_TRUE(Form::routeMouseEvent(PRESS, 20, 20, 0));
    EXPECT_EQ(form, nullptr);
    EXPECT_FALSE(Form::routeMouseEvent(RELEASE, 20, 20, 0));
    EXPECT_EQ(recorder.take(), "a:PRESS");

    // Listeners removed or added while an event is told.
    Form* second = load(kThreeButtons, "second.form");
    Control* b = second->findControl("b");
    Recorder other;
    other.listenTo(b, Control::Listener::CLICK);
    recorder.listenTo(b, Control::Listener::CLICK);
    recorder.onEvent = [&](Control* control, Control::Listener::EventType) { control->removeListener(&other); };
    Form::routeMouseEvent(PRESS, 70, 20, 0);
    Form::routeMouseEvent(RELEASE, 70, 20, 0);
    EXPECT_EQ(other.take(), "b:CLICK");
    EXPECT_EQ(recorder.take(), "b:CLICK");
    second->release();
}

TEST_F(FormTest, KeysFocusAndTab)
{
    Form* form = load(R"(
    keys a
    {
        position = 10, 10
        size = 40, 20
    }
    keys b
    {
        position = 60, 10
        size = 40, 20
    }
    keys c
    {
        position = 110, 10
        size = 40, 20
    }
)");
    ASSERT_NE(form, nullptr);
    // Without focus nothing is routed.
    EXPECT_FALSE(Form::routeKeyEvent(0, 'x'));
    EXPECT_EQ(KeyControl::keys, "");

    // A press focuses the control under it; keys go to it, escape never does.
    Form::routeMouseEvent(PRESS, 70, 20, 0);
    Form::routeMouseEvent(RELEASE, 70, 20, 0);
    EXPECT_STREQ(Form::getFocusControl()->getId(), "b");
    Form::routeKeyEvent(0, 'x');
    EXPECT_FALSE(Form::routeKeyEvent(0, 27));
    EXPECT_FALSE(Form::routeKeyEvent(2, 27));
    EXPECT_EQ(KeyControl::keys, "b:0/120 ");

    // Tab goes forwards, shift-tab backwards, and forwards wraps.
    EXPECT_TRUE(Form::routeKeyEvent(2, 9));
    EXPECT_STREQ(Form::getFocusControl()->getId(), "c");
    EXPECT_TRUE(Form::routeKeyEvent(2, 9));
    EXPECT_STREQ(Form::getFocusControl()->getId(), "a");
    Form::routeKeyEvent(0, 225);
    EXPECT_TRUE(Form::routeKeyEvent(2, 9));
    EXPECT_STREQ(Form::getFocusControl()->getId(), "c");
    EXPECT_TRUE(Form::routeKeyEvent(2, 9));
    EXPECT_STREQ(Form::getFocusControl()->getId(), "b");
    Form::routeKeyEvent(1, 225);
    EXPECT_TRUE(Form::routeKeyEvent(2, 9));
    EXPECT_STREQ(Form::getFocusControl()->getId(), "c");

    // A press on the blank form is the form's, which keeps a focus inside it.
    EXPECT_TRUE(Form::routeMouseEvent(PRESS, 100, 80, 0));
    EXPECT_STREQ(Form::getFocusControl()->getId(), "c");
    // Disabling the form takes the focus away.
    form->setEnabled(false);
    EXPECT_EQ(Form::getFocusControl(), nullptr);
    form->release();
}

TEST_F(FormTest, TabAmongEqualFocusIndicesReturns)
{
    Form* form = load(R"(
    button a
    {
        focusIndex = 1
        position = 10, 10
        size = 40, 20
    }
    container inner
    {
        focusIndex = 1
        position = 60, 10
        size = 100, 40
        button b
        {
            focusIndex = 1
            size = 20, 20
        }
        button c
        {
            focusIndex = 1
            position = 30, 0
            size = 20, 20
        }
    }
)");
    ASSERT_NE(form, nullptr);
    for (const char* start : {"a", "b", "c"}) {
        Form::setFocusControl(form->findControl(start));
        for (int key : {9, 9}) {
            Form::routeKeyEvent(2, key);
            ASSERT_NE(Form::getFocusControl(), nullptr) << start;
        }
        Form::routeKeyEvent(0, 225);
        Form::routeKeyEvent(2, 9);
        Form::routeKeyEvent(1, 225);
        // Geometric moves where the winner holds nothing ahead of the start.
        for (int d : {Container::UP, Container::DOWN, Container::LEFT, Container::RIGHT})
            static_cast<Container*>(form)->moveFocus(static_cast<Container::Direction>(d));
    }
    form->release();
}

TEST_F(FormTest, SliderValuesStepsAndKeys)
{
    Form* form = load(R"(
    slider s
    {
        position = 0, 0
        size = 104, 20
        min = 0
        max = 100
        step = 10
    }
    slider free
    {
        position = 0, 40
        size = 104, 20
        max = 100
    }
    slider flat
    {
        position = 0, 70
        size = 104, 20
        min = 5
        max = 5
        valueTextVisible = true
        valueTextPrecision = 2
    }
)");
    ASSERT_NE(form, nullptr);
    auto* s = static_cast<Slider*>(form->findControl("s"));
    auto* free = static_cast<Slider*>(form->findControl("free"));
    auto* flat = static_cast<Slider*>(form->findControl("flat"));
    recorder.listenTo(s, Control::Listener::VALUE_CHANGED);

    s->setValue(150);
    EXPECT_EQ(s->getValue(), 100);
    s->setValue(150);
    EXPECT_EQ(recorder.take(), "s:VALUE");

    // The marker is 4 wide: the track runs 2 to 102. 34 % of it is x 36.
    Form::routeMouseEvent(PRESS, 36, 10, 0);
    Form::routeMouseEvent(RELEASE, 36, 10, 0);
    EXPECT_EQ(s->getValue(), 30);
    Form::routeMouseEvent(PRESS, 36, 50, 0);
    EXPECT_FLOAT_EQ(free->getValue(), 34);
    // Dragged while pressed, even off the control, and clamped to the track.
    Form::routeMouseEvent(MOVE, 500, 90, 0);
    EXPECT_FLOAT_EQ(free->getValue(), 100);
    Form::routeMouseEvent(RELEASE, 500, 90, 0);

    // Arrow keys step; at the minimum left changes nothing and raises nothing.
    Form::setFocusControl(s);
    s->setValue(0);
    recorder.take();
    EXPECT_TRUE(Form::routeKeyEvent(0, 4177));
    EXPECT_EQ(s->getValue(), 0);
    EXPECT_EQ(recorder.take(), "");
    EXPECT_TRUE(Form::routeKeyEvent(0, 4179));
    EXPECT_EQ(s->getValue(), 10);
    Form::setFocusControl(free);
    free->setValue(50);
    Form::routeKeyEvent(0, 4179);
    EXPECT_FLOAT_EQ(free->getValue(), 50.5f);

    // No range: a press anywhere gives the minimum, drawing divides by nothing.
    Form::routeMouseEvent(PRESS, 90, 80, 0);
    Form::routeMouseEvent(RELEASE, 90, 80, 0);
    EXPECT_EQ(flat->getValue(), 5);
    EXPECT_EQ(flat->getValueText(), "5.00");
    EXPECT_GT(form->draw(), 0u);
    form->release();
}

TEST_F(FormTest, SliderValueText)
{
    Form* form = load(R"(
    slider s
    {
        size = 100, 20
        min = -1e30
        max = 1e30
        valueTextVisible = true
        valueTextPrecision = 2
        value = 0.5
    }
    slider hidden
    {
        size = 100, 20
        max = 10
        step = 1e-30
    }
)");
    auto* s = static_cast<Slider*>(form->findControl("s"));
    EXPECT_EQ(s->getValueText(), "0.50");
    // A huge value at the largest precision is written whole.
    s->setValueTextPrecision(1000);
    EXPECT_EQ(s->getValueTextPrecision(), 16);
    s->setValue(-1e30f);
    char expected[128];
    std::snprintf(expected, sizeof expected, "%.16f", static_cast<double>(-1e30f));
    EXPECT_EQ(s->getValueText(), expected);

    auto* hidden = static_cast<Slider*>(form->findControl("hidden"));
    hidden->setValue(3);
    EXPECT_EQ(hidden->getValueText(), "");
    // A step so small that value / step overflows an int still lands in range.
    Form::setFocusControl(hidden);
    Form::routeMouseEvent(PRESS, 50, 10, 0);
    EXPECT_GE(hidden->getValue(), 0.0f);
    EXPECT_LE(hidden->getValue(), 10.0f);
    form->release();
}

TEST_F(FormTest, JoystickReturnsToRestOnRelease)
{
    Form* form = load(R"(
    joystick j
    {
        position = 0, 0
        size = 40, 40
        radius = 10
    }
)");
    auto* j = static_cast<JoystickControl*>(form->findControl("j"));
    ASSERT_NE(j, nullptr);
    recorder.listenTo(j, Control::Listener::VALUE_CHANGED);
    // The stick's area is 20 x 20: a press 20 right of its centre is past the radius.
    Form::routeTouchEvent(0, 30, 10, 0);
    EXPECT_FLOAT_EQ(j->getValue().x, 1.0f);
    EXPECT_FLOAT_EQ(j->getValue().y, 0.0f);
    Form::routeTouchEvent(2, 15, 5, 0);
    EXPECT_FLOAT_EQ(j->getValue().x, 0.5f);
    EXPECT_FLOAT_EQ(j->getValue().y, 0.5f);
    Form::routeTouchEvent(1, 15, 5, 0);
    EXPECT_EQ(j->getValue().x, 0.0f);
    EXPECT_EQ(j->getValue().y, 0.0f);
    EXPECT_EQ(recorder.take(), "j:VALUE j:VALUE j:VALUE");
    form->release();
}

TEST_F(FormTest, CheckBoxesRadioButtonsAndTextBoxes)
{
    Form* form = load(R"(
    checkBox box
    {
        position = 0, 0
        size = 20, 20
    }
    radioButton r1
    {
        position = 30, 0
        size = 20, 20
        group = g
        selected = true
    }
    radioButton r2
    {
        position = 60, 0
        size = 20, 20
        group = g
        selected = true
    }
    textBox t
    {
        position = 0, 40
        size = 100, 20
        text = one two
    }
)");
    ASSERT_NE(form, nullptr);
    auto* box = static_cast<CheckBox*>(form->findControl("box"));
    auto* r1 = static_cast<RadioButton*>(form->findControl("r1"));
    auto* r2 = static_cast<RadioButton*>(form->findControl("r2"));
    // The later of two selected buttons of a group stays selected.
    EXPECT_FALSE(r1->isSelected());
    EXPECT_TRUE(r2->isSelected());

    recorder.listenTo(box, Control::Listener::VALUE_CHANGED);
    recorder.listenTo(r1, Control::Listener::VALUE_CHANGED);
    recorder.listenTo(r2, Control::Listener::VALUE_CHANGED);
    Form::routeMouseEvent(PRESS, 10, 10, 0);
    Form::routeMouseEvent(RELEASE, 10, 10, 0);
    EXPECT_TRUE(box->isChecked());
    Form::routeMouseEvent(PRESS, 40, 10, 0);
    Form::routeMouseEvent(RELEASE, 40, 10, 0);
    EXPECT_EQ(recorder.take(), "box:VALUE r2:VALUE r1:VALUE");
    EXPECT_TRUE(r1->isSelected());
    EXPECT_FALSE(r2->isSelected());
    // Its own click does not deselect it.
    Form::routeMouseEvent(PRESS, 40, 10, 0);
    Form::routeMouseEvent(RELEASE, 40, 10, 0);
    EXPECT_TRUE(r1->isSelected());
    EXPECT_EQ(recorder.take(), "");

    // Text box: keys edit and still reach the game; the caret stays in the text.
    auto* t = static_cast<TextBox*>(form->findControl("t"));
    Form::setFocusControl(t);
    Form::routeKeyEvent(0, 4183);  // end
    EXPECT_EQ(t->getCaretLocation(), 7);
    EXPECT_FALSE(Form::routeKeyEvent(0, 227));
    EXPECT_FALSE(Form::routeKeyEvent(0, 8));
    Form::routeKeyEvent(1, 227);
    EXPECT_STREQ(t->getText(), "one ");
    EXPECT_EQ(t->getCaretLocation(), 4);
    t->setText("");
    Form::routeKeyEvent(0, 4179);
    Form::routeKeyEvent(0, 4351);
    EXPECT_EQ(t->getCaretLocation(), 0);
    EXPECT_EQ(TextBox::getInputMode("PASSWORD"), TextBox::PASSWORD);
    t->setText("abc");
    t->setInputMode(TextBox::PASSWORD);
    EXPECT_EQ(t->getDisplayedText(), "***");
    form->release();
}

TEST_F(FormTest, BadFilesAndKeywords)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(Form::create("nothing.form"), nullptr);
    ui.folder.write("theme.form", "theme t\n{\n}\n");
    EXPECT_EQ(Form::create((ui.folder.path() / "theme.form").c_str()), nullptr);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("gameplay::Form::create -- Failed to load properties file for Form."), std::string::npos);
    EXPECT_NE(logged.find("gameplay::Form::create -- Invalid properties file for form: "), std::string::npos);

    // A form whose theme cannot be read falls back to the default theme.
    ui.folder.write("notheme.form", "form f\n{\n    theme = missing.theme\n    button b\n    {\n    }\n}\n");
    Form* fallback = Form::create((ui.folder.path() / "notheme.form").c_str());
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->getStyle()->getTheme(), Theme::getDefault());
    fallback->release();

    EXPECT_EXIT(load("    alignment = ALIGN_MIDDLE\n"), testing::ExitedWithCode(255),
                gfxtest::engineMessage("gameplay::Control::getAlignment",
                                       "Failed to get corresponding control alignment for unsupported value 'ALIGN_MIDDLE'."));
    EXPECT_EXIT(load("    scroll = SCROLL_UP\n"), testing::ExitedWithCode(255),
                gfxtest::engineMessage("gameplay::Container::getScroll",
                                       "Failed to get corresponding scroll state for unsupported value 'SCROLL_UP'."));
    Form* form = load(kThreeButtons);
    EXPECT_EXIT(form->findControl("a")->addListener(&recorder, Control::Listener::TEXT_CHANGED),
                testing::ExitedWithCode(255),
                gfxtest::engineMessage("gameplay::Label::addListener", "TEXT_CHANGED event is not applicable to this control."));
    EXPECT_FALSE(ControlFactory::getInstance()->registerCustomControl("label", &KeyControl::make));
    form->release();
}

// A fatal error ends the program. A caller that turns it into an exception
// (the fuzz targets do) gets back the form, the controls made so far, the
// description and the form's theme on the way out.
TEST_F(FormTest, AFormEndingInAFatalErrorHoldsNothingOnceUnwound)
{
    const unwinding::ThrowOnFatal throwing;
    std::string body;
    for (int i = 0; i < 100; ++i)
        body += "    button b" + std::to_string(i) + "\n    {\n        text = a label of some length\n    }\n";
    ui.folder.write("bad.form", "form f\n{\n    theme = t.theme\n" + body +
                                    "    button last\n    {\n        alignment = ALIGN_MIDDLE\n    }\n}\n");
    const std::string path = (ui.folder.path() / "bad.form").string();
    testing::internal::CaptureStderr();
    int fatal = 0;
    const long long grown = unwinding::heapGrowth(32, [&] { Form::create(path.c_str()); }, glFinish, &fatal);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fatal, 32);
    // Slack for the allocator's own keeping; a leak grows it 32 times.
    EXPECT_LT(grown, 1024);
}

// Every flow container shares one flow layout. A form whose flow spacing
// is no number ends in a fatal error after the container took its
// reference; the reference must come back with the container, or the
// shared layout is held for good.
TEST_F(FormTest, AFlowSpacingThatIsNoNumberGivesTheSharedLayoutBack)
{
    const unwinding::ThrowOnFatal throwing;
    FlowLayout* shared = FlowLayout::create();
    const unsigned int held = shared->getRefCount();
    testing::internal::CaptureStderr();
    for (const char* spacing : {"horizontalSpacing = wide", "verticalSpacing = tall"})
        EXPECT_THROW(load(std::string("    layout\n    {\n        type = LAYOUT_FLOW\n        ") + spacing +
                          "\n    }\n"),
                     unwinding::FatalThrown)
            << spacing;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(shared->getRefCount(), held);
    shared->release();
}

TEST_F(FormTest, AutoSizeWithoutAFontIsStable)
{
    Form* form = load(R"(
    checkBox box
    {
        position = 0, 0
    }
    radioButton radio
    {
        position = 0, 30
    }
    slider s
    {
        position = 0, 60
        width = 100
        max = 1
    }
    container empty
    {
        position = 120, 0
        size = 50, 50
        scroll = SCROLL_BOTH
    }
)");
    ASSERT_NE(form, nullptr);
    std::vector<Rectangle> first;
    for (const char* id : {"box", "radio", "s"})
        first.push_back(form->findControl(id)->getBounds());
    // Each frame lays them out afresh.
    for (int frame = 0; frame < 5; ++frame) {
        for (const char* id : {"box", "radio", "s"})
            form->findControl(id)->setDirty(1);
        form->update(0.016f);
    }
    int i = 0;
    for (const char* id : {"box", "radio", "s"})
        EXPECT_EQ(form->findControl(id)->getBounds(), first[static_cast<size_t>(i++)]) << id;
    // The slider's height is its track's (the tallest part, the marker).
    EXPECT_EQ(form->findControl("s")->getHeight(), 8.0f);
    // Scrolling with nothing to scroll: still at the origin, and a number.
    auto* empty = static_cast<Container*>(form->findControl("empty"));
    EXPECT_EQ(empty->getScrollPosition().x, 0.0f);
    EXPECT_EQ(empty->getScrollPosition().y, 0.0f);
    Form::routeMouseEvent(8, 140, 20, 3);
    form->update(0.016f);
    EXPECT_EQ(empty->getScrollPosition().y, 0.0f);
    form->draw();
    form->release();
}
