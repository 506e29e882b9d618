// Controls in a form with a real font and a two-coloured theme: how
// containers scroll under a clock the test steps (wheel, drag, fling,
// friction, the content's ends), where layouts and alignment put children,
// how labels size and place their text, check boxes and text boxes under
// keys, style setters on a control that owns its style, which controls a
// press may reach or focus, and controls a file places or sizes far beyond
// any screen.
#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/Platform.h"
#include "ui/CheckBox.h"
#include "ui/ControlFactory.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/TextBox.h"

using namespace gameplay;
using uitest::Recorder;

namespace {

const int kWidth = 200, kHeight = 100;
const int PRESS = 0, RELEASE = 1, MOVE = 7, WHEEL = 8;
const int KEY_PRESS = 0, KEY_RELEASE = 1, KEY_CHAR = 2;
const int KEY_RETURN = 13, KEY_HOME = 4176, KEY_RIGHT = 4179, KEY_DELETE = 4351, KEY_SHIFT = 225,
          KEY_CTRL = 227;

// The time the engine reads, in milliseconds, stepped by the tests.
double clockNow = 1000;
double readClock() { return clockNow; }

// Red on the left half of the atlas, green on the right: a skin or image
// cut from either side shows which one was drawn.
std::vector<uint8_t> twoColourAtlas()
{
    std::vector<uint8_t> pixels(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * 32 + x) * 4];
            p[0] = x < 16 ? 255 : 0;
            p[1] = x < 16 ? 0 : 255;
            p[2] = 0;
            p[3] = 255;
        }
    return pixels;
}

const char* const kTheme = R"(
theme c
{
    texture = c.png
    imageList redParts
    {
        image checked
        {
            region = 2, 2, 12, 12
        }
        image unchecked
        {
            region = 2, 2, 12, 12
        }
    }
    imageList greenParts
    {
        image checked
        {
            region = 18, 2, 12, 12
        }
        image unchecked
        {
            region = 18, 2, 12, 12
        }
    }
    imageList marks
    {
        image checked
        {
            region = 18, 2, 12, 12
        }
        image selected
        {
            region = 18, 2, 12, 12
        }
        image unchecked
        {
            region = 2, 2, 12, 12
        }
        image unselected
        {
            region = 2, 2, 12, 12
        }
    }
    skin red
    {
        border
        {
            top = 2
            bottom = 3
            left = 4
            right = 5
        }
        region = 0, 0, 16, 16
    }
    skin green
    {
        border
        {
            top = 2
            bottom = 3
            left = 4
            right = 5
        }
        region = 16, 0, 16, 16
    }
    imageList bars
    {
        image scrollBarTopCap
        {
            region = 18, 18, 4, 4
        }
        image verticalScrollBar
        {
            region = 18, 22, 4, 4
        }
        image scrollBarBottomCap
        {
            region = 18, 26, 4, 4
        }
    }
    style Scrolled
    {
        stateNormal
        {
            imageList = bars
        }
    }
    style Framed
    {
        stateNormal
        {
            skin = red
            imageList = redParts
            font = f.gpb
            textColor = #ffffffff
        }
    }
    style Green
    {
        stateNormal
        {
            skin = green
            imageList = greenParts
            font = g.gpb
            textColor = #ffffffff
        }
    }
    style Label
    {
        stateNormal
        {
            font = f.gpb
            textColor = #ffffffff
        }
    }
    style TextBox
    {
        stateNormal
        {
            font = f.gpb
            textColor = #ffffffff
        }
    }
}
)";

// Ten buttons of 40 pixels stacked in a list that shows 100: it scrolls
// from 0 to -300.
std::string list()
{
    std::string items;
    for (int i = 0; i < 10; ++i)
        items += "        button item" + std::to_string(i) + "\n        {\n            size = 100, 40\n        }\n";
    return "    container list\n    {\n        position = 0, 0\n        size = 100, 100\n"
           "        scroll = SCROLL_VERTICAL\n        layout = LAYOUT_VERTICAL\n" +
           items + "    }\n";
}

