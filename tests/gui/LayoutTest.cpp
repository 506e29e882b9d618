// Layout files: the shipped ones, the reader's rules (root, unknown and
// empty elements, alignment, order of properties, numbers) and the control
// map that names register in.
#include <cmath>
#include <filesystem>

#include "GUIDialog.h"
#include "GUIEdit.h"
#include "GUILabel.h"
#include "GuiFixture.h"
#include "Translations.h"
#include "support/LogCapture.h"

using guitest::GuiFixture;

namespace {

// Wraps a fragment in a Layout root so each case writes only what lies inside it:
// layer("<X>1</X>") gives "<Layout><X>1</X></Layout>".
std::string layer(const std::string& inside) { return "<Layout>" + inside + "</Layout>"; }

}  // namespace

// Sorts each .xml file in the source GUI folder by its content, not its name. A file with a
// TextureAtlas element loads as an atlas graphic with "GUI/" as its image folder, and any other
// file loads as a layer.
TEST_F(GuiFixture, LoadsEveryShippedLayoutAndAtlas)
{
    int atlases = 0, layouts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TREMAVEN_SOURCE_DIR "/data/GUI")) {
        if (entry.path().extension() != ".xml")
            continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ScopedXMLDocument document;
        ASSERT_TRUE(document.loadFile(entry.path().string()));
        if (document.get()->FirstChildElement("TextureAtlas")) {
            EXPECT_TRUE(GUIGraphic::create("GUI/" + name, "GUI/"));
            ++atlases;
        } else {
            EXPECT_TRUE(GUILayer::create("GUI/" + name));
            ++layouts;
        }
    }
    // These counts fix the shipped set. Adding or removing a layout or atlas file in data/GUI
    // means changing them.
    EXPECT_EQ(atlases, 3);
    EXPECT_EQ(layouts, 2);
}

// Copies the shipped Translations.ini into the working folder and installs English. The cases then
// show which labels translate their text: TitleValue turns "SceneReady" into "Scene ready", but
// TimeValue shows the same key unchanged.
TEST_F(GuiFixture, TransitionPanelHasTheLabelsTheRunnerSets)
{
    std::filesystem::copy_file(TREMAVEN_SOURCE_DIR "/data/Translations.ini", "Translations.ini");
    setTranslations(Translations::create("", "English"));
    const auto panel = GUILayer::create("GUI/Transition.xml");
    ASSERT_TRUE(panel);
    struct Case {
        const char* name;
        const char* given;
        const char* shown;
        float minimumSize;
    };
    const Case cases[] = {
        {"TitleValue", "SceneReady", "Scene ready", 40},
        {"MessageValue", "GetReady", "Get ready", 28},
        {"TimeValue", "5", "5", 28},
        {"TimeValue", "SceneReady", "SceneReady", 28},  // not translated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* label = dynamic_cast<GUILabel*>(named(c.name));
        ASSERT_NE(label, nullptr);
        // setText goes through the root's control map by name, so it reaches the label that the
        // panel's layout registered there.
        root->setText(c.name, c.given);
        EXPECT_EQ(label->getText(), c.shown);
        EXPECT_GE(label->getPointSize(), c.minimumSize);
        // An alpha of exactly 1 shows that the colours in Transition.xml are written with eight
        // digits (see ReadsColoursAsAlphaRedGreenBlue, where six digits give alpha 0).
        EXPECT_EQ(label->getColor().w, 1.0f) << "eight-digit colours, opaque";
    }
    // Translations are global state, so they are cleared here and later tests do not see them.
    setTranslations(nullptr);
}

TEST_F(GuiFixture, ReviewDialogSitsInTheTopRightCornerWithTwoEnabledButtons)
{
    for (float width : {1920.0f, 1366.0f}) {
        guitest::screenWidth = width;
        const auto review = GUILayer::create("GUI/AARDialog.xml");
        ASSERT_TRUE(review);
        ASSERT_EQ(review->getChildren().size(), 1u);
        const GUIElement* dialog = review->getChildren()[0];
        EXPECT_EQ(dialog->getTypeName(), "GUIDialog");
        EXPECT_TRUE(dialog->isEnabled());
        // The dialog is placed 40 from the right and top edges at both widths. At 1366 its right
        // edge must be at 1326.
        EXPECT_EQ(dialog->getAbsoluteX() + dialog->getWidth(), width - 40);
        EXPECT_EQ(dialog->getAbsoluteY(), 40);
        for (const char* name : {"ReplayButton", "BackButton"}) {
            SCOPED_TRACE(name);
            const GUIElement* button = named(name);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isEnabled());
        }
        // Each width gets a fresh, empty root, so that names from the first load cannot answer
        // named() for the second.
        root = GUIRoot::create();
        manager->setRoot(root);
    }
    // screenWidth is shared by every test in the fixture, so it is put back to its default.
    guitest::screenWidth = 1920;
}

