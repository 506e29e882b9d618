// Buttons, toggle buttons, check boxes and radio groups as the trainer
// drives them: presses and releases in, messages, sounds and frames out.
#include "GUIButton.h"
#include "GUICheckBox.h"
#include "GUIEdit.h"
#include "GUIRadioButton.h"
#include "GUIToggleButton.h"
#include "GuiFixture.h"

using guitest::GuiFixture;
using guitest::playedSounds;

namespace {

using Strings = std::vector<std::string>;

// Sprite sizes of the shipped Buttons.xml: a 360 x 84 button frame, 48 x 48
// radio and toggle frames.
constexpr float buttonFrame = 360, smallFrame = 48, smallHalf = 144;

// The name also serves as the caption, at point size 30. Messages from the control come back from
// drain as "name type".
std::string button(const std::string& name, int x, int y, bool enabled = true)
{
    return "<Button><Name>" + name + "</Name><X>" + std::to_string(x) + "</X><Y>" + std::to_string(y) +
           "</Y><Text>" + name + "</Text><PointSize>30</PointSize><Enabled>" + (enabled ? "true" : "false") +
           "</Enabled></Button>";
}

// Wraps children in a Layout element so that layout() loads them as one layer.
std::string layer(const std::string& inside) { return "<Layout>" + inside + "</Layout>"; }

}  // namespace