class ControlsTest : public testing::Test {
protected:
    ControlsTest() : ui(kWidth, kHeight)
    {
        clockNow = 1000;
        Platform::setClockSource(readClock);
        ui.folder.write("c.png", gfxtest::makePng(32, 32, PNG_COLOR_TYPE_RGBA, 8, twoColourAtlas()));
        ui.folder.write("f.gpb", uitest::fontBundle(fontbundle::Options{}));
        fontbundle::Options larger;
        larger.sizes = {24};
        ui.folder.write("g.gpb", uitest::fontBundle(larger));
        ui.folder.write("h.gpb", uitest::fontBundle(fontbundle::Options{}));
        ui.folder.write("c.theme", kTheme);
    }
    ~ControlsTest() override
    {
        Form::setFocusControl(nullptr);
        ControlFactory::finalize();
        Theme::finalize();
        Platform::setClockSource(nullptr);
    }

    Form* load(const std::string& body)
    {
        ui.folder.write("c.form", "form c\n{\n    theme = c.theme\n    size = 200, 100\n" + body + "}\n");
        return Form::create((ui.folder.path() / "c.form").c_str());
    }

    // One frame's update. A second pass at the same time lays the children
    // out in the rectangles the first left their container in (a container
    // takes its new offset and clip after its children's layout in a pass).
    static void frame(Form* form)
    {
        form->update(0);
        form->update(0);
    }

    // The list at 1000 ms, laid out.
    Form* loadList()
    {
        clockNow = 1000;
        Form* form = load(list());
        if (form)
            frame(form);
        return form;
    }

    // Lays the form out, draws it over black and gives the pixels back.
    std::vector<unsigned char> drawn(Form* form)
    {
        form->update(0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        form->draw();
        return ui.gl.readPixels();
    }

    static const unsigned char* pixel(const std::vector<unsigned char>& pixels, int x, int y)
    {
        return GlContext::pixelAt(pixels, kWidth, kHeight, x, y);
    }

    // The first and last columns with a lit pixel in rows [top, bottom).
    static std::pair<int, int> litColumns(const std::vector<unsigned char>& pixels, int top, int bottom)
    {
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x)
            for (int y = top; y < bottom; ++y)
                if (pixel(pixels, x, y)[0] > 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return {first, last};
    }

    uitest::UiFixture ui;
    Recorder recorder;
};

struct Key {
    int event, key;
};

// Key events go on to the game whatever the focused control did with them.
void routeKeys(const std::vector<Key>& keys)
{
    for (const Key& k : keys)
        EXPECT_FALSE(Form::routeKeyEvent(k.event, k.key)) << k.event << "/" << k.key;
}

// One step of a scrolling case: input at a time, or a frame that lays the
// form out and then shows where the list's content stands.
struct ScrollStep {
    enum Kind { Wheel, Press, Move, Release, Frame } kind;
    double time;
    int y = 0;          // the pointer's y (x is 50), or the wheel's turn
    float scrollY = 0;  // after a frame
};

}  // namespace