TEST_F(GuiFixture, TakesTheFirstElementAsTheRoot)
{
    struct Case {
        const char* what;
        std::string xml;
        bool loads;
        size_t children;
    };
    const std::string label = "<Label><Name>L</Name><PointSize>30</PointSize></Label>";
    // Declarations and comments before the root are passed over. Element names are case-sensitive,
    // and one unknown non-empty element fails the whole load. Empty elements are skipped even when
    // their names are unknown.
    const Case cases[] = {
        {"bare root", layer(label), true, 1},
        {"after a declaration", "<?xml version=\"1.0\"?>" + layer(label), true, 1},
        {"after a comment", "<!-- panel -->" + layer(label), true, 1},
        {"after both", "<?xml version=\"1.0\"?>\n<!-- panel -->\n" + layer(label), true, 1},
        {"an empty root", "<Layout/>", true, 0},
        {"only a comment", "<!-- nothing -->", false, 0},
        {"an unknown element", layer(label + "<Lable><Name>M</Name></Lable>"), false, 0},
        {"a lower-case element name", layer("<label><Name>M</Name></label>"), false, 0},
        {"an empty element is skipped", layer("<Button/>" + label + "<Bogus></Bogus>"), true, 1},
        {"a comment among the properties", layer("<!-- x --><X>3</X>" + label), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUILayer* loaded = layout(c.xml);
        EXPECT_EQ(loaded != nullptr, c.loads);
        if (loaded) {
            EXPECT_EQ(loaded->getChildren().size(), c.children);
        }
        // a failed load leaves no name behind
        if (!c.loads) {
            // In "an unknown element", L is read and registered before Lable fails the load, so
            // this shows that the name is taken out again.
            EXPECT_EQ(named("L"), nullptr);
        }
        root = GUIRoot::create();
        manager->setRoot(root);
    }
    // A missing file gives a null layer rather than an empty one.
    EXPECT_FALSE(GUILayer::create("GUI/NoSuchLayout.xml"));
}

TEST_F(GuiFixture, AlignsTheRootOnTheScreen)
{
    struct Case {
        const char* alignX;
        const char* alignY;
        float x, y;
    };
    // 400 x 100 at X 10, Y 20 on 1920 x 1080.
    const Case cases[] = {
        {"Left", "Top", 10, 20},
        {"Center", "Center", 770, 510},
        {"Right", "Bottom", 1510, 960},
        {"right", "Middle", 10, 20},  // not a keyword: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alignX) + " " + c.alignY);
        GUILayer* loaded = layout(layer(std::string("<X>10</X><Y>20</Y><Width>400</Width><Height>100</Height>") +
                                        "<AlignX>" + c.alignX + "</AlignX><AlignY>" + c.alignY + "</AlignY>" +
                                        "<Label><X>5</X><Y>6</Y></Label>"));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->getAbsoluteX(), c.x);
        EXPECT_EQ(loaded->getAbsoluteY(), c.y);
        // A child's position is relative to the aligned root, so the label's 5 and 6 follow
        // whatever alignment the root was given.
        EXPECT_EQ(loaded->getChildren()[0]->getAbsoluteX(), c.x + 5);
        EXPECT_EQ(loaded->getChildren()[0]->getAbsoluteY(), c.y + 6);
    }
    // Alignment uses the size read so far: before "Width" it centres nothing.
    GUILayer* early = layout(layer("<AlignX>Center</AlignX><Width>400</Width>"));
    ASSERT_NE(early, nullptr);
    // Width is still 0 when AlignX is read: (1920 - 0) / 2 + 0 = 960. Reading Width afterwards
    // does not move the root again.
    EXPECT_EQ(early->getAbsoluteX(), 960);
}