TEST_F(GuiFixture, ButtonsAndTogglesPushPressAndReleaseMessages)
{
    // The toggle needs a Type naming its sprite set. Without one the layout fails, as a later test
    // shows.
    GUILayer* loaded = layout(layer(button("Push", 100, 100) +
                                    "<ToggleButton><Name>Flip</Name><X>100</X><Y>300</Y><Type>ToggleButton</Type>"
                                    "<Enabled>true</Enabled></ToggleButton>"));
    ASSERT_NE(loaded, nullptr);
    struct Step {
        const char* what;
        bool press;
        int x, y;
        bool handled;
        Strings messages;
        Strings sounds;
    };
    // The button sends type 10 on press and 11 on release, and the toggle sends 12 and 13. A
    // release anywhere completes a pressed button: (1000, 1000) still gives 11. A second release
    // with nothing pressed is not handled. The corner (460, 184) is 100 plus the 360 x 84 frame,
    // so edges count as inside, while x 461 misses. Only the button's press plays a click.
    const Step steps[] = {
        {"press the button", true, 110, 110, true, {"Push 10"}, {"UI_Click.wav"}},
        {"release it outside", false, 1000, 1000, true, {"Push 11"}, {}},
        {"release again", false, 110, 110, false, {}, {}},
        {"press on its far corner", true, 100 + 360, 100 + 84, true, {"Push 10"}, {"UI_Click.wav"}},
        {"release", false, 0, 0, true, {"Push 11"}, {}},
        {"press beside it", true, 461, 110, false, {}, {}},
        {"press the toggle", true, 110, 310, true, {"Flip 12"}, {}},
        {"release the toggle", false, 110, 310, true, {"Flip 13"}, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Cleared each step, so each step compares only the sounds it caused.
        playedSounds.clear();
        EXPECT_EQ(s.press ? loaded->mouseDown(s.x, s.y) : loaded->mouseUp(s.x, s.y), s.handled);
        EXPECT_EQ(drain(), s.messages);
        EXPECT_EQ(playedSounds, s.sounds);
    }
    // After the toggle's single press and release it stays toggled, and it accepts a message of
    // type 14.
    auto* toggle = static_cast<GUIToggleButton*>(named("Flip"));
    EXPECT_TRUE(toggle->isToggled());
    EXPECT_TRUE(toggle->handleMessage(GUIMessage{"", 14, {}}));
    auto* push = static_cast<GUIButton*>(named("Push"));
    EXPECT_FALSE(push->isPressed());
    // With the press over, the button shows the frame at source x 0.
    EXPECT_EQ(push->getFrames().getSourceRect().x, 0) << "back to the normal frame";
}

TEST_F(GuiFixture, ADisabledButtonLetsTheNextChildHaveThePress)
{
    // Both buttons share the same place at (100, 100), with the disabled one first in child order.
    GUILayer* loaded = layout(layer(button("Off", 100, 100, false) + button("Under", 100, 100)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->mouseDown(120, 120));
    EXPECT_EQ(drain(), Strings{"Under 10"});
    EXPECT_FALSE(named("Off")->isFocused());
    EXPECT_TRUE(named("Under")->isFocused());
    // The disabled one asked for "DisabledClickSound", which the table does
    // not hold: only the enabled one's click is heard.
    EXPECT_EQ(playedSounds, Strings{"UI_Click.wav"});
    // A release far away at (0, 0) still completes the click of the button that took the press.
    EXPECT_TRUE(loaded->mouseUp(0, 0));
    EXPECT_EQ(drain(), Strings{"Under 11"});
}

TEST_F(GuiFixture, TheFirstOfOverlappingChildrenTakesThePressAndTheFocus)
{
    // One and Three overlap at (100, 100), and Two at x 800 is not hit by the press at (150, 150).
    // Three's prior focus passes to One, the first in child order, and Three is left unpressed.
    GUILayer* loaded = layout(layer(button("One", 100, 100) + button("Two", 800, 100) + button("Three", 100, 100)));
    ASSERT_NE(loaded, nullptr);
    named("Three")->setFocused(true);
    EXPECT_TRUE(loaded->mouseDown(150, 150));
    EXPECT_TRUE(named("One")->isFocused());
    EXPECT_FALSE(named("Three")->isFocused());
    EXPECT_FALSE(static_cast<GUIButton*>(named("Three"))->isPressed());
    EXPECT_EQ(drain(), Strings{"One 10"});
}

TEST_F(GuiFixture, ThreeClicksBeforeAnUpdateLeaveSixMessagesInOrder)
{
    GUILayer* loaded = layout(layer(button("ReplayButton", 40, 40)));
    ASSERT_NE(loaded, nullptr);
    // No update runs between clicks, so messages queue up until drain. Each press plays one click,
    // giving three sounds.
    for (int i = 0; i < 3; ++i) {
        loaded->mouseDown(50, 50);
        loaded->mouseUp(50, 50);
    }
    EXPECT_EQ(drain(), (Strings{"ReplayButton 10", "ReplayButton 11", "ReplayButton 10", "ReplayButton 11",
                                "ReplayButton 10", "ReplayButton 11"}));
    EXPECT_EQ(playedSounds.size(), 3u);
    // Popping an empty queue returns false and leaves the message as it was: its sender stays
    // "keep".
    GUIMessage untouched{"keep", 99, {"a"}};
    EXPECT_FALSE(manager->getMessageQueue()->pop(untouched));
    EXPECT_EQ(untouched.sender, "keep");
}

TEST_F(GuiFixture, QueuesArgumentsInOrder)
{
    // The third value, 2, matches the number of string arguments that follow, and pop returns them
    // in the order given.
    manager->getMessageQueue()->push("Sender", 9, 2, "0.5", "second");
    GUIMessage message;
    ASSERT_TRUE(manager->getMessageQueue()->pop(message));
    EXPECT_EQ(message.sender, "Sender");
    EXPECT_EQ(message.type, 9);
    EXPECT_EQ(message.arguments, (Strings{"0.5", "second"}));
}

TEST_F(GuiFixture, ADialogGivesTheReleaseToEveryChild)
{
    // The edit field comes first in child order and claims a release inside
    // it; the button pressed before must still complete its click.
    GUILayer* loaded = layout(layer("<Dialog><X>0</X><Y>0</Y><Width>800</Width><Height>600</Height>"
                                    "<Enabled>true</Enabled>"
                                    "<Edit><X>20</X><Y>20</Y><Width>400</Width><Height>60</Height></Edit>" +
                                    button("Go", 20, 200) + "</Dialog>"));
    ASSERT_NE(loaded, nullptr);
    // The press at (30, 210) lands in Go at (20, 200).
    EXPECT_TRUE(loaded->mouseDown(30, 210));
    EXPECT_EQ(drain(), Strings{"Go 10"});
    // (30, 30) lies inside the edit field, 20 to 420 across and 20 to 80 down. Go still gets its
    // release message 11 and ends unpressed.
    EXPECT_TRUE(loaded->mouseUp(30, 30));
    EXPECT_EQ(drain(), Strings{"Go 11"});
    EXPECT_FALSE(static_cast<GUIButton*>(named("Go"))->isPressed());
}

TEST_F(GuiFixture, AHiddenDialogIgnoresPressesButPassesKeys)
{
    GUILayer* loaded = layout(layer("<Dialog><X>0</X><Y>0</Y><Hidden>true</Hidden><Enabled>true</Enabled>" +
                                    button("Go", 20, 200) +
                                    "<Edit><Name>Field</Name><X>20</X><Y>20</Y></Edit></Dialog>"));
    ASSERT_NE(loaded, nullptr);
    // A hidden dialog refuses the press, so no message is queued for Go.
    EXPECT_FALSE(loaded->mouseDown(30, 210));
    EXPECT_TRUE(drain().empty());
    named("Field")->setFocused(true);
    // Keys still reach the focused field inside the hidden dialog, and its text becomes "7".
    EXPECT_TRUE(loaded->characterInput('7'));
    EXPECT_EQ(named("Field")->getText(), "7");
}

TEST_F(GuiFixture, ARadioGroupSelectsThePressedButtonAndKeepsADisabledOnesState)
{
    const auto radio = [](const std::string& name, int x, bool enabled, bool selected) {
        return "<RadioButton><Name>" + name + "</Name><X>" + std::to_string(x) + "</X><Y>50</Y><Enabled>" +
               (enabled ? "true" : "false") + "</Enabled><Selected>" + (selected ? "true" : "false") +
               "</Selected></RadioButton>";
    };
    // The layer sits at (100, 100) and the radios at x 0, 100 and 200 with y 50, each with a 48 x
    // 48 frame. First and Third both load selected.
    GUILayer* loaded = layout(layer("<X>100</X><Y>100</Y><Dialog><Enabled>true</Enabled><RadioGroup><Name>Group</Name>" +
                                    radio("First", 0, true, true) + radio("Second", 100, true, false) +
                                    radio("Third", 200, true, true) + "</RadioGroup></Dialog>"));
    ASSERT_NE(loaded, nullptr);
    auto* first = static_cast<GUIRadioButton*>(named("First"));
    auto* second = static_cast<GUIRadioButton*>(named("Second"));
    auto* third = static_cast<GUIRadioButton*>(named("Third"));
    third->setEnabled(false);
    EXPECT_EQ(first->getFrames().getDestRect().x, 100) << "placed relative to the group's parent";

    // (210, 160) falls in Second's frame, which spans 200 to 248 across and 150 to 198 down.
    // Second becomes selected and First, still enabled, is cleared.
    EXPECT_TRUE(loaded->mouseDown(100 + 110, 100 + 60));
    EXPECT_EQ(drain(), Strings{"Second 10"});
    EXPECT_TRUE(loaded->mouseUp(0, 0));
    EXPECT_EQ(drain(), Strings{"Second 11"});
    EXPECT_FALSE(first->isSelected());
    EXPECT_TRUE(second->isSelected());
    EXPECT_TRUE(third->isSelected()) << "disabled members keep their state";
    // Second accepts a message of type 6.
    EXPECT_TRUE(second->handleMessage(GUIMessage{"", 6, {}}));

    // The disabled one takes no press, and setSelected does not reach it.
    EXPECT_FALSE(loaded->mouseDown(100 + 210, 100 + 60));
    EXPECT_TRUE(drain().empty());
    third->setSelected(false);
    EXPECT_TRUE(third->isSelected());
}

TEST_F(GuiFixture, ACheckBoxTicksThroughItsNamedBox)
{
    GUILayer* loaded = layout(layer("<CheckBox><Name>Sound</Name><X>100</X><Y>200</Y><Text>Sound</Text>"
                                    "<PointSize>30</PointSize><Enabled>true</Enabled></CheckBox>"));
    ASSERT_NE(loaded, nullptr);
    // The check box's box is a toggle button named after the box with "Button" appended, here
    // "SoundButton".
    auto* box = static_cast<GUICheckBox*>(named("Sound"));
    GUIToggleButton* toggle = box->getToggle();
    ASSERT_EQ(named("SoundButton"), toggle);
    const gameplay::Rectangle place = toggle->getFrames().getDestRect();
    // The box's top is 24 above Y, half its 48-pixel frame. Its x falls after the caption and
    // before 100 + 10 + 30 * 6 + 24 = 314.
    EXPECT_EQ(place.y, 200 - 24) << "the check box's Y is the box's centre line";
    EXPECT_GT(place.x, 100 + 10) << "the box follows the caption";
    EXPECT_LT(place.x, 100 + 10 + 30 * 6 + 24);

    // A press inside the box followed by a release anywhere ticks it. Messages come from the
    // toggle's name, with types 12 and 13.
    EXPECT_TRUE(loaded->mouseDown(int(place.x) + 5, int(place.y) + 5));
    EXPECT_TRUE(loaded->mouseUp(0, 0));
    EXPECT_EQ(drain(), (Strings{"SoundButton 12", "SoundButton 13"}));
    // Type 15 is accepted, then type 17, and after that the same type 15 is refused.
    EXPECT_TRUE(box->handleMessage(GUIMessage{"", 15, {}}));
    EXPECT_TRUE(box->handleMessage(GUIMessage{"", 17, {}}));
    EXPECT_FALSE(box->handleMessage(GUIMessage{"", 15, {}}));

    // Disabling the check box disables its box.
    box->setEnabled(false);
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(loaded->mouseDown(int(place.x) + 5, int(place.y) + 5));
    EXPECT_TRUE(drain().empty());
}

TEST_F(GuiFixture, ControlsShowTheFrameOfTheirStateRightAfterLoad)
{
    struct Case {
        const char* what;
        std::string xml;
        const char* name;
        float frameX;
    };
    const auto state = [](const char* type, const char* stateName, bool enabled, bool on) {
        return std::string("<") + type + "><Name>C</Name><X>10</X><Y>10</Y>" +
               (std::string(type) == "ToggleButton" ? "<Type>ToggleButton</Type>" : "") + "<Enabled>" +
               (enabled ? "true" : "false") + "</Enabled><" + stateName + ">" + (on ? "true" : "false") + "</" +
               stateName + "></" + type + ">";
    };
    // Frame source x: 0 for normal, 2 * 360 = 720 for a disabled button, and 144 for selected or
    // toggled. Disabling a small control adds 2 * 48, so on and disabled gives 144 + 96 = 240. A
    // check box's frame is read from its box "CButton".
    const Case cases[] = {
        {"button enabled", button("C", 10, 10, true), "C", 0},
        {"button disabled", button("C", 10, 10, false), "C", 2 * buttonFrame},
        {"radio off", state("RadioButton", "Selected", true, false), "C", 0},
        {"radio on", state("RadioButton", "Selected", true, true), "C", smallHalf},
        {"radio off disabled", state("RadioButton", "Selected", false, false), "C", 2 * smallFrame},
        {"radio on disabled", state("RadioButton", "Selected", false, true), "C", smallHalf + 2 * smallFrame},
        {"toggle on", state("ToggleButton", "Toggled", true, true), "C", smallHalf},
        {"toggle on disabled", state("ToggleButton", "Toggled", false, true), "C", smallHalf + 2 * smallFrame},
        {"check box checked disabled",
         "<CheckBox><Name>C</Name><Checked>true</Checked><Enabled>false</Enabled></CheckBox>", "CButton",
         smallHalf + 2 * smallFrame},
        {"check box checked", "<CheckBox><Name>C</Name><Checked>true</Checked><Enabled>true</Enabled></CheckBox>",
         "CButton", smallHalf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(layout(layer(c.xml)), nullptr);
        const GUIElement* element = named(c.name);
        ASSERT_NE(element, nullptr);
        const GUIFrameStrip* frames = nullptr;
        if (auto* b = dynamic_cast<const GUIButton*>(element))
            frames = &b->getFrames();
        else if (auto* t = dynamic_cast<const GUITwoStateButton*>(element))
            frames = &t->getFrames();
        ASSERT_NE(frames, nullptr);
        EXPECT_EQ(frames->getSourceRect().x, c.frameX);
        // A fresh root for each case, so the next case's element "C" is looked up in its own
        // layout and not in the last one.
        root = GUIRoot::create();
        manager->setRoot(root);
    }
}

TEST_F(GuiFixture, AControlWithAMissingSpriteFailsItsLayout)
{
    struct Case {
        const char* what;
        std::string xml;
    };
    // Each case names a sprite set that is not there, or none for a toggle, and layout returns
    // nullptr instead of a layer.
    const Case cases[] = {
        {"button resource", "<Button><Resource>Nope</Resource></Button>"},
        {"radio resource", "<RadioButton><Resource>Nope</Resource></RadioButton>"},
        {"toggle type", "<ToggleButton><Type>Nope</Type></ToggleButton>"},
        {"toggle without type", "<ToggleButton><X>3</X></ToggleButton>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(layout(layer(c.xml)), nullptr);
    }
}

// A layout moved on the screen takes presses where its controls now are and
// no longer where they were: each kind of control, inside a dialog and a
// radio group, and the box of a check box; a label moves with them.
TEST_F(GuiFixture, AMovedLayoutTakesPressesWhereItsControlsNowAre)
{
    // The layer starts at (100, 100) with every control inside one dialog. The check box is
    // reached through its box "TickButton".
    GUILayer* loaded = layout(layer(
        "<X>100</X><Y>100</Y><Dialog><Width>800</Width><Height>600</Height><Enabled>true</Enabled>" +
        button("Push", 10, 10) +
        "<ToggleButton><Name>Flip</Name><X>10</X><Y>110</Y><Type>ToggleButton</Type></ToggleButton>"
        "<RadioGroup><RadioButton><Name>Pick</Name><X>100</X><Y>110</Y></RadioButton></RadioGroup>"
        "<Edit><Name>Field</Name><X>10</X><Y>200</Y><Width>200</Width></Edit>"
        "<CheckBox><Name>Tick</Name><X>10</X><Y>330</Y><Text>Tick</Text><PointSize>30</PointSize></CheckBox>"
        "<Label><Name>Words</Name><X>400</X><Y>400</Y><Text>Words</Text><PointSize>20</PointSize></Label>"
        "</Dialog>"));
    ASSERT_NE(loaded, nullptr);
    // Buttons give their frame directly. Anything else is cast to a two-state button unchecked, so
    // it is called only with Flip, Pick and TickButton.
    const auto frameOf = [](const GUIElement* e) {
        if (auto* b = dynamic_cast<const GUIButton*>(e))
            return b->getFrames().getDestRect();
        return static_cast<const GUITwoStateButton*>(e)->getFrames().getDestRect();
    };
    struct Case {
        const char* name;
        gameplay::Rectangle area;  // where a press lands, before the move
        Strings messages;
    };
    // Each area is taken before the move, so each press below aims where the control used to be.
    // The edit field takes the press but sends no message.
    const Case cases[] = {
        {"Push", frameOf(named("Push")), {"Push 10", "Push 11"}},
        {"Flip", frameOf(named("Flip")), {"Flip 12", "Flip 13"}},
        {"Pick", frameOf(named("Pick")), {"Pick 10", "Pick 11"}},
        {"Field", static_cast<GUIEdit*>(named("Field"))->getHitRect(), {}},
        {"Tick", frameOf(named("TickButton")), {"TickButton 12", "TickButton 13"}},
    };
    const float labelX = named("Words")->getAbsoluteX(), labelY = named("Words")->getAbsoluteY();

    loaded->moveBy(300, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The centre of the old area, truncated to whole pixels: a 360 x 84 frame at (110, 110)
        // gives (290, 152).
        const int x = int(c.area.x + c.area.width / 2), y = int(c.area.y + c.area.height / 2);
        EXPECT_FALSE(loaded->mouseDown(x, y)) << "taken where it was";
        // A release at (0, 0) after each press completes any click, so no control stays pressed
        // into the next case.
        loaded->mouseUp(0, 0);
        EXPECT_TRUE(drain().empty());
        // The same point shifted by the move's 300 and 200 lands on the control again.
        EXPECT_TRUE(loaded->mouseDown(x + 300, y + 200));
        loaded->mouseUp(0, 0);
        EXPECT_EQ(drain(), c.messages);
    }
    // The label's absolute position follows the move exactly, by 300 across and 200 down.
    EXPECT_EQ(named("Words")->getAbsoluteX(), labelX + 300);
    EXPECT_EQ(named("Words")->getAbsoluteY(), labelY + 200);
    EXPECT_EQ(named("Words")->getX(), 400) << "the layout's own position stays";
}