TEST_F(ControlsTest, AListScrollsByWheelDragAndFlingWithFrictionBetweenItsEnds)
{
    using S = ScrollStep;
    const struct {
        const char* name;
        std::vector<ScrollStep> steps;
        std::string events;
    } cases[] = {
        // Down a notch: 400 px/s for 100 ms, friction halves the speed each
        // 100 ms, and under 100 px/s it stops.
        {"wheel down", {{S::Wheel, 1000, -1}, {S::Frame, 1100, 0, -40}, {S::Frame, 1200, 0, -60},
                        {S::Frame, 1300, 0, -70}, {S::Frame, 1400, 0, -70}}, ""},
        {"wheel up at the top stays at the top", {{S::Wheel, 1000, 1}, {S::Frame, 1100, 0, 0}}, ""},
        {"wheel past the end stops at the end", {{S::Wheel, 1000, -10}, {S::Frame, 1100, 0, -300},
                                                 {S::Frame, 1200, 0, -300}}, ""},
        // A frame of 300 ms takes all the speed away; it never turns it round.
        {"a long frame stops the content", {{S::Wheel, 1000, -1}, {S::Frame, 1300, 0, -120},
                                            {S::Frame, 1400, 0, -120}}, ""},
        // Dragged 30 px up in 20 ms and let go 10 ms later: a fling at
        // 1500 px/s, slowed by friction until the end of the content.
        {"fling",
         {{S::Press, 1000, 75}, {S::Move, 1010, 60}, {S::Move, 1020, 45}, {S::Release, 1030, 45},
          {S::Frame, 1030, 0, -75}, {S::Frame, 1130, 0, -202.5f}, {S::Frame, 1230, 0, -266.25f},
          {S::Frame, 1330, 0, -298.125f}, {S::Frame, 1430, 0, -300}},
         "item1:PRESS item1:RELEASE"},
        {"let go after a pause: no fling",
         {{S::Press, 1000, 75}, {S::Move, 1010, 45}, {S::Release, 1200, 45}, {S::Frame, 1200, 0, -30},
          {S::Frame, 1300, 0, -30}},
         "item1:PRESS item1:RELEASE"},
        // The list sat still for 1.5 s before the press: a 10 px drag moves
        // it 10 px.
        {"a drag after a still list",
         {{S::Press, 2500, 75}, {S::Move, 2500, 65}, {S::Frame, 2500, 0, -10}}, "item1:PRESS"},
        {"a tap clicks", {{S::Press, 1000, 75}, {S::Release, 1050, 75}, {S::Frame, 1050, 0, 0}},
         "item1:PRESS item1:RELEASE item1:CLICK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form* form = loadList();
        ASSERT_NE(form, nullptr);
        auto* scroller = static_cast<Container*>(form->findControl("list"));
        recorder.listenTo(form->findControl("item1"),
                          Control::Listener::PRESS | Control::Listener::RELEASE | Control::Listener::CLICK);
        for (const ScrollStep& s : c.steps) {
            clockNow = s.time;
            switch (s.kind) {
            case S::Wheel:
                Form::routeMouseEvent(WHEEL, 50, 50, s.y);
                break;
            case S::Press:
                Form::routeMouseEvent(PRESS, 50, s.y, 0);
                break;
            case S::Move:
                Form::routeMouseEvent(MOVE, 50, s.y, 0);
                break;
            case S::Release:
                Form::routeMouseEvent(RELEASE, 50, s.y, 0);
                break;
            case S::Frame:
                frame(form);
                EXPECT_NEAR(scroller->getScrollPosition().y, s.scrollY, 0.01) << "at " << s.time;
                // The items follow the content.
                EXPECT_NEAR(form->findControl("item0")->getAbsoluteBounds().y, s.scrollY, 0.01) << "at " << s.time;
                break;
            }
        }
        EXPECT_EQ(recorder.take(), c.events);
        form->release();
    }
}

TEST_F(ControlsTest, APressReachesNoControlScrolledOutOfSight)
{
    const struct {
        const char* name;
        int wheel;  // turned before the press
        std::string pressed;
    } cases[] = {
        // The last items lie below the view; the window's corner is the first's.
        {"at the top", 0, "item0:PRESS"},
        {"at the end", -10, "item7:PRESS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form* form = loadList();
        ASSERT_NE(form, nullptr);
        if (c.wheel) {
            Form::routeMouseEvent(WHEEL, 50, 50, c.wheel);
            clockNow = 1100;
            frame(form);
        }
        for (int i = 0; i < 10; ++i)
            recorder.listenTo(form->findControl(("item" + std::to_string(i)).c_str()), Control::Listener::PRESS);
        Form::routeMouseEvent(PRESS, 0, 0, 0);
        Form::routeMouseEvent(RELEASE, 0, 0, 0);
        EXPECT_EQ(recorder.take(), c.pressed);
        form->release();
    }
}

TEST_F(ControlsTest, APressOnBlankSpaceFocusesOnlyAChildThatIsShownAndEnabled)
{
    const struct {
        const char* name;
        const char* formKeys;
        const char* firstKeys;
    } cases[] = {
        {"disabled first child", "", "enabled = false"},
        {"hidden first child", "", "visible = false"},
        {"disabled active control", "activeControl = first", "enabled = false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form* form = load(std::string("    ") + c.formKeys + R"(
    button first
    {
        position = 10, 10
        size = 40, 20
        )" + c.firstKeys + R"(
    }
    button second
    {
        position = 60, 10
        size = 40, 20
    }
)");
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(Form::routeMouseEvent(PRESS, 150, 80, 0));
        Form::routeMouseEvent(RELEASE, 150, 80, 0);
        ASSERT_NE(Form::getFocusControl(), nullptr);
        EXPECT_STREQ(Form::getFocusControl()->getId(), "second");
        Form::setFocusControl(nullptr);
        form->release();
    }
}

TEST_F(ControlsTest, LayoutsSpaceTheirChildrenAndAlignmentKeepsItsMargins)
{
    Form* form = load(R"(
    container column
    {
        position = 0, 0
        size = 60, 100
        layout
        {
            type = LAYOUT_VERTICAL
            spacing = 5
        }
        label a
        {
            size = 20, 10
            MARGIN
            {
                top = 1
                bottom = 2
                left = 3
            }
        }
        label b
        {
            size = 20, 20
            MARGIN
            {
                top = 1
                bottom = 2
                left = 3
            }
        }
        label c
        {
            size = 20, 30
        }
    }
    container rows
    {
        position = 60, 0
        size = 100, 60
        layout
        {
            type = LAYOUT_FLOW
            horizontalSpacing = 5
            verticalSpacing = 10
        }
        label r1
        {
            size = 30, 10
        }
        label r2
        {
            size = 30, 10
        }
        label r3
        {
            size = 30, 10
        }
        label r4
        {
            size = 30, 10
        }
    }
    container box
    {
        position = 160, 0
        size = 40, 50
        padding = 2
        label corner
        {
            alignment = ALIGN_BOTTOM_RIGHT
            size = 20, 10
            MARGIN
            {
                bottom = 4
                right = 6
            }
        }
        label middle
        {
            alignment = ALIGN_VCENTER_HCENTER
            size = 10, 10
            margin = 3
        }
    }
)");
    ASSERT_NE(form, nullptr);
    form->update(0);
    const struct {
        const char* id;
        float x, y;
    } expected[] = {
        // Each child at its left and top margin below the one before, its
        // bottom margin and the spacing between them.
        {"a", 3, 1},
        {"b", 3, 1 + 10 + 2 + 5 + 1},
        {"c", 0, 19 + 20 + 2 + 5},
        // Rows 5 apart; the third reaches the edge and starts a row 10 lower.
        {"r1", 0, 0},
        {"r2", 35, 0},
        {"r3", 0, 20},
        {"r4", 35, 20},
        // Inside the padding: the bottom and right margins hold off the
        // edges; centring ignores the margins.
        {"corner", 36 - 20 - 6, 46 - 10 - 4},
        {"middle", 18 - 5, 23 - 5},
    };
    for (const auto& e : expected) {
        const Control* control = form->findControl(e.id);
        ASSERT_NE(control, nullptr) << e.id;
        EXPECT_EQ(control->getX(), e.x) << e.id;
        EXPECT_EQ(control->getY(), e.y) << e.id;
    }
    form->release();
}

TEST_F(ControlsTest, ALabelSizesItselfAroundItsTextBorderAndPadding)
{
    Form* form = load(R"(
    label framed
    {
        style = Framed
        text = Hello
        padding = 1
    }
    label bare
    {
        position = 0, 40
        text = Hello
    }
)");
    ASSERT_NE(form, nullptr);
    form->update(0);
    const struct {
        const char* id;
        float extraWidth, extraHeight;  // border and padding on both sides
    } cases[] = {
        {"framed", 4 + 5 + 1 + 1, 2 + 3 + 1 + 1},
        {"bare", 0, 0},
    };
    for (const auto& c : cases) {
        const Control* label = form->findControl(c.id);
        gameplay::Font* font = label->getFont();
        ASSERT_NE(font, nullptr) << c.id;
        unsigned int w = 0, h = 0;
        font->measureText("Hello", 0, &w, &h);
        ASSERT_GT(w, 0u);
        EXPECT_EQ(label->getWidth(), static_cast<float>(w) + c.extraWidth) << c.id;
        EXPECT_EQ(label->getHeight(), static_cast<float>(h) + c.extraHeight) << c.id;
    }
    form->release();
}

TEST_F(ControlsTest, ALabelDrawsItsTextWhereItsAlignmentSays)
{
    const struct {
        const char* alignment;
        int firstAtLeast, lastAtMost;   // columns of the lit text
        int firstRow, lastRow;          // rows that hold it
    } cases[] = {
        {"ALIGN_TOP_LEFT", 0, 30, 0, 20},
        {"ALIGN_TOP_RIGHT", 170, 199, 0, 20},
        {"ALIGN_VCENTER_HCENTER", 85, 115, 30, 70},
        {"ALIGN_BOTTOM_HCENTER", 85, 115, 80, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        Form* form = load(std::string(R"(
    label text
    {
        size = 200, 100
        text = W
        textAlignment = )") + c.alignment + "\n    }\n");
        ASSERT_NE(form, nullptr);
        const std::vector<unsigned char> pixels = drawn(form);
        const auto [first, last] = litColumns(pixels, 0, kHeight);
        ASSERT_GE(first, 0) << "nothing drawn";
        EXPECT_GE(first, c.firstAtLeast);
        EXPECT_LE(last, c.lastAtMost);
        // Nothing lit outside the rows the alignment gives.
        EXPECT_EQ(litColumns(pixels, 0, c.firstRow).first, -1);
        EXPECT_EQ(litColumns(pixels, c.lastRow, kHeight).first, -1);
        EXPECT_NE(litColumns(pixels, c.firstRow, c.lastRow).first, -1);
        form->release();
    }
}

TEST_F(ControlsTest, ReturnReleasedWhileACheckBoxIsPressedTogglesIt)
{
    const struct {
        const char* name;
        std::vector<Key> whilePressed;  // keys while the mouse holds the box
        std::vector<Key> afterwards;    // keys once the mouse let go off the box
        bool checked;
        std::string events;
    } cases[] = {
        {"return released", {{KEY_PRESS, KEY_RETURN}, {KEY_RELEASE, KEY_RETURN}}, {}, true, "box:VALUE"},
        {"return pressed only", {{KEY_PRESS, KEY_RETURN}}, {}, false, ""},
        {"another key", {{KEY_RELEASE, ' '}}, {}, false, ""},
        {"return once the box is let go", {}, {{KEY_PRESS, KEY_RETURN}, {KEY_RELEASE, KEY_RETURN}}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form* form = load(R"(
    checkBox box
    {
        position = 10, 10
        size = 20, 20
    }
)");
        ASSERT_NE(form, nullptr);
        auto* box = static_cast<CheckBox*>(form->findControl("box"));
        recorder.listenTo(box, Control::Listener::VALUE_CHANGED);
        Form::routeMouseEvent(PRESS, 15, 15, 0);
        routeKeys(c.whilePressed);
        // Let go away from the box: no click of its own.
        Form::routeMouseEvent(MOVE, 150, 80, 0);
        Form::routeMouseEvent(RELEASE, 150, 80, 0);
        routeKeys(c.afterwards);
        EXPECT_EQ(box->isChecked(), c.checked);
        EXPECT_EQ(recorder.take(), c.events);
        form->release();
    }
}

TEST_F(ControlsTest, TextBoxKeysDeleteAndTypeWithItsFont)
{
    const struct {
        const char* name;
        int caret;
        std::vector<Key> keys;
        const char* text;
        int caretAfter;
        std::string events;
    } cases[] = {
        {"delete", 4, {{KEY_PRESS, KEY_DELETE}}, "one wo three", 4, "t:TEXT"},
        {"control delete takes the word and its space", 4,
         {{KEY_PRESS, KEY_CTRL}, {KEY_PRESS, KEY_DELETE}, {KEY_RELEASE, KEY_CTRL}}, "one three", 4, "t:TEXT"},
        {"control delete in a word", 5,
         {{KEY_PRESS, KEY_CTRL}, {KEY_PRESS, KEY_DELETE}, {KEY_RELEASE, KEY_CTRL}}, "one tthree", 5, "t:TEXT"},
        {"delete at the end", 13, {{KEY_PRESS, KEY_DELETE}}, "one two three", 13, ""},
        {"control released: one character again", 4,
         {{KEY_PRESS, KEY_CTRL}, {KEY_RELEASE, KEY_CTRL}, {KEY_PRESS, KEY_DELETE}}, "one wo three", 4, "t:TEXT"},
        {"typed at the caret", 3, {{KEY_CHAR, '!'}}, "one! two three", 4, "t:TEXT"},
        {"shift makes a capital", 0,
         {{KEY_PRESS, KEY_SHIFT}, {KEY_CHAR, 'x'}, {KEY_RELEASE, KEY_SHIFT}, {KEY_CHAR, 'y'}}, "Xyone two three", 2,
         "t:TEXT t:TEXT"},
        {"a character the font lacks", 0, {{KEY_CHAR, 0xE9}}, "one two three", 0, ""},
        {"home, right and delete", 9, {{KEY_PRESS, KEY_HOME}, {KEY_PRESS, KEY_RIGHT}, {KEY_PRESS, KEY_DELETE}},
         "oe two three", 1, "t:TEXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form* form = load(R"(
    textBox t
    {
        size = 190, 30
        text = one two three
    }
)");
        ASSERT_NE(form, nullptr);
        auto* t = static_cast<TextBox*>(form->findControl("t"));
        ASSERT_NE(t->getFont(), nullptr);
        recorder.listenTo(t, Control::Listener::TEXT_CHANGED);
        Form::setFocusControl(t);
        t->setCaretLocation(c.caret);
        routeKeys(c.keys);
        EXPECT_STREQ(t->getText(), c.text);
        EXPECT_EQ(t->getCaretLocation(), c.caretAfter);
        EXPECT_EQ(recorder.take(), c.events);
        // What was typed is drawn.
        EXPECT_NE(litColumns(drawn(form), 0, 30).first, -1);
        Form::setFocusControl(nullptr);
        form->release();
    }
}

TEST_F(ControlsTest, AMarkWithImagesOfItsOwnShowsTheStateItWasReadWith)
{
    // Green for checked or selected, red for neither.
    const struct {
        const char* control;
        const char* key;
        bool green;
    } cases[] = {
        {"checkBox", "checked = true", true},
        {"checkBox", "checked = false", false},
        {"radioButton", "selected = true", true},
        {"radioButton", "selected = false", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.key);
        Form* form = load(std::string("    ") + c.control + R"( mark
    {
        position = 10, 10
        size = 40, 20
        imageList = marks
        )" + c.key + "\n    }\n");
        ASSERT_NE(form, nullptr);
        const std::vector<unsigned char> pixels = drawn(form);
        // The image fills the height at the start of the control.
        EXPECT_EQ(pixel(pixels, 20, 20)[1] > 200, c.green);
        EXPECT_EQ(pixel(pixels, 20, 20)[0] > 200, !c.green);
        form->release();
    }
}

TEST_F(ControlsTest, StyleSettersOnAControlWithItsOwnStyleTakeEffectAtOnce)
{
    // Each control owns a copy of its style (its padding or font set it up),
    // has drawn once, and is then given the green style's objects.
    const char* const body = R"(
    label framed
    {
        position = 10, 10
        size = 60, 30
        style = Framed
        padding = 1
    }
    label lettered
    {
        position = 10, 50
        text = Hi
        font = h.gpb
    }
    checkBox box
    {
        position = 100, 10
        size = 40, 20
        style = Framed
        padding = 1
    }
)";
    const struct {
        const char* name;
        std::function<void(Form*, Theme::Style::Overlay*)> set;
        std::function<void(Form*, const std::vector<unsigned char>&)> check;
    } cases[] = {
        {"skin",
         [](Form* form, Theme::Style::Overlay* green) { form->findControl("framed")->setSkin(green->getSkin()); },
         [](Form*, const std::vector<unsigned char>& pixels) {
             // Inside the top-left border corner of the label.
             EXPECT_GT(pixel(pixels, 12, 11)[1], 200);
             EXPECT_LT(pixel(pixels, 12, 11)[0], 50);
         }},
        {"font",
         [](Form* form, Theme::Style::Overlay* green) { form->findControl("lettered")->setFont(green->getFont()); },
         [](Form* form, const std::vector<unsigned char>&) {
             Control* label = form->findControl("lettered");
             gameplay::Font* font = label->getFont();
             unsigned int w = 0, h = 0;
             font->measureText("Hi", 0, &w, &h);
             EXPECT_EQ(font->getSize(), 24u);
             EXPECT_EQ(label->getWidth(), static_cast<float>(w));
             EXPECT_EQ(label->getHeight(), static_cast<float>(h));
         }},
        {"image list",
         [](Form* form, Theme::Style::Overlay* green) {
             form->findControl("box")->setImageList(green->getImageList());
         },
         [](Form*, const std::vector<unsigned char>& pixels) {
             // The check box's image sits at the start of its content area.
             EXPECT_GT(pixel(pixels, 110, 20)[1], 200);
             EXPECT_LT(pixel(pixels, 110, 20)[0], 50);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form* form = load(body);
        ASSERT_NE(form, nullptr);
        Theme::Style* green = form->getStyle()->getTheme()->getStyle("Green");
        ASSERT_NE(green, nullptr);
        drawn(form);
        c.set(form, green->getOverlay(Theme::Style::OVERLAY_NORMAL));
        // Under the address sanitizer a cached pointer into the replaced
        // objects fails here.
        c.check(form, drawn(form));
        form->release();
    }
}

// A number of a hundred digits: beyond float range, it reads as infinite.
const std::string kBeyondFloat(100, '4');

TEST_F(ControlsTest, TextOfAControlBeyondTheIntRangeIsLaidOutAndDrawnOnlyWhereItLies)
{
    const struct {
        const char* name;
        std::string body;
        int firstAtLeast, lastAtMost;  // columns of the lit text; -1: nothing lit
    } cases[] = {
        // A file's button with no text, placed far below: a layout alone
        // once stopped on it.
        {"far below, no text",
         "    button b\n    {\n        position = 39, " + kBeyondFloat + "\n        size = 20, 20\n    }\n", -1, -1},
        {"far below", "    label l\n    {\n        position = 39, " + kBeyondFloat +
                          "\n        size = 20, 20\n        text = W\n    }\n", -1, -1},
        // A position that is no number counts as 0 where it becomes whole
        // pixels, as in every other conversion of ours.
        {"no number for a position", "    label l\n    {\n        position = nan, nan\n        size = 20, 20\n"
                                     "        text = W\n    }\n", 0, 20},
        // The text starts where it does in any label; only its area is vast.
        {"wider than the int range", "    label l\n    {\n        position = 10, 10\n        size = 3e9, 20\n"
                                     "        text = W\n    }\n", 10, 30},
        {"wider than float range, text at the right",
         "    label l\n    {\n        position = 10, 10\n        size = " + kBeyondFloat +
             ", 20\n        text = W\n        textAlignment = ALIGN_TOP_RIGHT\n    }\n", -1, -1},
        {"taller than float range, text at the bottom",
         "    label l\n    {\n        position = 10, 10\n        size = 20, " + kBeyondFloat +
             "\n        text = W\n        textAlignment = ALIGN_BOTTOM_LEFT\n    }\n", -1, -1},
        // A check box's text moves right past its image by its height.
        {"check box taller than float range",
         "    checkBox c\n    {\n        position = 10, 10\n        size = 20, " + kBeyondFloat +
             "\n        style = Label\n        text = W\n    }\n", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form* form = load(c.body);
        ASSERT_NE(form, nullptr);
        const auto [first, last] = litColumns(drawn(form), 0, kHeight);
        if (c.firstAtLeast < 0) {
            EXPECT_EQ(first, -1);
        } else {
            EXPECT_GE(first, c.firstAtLeast);
            EXPECT_LE(last, c.lastAtMost);
        }
        form->release();
    }
}

TEST_F(ControlsTest, APointerReachesAControlThatReachesBeyondTheIntRange)
{
    {
        SCOPED_TRACE("a text box from far above and left to far below and right");
        Form* form = load(R"(
    textBox t
    {
        position = -3e9, -3e9
        size = 6e9, 6e9
        text = Hi
    }
)");
        ASSERT_NE(form, nullptr);
        drawn(form);
        auto* t = static_cast<TextBox*>(form->findControl("t"));
        Form::routeMouseEvent(PRESS, 50, 50, 0);
        Form::routeMouseEvent(RELEASE, 50, 50, 0);
        EXPECT_EQ(Form::getFocusControl(), t);
        Form::routeKeyEvent(KEY_CHAR, 'a');
        EXPECT_EQ(std::string(t->getText()).size(), 3u);
        drawn(form);
        Form::setFocusControl(nullptr);
        form->release();
    }
    {
        // The bar of content a trillion pixels tall is shorter than a
        // pixel; held at its top and dragged, it scrolls the content.
        SCOPED_TRACE("the scroll bar of content beyond the int range");
        Form* form = load(R"(
    container s
    {
        position = 0, 0
        size = 100, 100
        style = Scrolled
        scroll = SCROLL_VERTICAL
        button first
        {
            size = 90, 30
        }
        button far
        {
            position = 0, 1e12
            size = 90, 30
        }
    }
)");
        ASSERT_NE(form, nullptr);
        frame(form);
        auto* scroller = static_cast<Container*>(form->findControl("s"));
        // The bar runs down the last 4 columns of the container.
        Form::routeMouseEvent(PRESS, 98, 0, 0);
        Form::routeMouseEvent(MOVE, 98, 10, 0);
        Form::routeMouseEvent(RELEASE, 98, 10, 0);
        frame(form);
        EXPECT_LT(scroller->getScrollPosition().y, -1e6f);
        EXPECT_LT(form->findControl("first")->getAbsoluteBounds().bottom(), 0.0f);
        form->release();
    }
}