TEST_F(GuiFixture, PlacesChildrenByThePositionReadBeforeThem)
{
    // Properties apply in reading order. A is placed while X is 10 and stays at 15 after X becomes
    // 100. B is read after that, so it lands at 105.
    GUILayer* loaded = layout(layer("<X>10</X><Label><Name>A</Name><X>5</X></Label><X>100</X>"
                                    "<Label><Name>B</Name><X>5</X></Label>"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(named("A")->getAbsoluteX(), 15);
    EXPECT_EQ(named("B")->getAbsoluteX(), 105);
    EXPECT_EQ(loaded->getX(), 100);

    // Without a position of its own an element sits at its parent's corner.
    GUILayer* nested = layout(layer("<X>30</X><Y>40</Y><Dialog><Label><Name>C</Name></Label></Dialog>"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(named("C")->getAbsoluteX(), 30);
    EXPECT_EQ(named("C")->getAbsoluteY(), 40);
}

TEST_F(GuiFixture, TruncatesDialogAndEditSizesToEvenIntegers)
{
    struct Case {
        const char* text;
        float size;
    };
    // Each case gives one value for both width and height. 121.7 truncates to 121, then drops to
    // the even 120; 7 becomes 6; 8 stays 8. Values beyond int range clamp to its even ends, and
    // nan gives 0.
    const Case cases[] = {
        {"121.7", 120}, {"7", 6}, {"8", 8}, {"1e30", 2147483646.0f}, {"-1e30", -2147483648.0f}, {"nan", 0},
    };
    for (const char* type : {"Dialog", "Edit"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(type) + " " + c.text);
            GUILayer* loaded = layout(layer(std::string("<") + type + "><Width>" + c.text + "</Width><Height>" +
                                            c.text + "</Height></" + type + ">"));
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->getChildren()[0]->getWidth(), c.size);
            EXPECT_EQ(loaded->getChildren()[0]->getHeight(), c.size);
        }
    }
    // Unset, they keep their defaults.
    GUILayer* defaults = layout(layer("<Dialog><Name>D</Name></Dialog><Edit><Name>E</Name></Edit>"));
    ASSERT_NE(defaults, nullptr);
    // The defaults when no size is read are 960 x 540 for a Dialog and 120 x 27 for an Edit.
    EXPECT_EQ(named("D")->getWidth(), 960);
    EXPECT_EQ(named("D")->getHeight(), 540);
    EXPECT_EQ(named("E")->getWidth(), 120);
    EXPECT_EQ(named("E")->getHeight(), 27);
}

TEST_F(GuiFixture, ReadsColoursAsAlphaRedGreenBlue)
{
    struct Case {
        const char* text;
        gameplay::Vector4 colour;
    };
    // The first two hex digits are alpha, then red, green and blue; a leading "0x" is accepted.
    // Six digits leave the top byte 0, so the colour is fully transparent. Vector4 holds red,
    // green and blue in x, y and z, and alpha in w.
    const Case cases[] = {
        {"FF336699", {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}},
        {"0x80FFFFFF", {1, 1, 1, 0x80 / 255.0f}},
        {"FF0000", {1, 0, 0, 0}},  // six digits: alpha 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GUILayer* loaded = layout(layer(std::string("<Label><Color>") + c.text + "</Color></Label>"));
        ASSERT_NE(loaded, nullptr);
        const gameplay::Vector4& got = static_cast<GUILabel*>(loaded->getChildren()[0])->getColor();
        EXPECT_FLOAT_EQ(got.x, c.colour.x);
        EXPECT_FLOAT_EQ(got.y, c.colour.y);
        EXPECT_FLOAT_EQ(got.z, c.colour.z);
        EXPECT_FLOAT_EQ(got.w, c.colour.w);
    }
}

TEST_F(GuiFixture, KeepsTheFirstOfTwoElementsWithOneName)
{
    GUILayer* loaded = layout(layer("<Label><Name>Same</Name></Label><Label><Name>Same</Name></Label>"));
    ASSERT_NE(loaded, nullptr);
    GUIElement* first = loaded->getChildren()[0];
    GUIElement* second = loaded->getChildren()[1];
    // With two elements of one name, the map keeps the first. setText therefore reaches only the
    // first, and the second keeps its empty text.
    EXPECT_EQ(named("Same"), first);
    root->setText("Same", "hello");
    EXPECT_EQ(first->getText(), "hello");
    EXPECT_EQ(second->getText(), "");

    // Renaming the second takes out only its own entry (it has none).
    second->setName("Other");
    EXPECT_EQ(named("Same"), first);
    EXPECT_EQ(named("Other"), second);
    // Renaming removes only a map entry that points at the element itself. "Same" survives the
    // second's rename and goes with the first's. That leaves exactly "Other" and "New".
    first->setName("New");
    EXPECT_EQ(named("Same"), nullptr);
    EXPECT_EQ(named("New"), first);
    EXPECT_EQ(root->getControls()->size(), 2u);
}

TEST_F(GuiFixture, ForgetsTheNamesOfADestroyedLayout)
{
    {
        // The panel is destroyed at the end of this block, and its destruction must take every one
        // of its names out of the map.
        const auto panel = GUILayer::create("GUI/Transition.xml");
        ASSERT_TRUE(panel);
        ASSERT_NE(named("TitleValue"), nullptr);
    }
    // Under AddressSanitizer a stale entry would be a use after free here.
    for (const char* name : {"TitleValue", "MessageValue", "TimeValue", "TransitionDialog", "TransitionLayer"}) {
        EXPECT_EQ(named(name), nullptr) << name;
        // setText with a name that is no longer registered must do nothing, which the following
        // size check confirms.
        root->setText(name, "3");
    }
    EXPECT_EQ(root->getControls()->size(), 0u);

    // A layout that fails half-way takes its names out as well.
    EXPECT_EQ(layout(layer("<Label><Name>Early</Name></Label><Nonsense><X>1</X></Nonsense>")), nullptr);
    EXPECT_EQ(named("Early"), nullptr);
    root->setText("Early", "3");
}

TEST_F(GuiFixture, RegistersNamesOnlyInTheCurrentRoot)
{
    // With no root set, a loaded element keeps its name but registers it nowhere. The fixture's
    // root, which is set aside, stays empty.
    manager->setRoot(nullptr);
    GUILayer* loaded = layout(layer("<Label><Name>Loose</Name></Label>"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getChildren()[0]->getName(), "Loose");
    EXPECT_EQ(root->getControls()->size(), 0u);

    // Destroying it after its root has gone is safe too.
    manager->setRoot(root);
    auto other = std::make_shared<GUILayer>();
    {
        auto shortLived = GUIRoot::create();
        manager->setRoot(shortLived);
        // The name is registered in shortLived, which is destroyed at the end of the block.
        // Resetting other afterwards must not reach into that root's map.
        other->setName("Gone");
        manager->setRoot(root);
    }
    other.reset();
}

TEST_F(GuiFixture, AnswersTheBaseMessages)
{
    GUILayer* loaded = layout(layer("<Label><Name>L</Name></Label>"));
    ASSERT_NE(loaded, nullptr);
    GUIElement* label = named("L");
    struct Case {
        int type;
        std::vector<std::string> arguments;
        bool result;
        bool enabled, focused, hidden;
        float alpha;
    };
    // The rows run in order on one label, and each one states the result and state after its
    // message, so reordering them changes the expectations. After message 1 disables the label,
    // message 2 returns false where it returned true before. Message 9 with no argument leaves
    // alpha at 0.25. The unknown type 42 returns false and changes nothing.
    const Case cases[] = {
        {0, {}, true, true, false, false, 1},   {2, {}, true, true, false, false, 1},
        {1, {}, true, false, false, false, 1},  {2, {}, false, false, false, false, 1},
        {3, {}, true, false, true, false, 1},   {5, {}, true, false, true, false, 1},
        {4, {}, true, false, false, false, 1},  {8, {}, false, false, false, true, 1},
        {7, {}, false, false, false, false, 1}, {9, {"0.25"}, false, false, false, false, 0.25f},
        {9, {}, false, false, false, false, 0.25f}, {42, {}, false, false, false, false, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(label->handleMessage(GUIMessage{"test", c.type, c.arguments}), c.result);
        EXPECT_EQ(label->isEnabled(), c.enabled);
        EXPECT_EQ(label->isFocused(), c.focused);
        EXPECT_EQ(label->isHidden(), c.hidden);
        EXPECT_EQ(label->getAlpha(), c.alpha);
    }
}
