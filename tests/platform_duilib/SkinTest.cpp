// The skin reader: errors with line and reason, custom controls, fonts,
// attributes, and every skin we ship.
#include "SampleImages.h"
#include "TestWindow.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace DuiLib;

namespace {

// A control the skin can name as <Video>. getInterface answers with itself for "Video" and leaves
// every other name to Container, so tests can tell this type apart in the tree.
class VideoStandIn : public Container {
public:
    std::wstring_view className() const override { return L"Video"; }
    Control* getInterface(std::wstring_view name) override
    {
        return name == L"Video" ? this : Container::getInterface(name);
    }
};

// A window whose skin is read from folder_ and file_ as given. It records each tag handed to its
// factory, and it sets skinLoaded only when the toolkit calls onSkinLoaded. The using declaration
// makes requireSkinImages callable from tests.
class FileWindow : public WindowImplBase {
public:
    FileWindow(std::wstring folder, std::wstring file) : folder_(std::move(folder)), file_(std::move(file)) {}
    std::wstring windowClassName() const override { return L"FileWindow"; }
    std::wstring skinFolder() override { return folder_; }
    std::wstring skinFile() override { return file_; }
    Control* createCustomControl(std::wstring_view name) override
    {
        // Every name is recorded before the answer, so tests can check which tags reached the
        // factory at all.
        asked.emplace_back(name);
        // nullptr for any other name makes the reader report the tag as an unknown control, as the
        // Broken.xml case checks.
        return name == L"Video" ? new VideoStandIn : nullptr;
    }
    void onSkinLoaded() override { skinLoaded = true; }
    using WindowImplBase::requireSkinImages;
    std::vector<std::wstring> asked;
    bool skinLoaded = false;

private:
    std::wstring folder_, file_;
};

}  // namespace

TEST(Skin, MissingOrBrokenSkinFileFailsCreateWithoutEndingTheProcess)
{
    useHeadless();
    TempFolder folder;
    folder.write("UI/English/Broken.xml", "<Window>\n<VerticalLayout>\n<Nonsense/>\n</VerticalLayout>\n</Window>\n");
    FileWindow missing(L"UI/", L"English/Missing.xml");
    // stderr is captured so the toolkit's own report of the failed create can be compared word for
    // word.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(missing.create(nullptr, L"x", Style::Popup, 0));
    // unless the window says it in its own words, the toolkit does
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "DuiLib: window \"FileWindow\" not created: UI/English/Missing.xml: No such file or directory\n");
    EXPECT_FALSE(missing.isWindow());
    EXPECT_FALSE(missing.skinLoaded);
    // the file and the system's reason
    EXPECT_EQ(missing.skinError(), "UI/English/Missing.xml: No such file or directory");

    FileWindow broken(L"UI/", L"English/Broken.xml");
    EXPECT_FALSE(broken.create(nullptr, L"x", Style::Popup, 0));
    EXPECT_NE(broken.skinError().find("Broken.xml:3: unknown control <Nonsense>"), std::string::npos)
        << broken.skinError();
    // <Window> and <VerticalLayout> are built in and never reach the factory; only the unknown tag
    // does.
    EXPECT_EQ(broken.asked, std::vector<std::wstring>{L"Nonsense"});
}

TEST(Skin, ErrorsNameTheLineAndTheReason)
{
    struct Case {
        const char* xml;
        const char* expected;
    } cases[] = {
        {"<Window>\n<VerticalLayout>\n</Window>", "skin:2:"},
        {"<Dialog>\n<Label/>\n</Dialog>", "skin:1: the root element is not <Window>"},
        {"<Window>\n<Font name='DejaVu Sans' size='12'/>\n</Window>", "skin:1: <Window> holds no control"},
        {"<Window>\n<Label/>\n<Label/>\n</Window>", "skin:3: more than one root control"},
        {"<Window>\n<Label>\n<Button/>\n</Label>\n</Window>", "skin:3: <Label> cannot hold controls"},
        {"<Window>\n<VerticalLayout>\n<HorizontalLayout>\n<Gadget/>\n</HorizontalLayout>\n</VerticalLayout>\n</Window>",
         "skin:4: unknown control <Gadget>"},
        {"", "skin:0:"},
    };
    for (const Case& c : cases) {
        // A fresh manager per case, so fonts or state from one skin cannot carry into the next.
        PaintManager manager(nullptr);
        std::string error;
        Control* root = loadSkinText(c.xml, manager, nullptr, error);
        EXPECT_EQ(root, nullptr) << c.xml;
        // root is expected to be null, and deleting null does nothing; a tree returned by mistake
        // is still freed.
        delete root;
        // rfind with position 0 can only match at the start, so this checks that the error begins
        // with the expected prefix.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got \"" << error << "\" for " << c.xml;
    }
}

TEST(Skin, UnknownTagsGoToTheWindowsCustomControlFactory)
{
    useHeadless();
    TempFolder folder;
    folder.write("UI/English/Zone.xml",
                 "<Window size='300,200'>\n<VerticalLayout>\n<Video name='video' height='100'/>\n"
                 "<Button name='b'/>\n</VerticalLayout>\n</Window>");
    FileWindow window(L"UI/", L"English/Zone.xml");
    ASSERT_TRUE(window.create(nullptr, L"x", Style::Popup, 0)) << window.skinError();
    EXPECT_TRUE(window.skinLoaded);
    // VerticalLayout and Button are built in, so "Video" is the only name asked.
    EXPECT_EQ(window.asked, std::vector<std::wstring>{L"Video"});
    Control* video = window.paintManager().findControl(L"video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->className(), L"Video");
    // A name that is neither "Video" nor answered by Container gives null through the fallback.
    EXPECT_EQ(video->getInterface(L"Video"), video);
    EXPECT_EQ(video->getInterface(L"Button"), nullptr);
    // The size attribute on <Window> becomes the manager's initial size, 300 by 200.
    EXPECT_EQ(window.paintManager().initialSize(), (Size{300, 200}));
}

// Fonts are numbered in the order of their <Font> elements: 0 is 11 pixels and 1 is 20 pixels
// bold. Indices 3 and -1 lie outside the two fonts and both give defaultFont().
TEST(Skin, FontsComeByIndexAndUnknownIndicesGiveTheDefault)
{
    PaintManager manager(nullptr);
    std::string error;
    Control* root = loadSkinText("<Window><Font name='DejaVu Sans' size='11'/><Font name='DejaVu Serif' size='20' "
                                 "bold='true'/><Label/></Window>",
                                 manager, nullptr, error);
    ASSERT_NE(root, nullptr) << error;
    // The fonts stay in the manager after the tree is deleted.
    delete root;
    ASSERT_EQ(manager.fontCount(), 2);
    EXPECT_EQ(manager.font(0)->pixelSize(), 11);
    EXPECT_EQ(manager.font(1)->pixelSize(), 20);
    EXPECT_TRUE(manager.font(1)->bold());
    EXPECT_EQ(manager.font(3), defaultFont());
    EXPECT_EQ(manager.font(-1), defaultFont());
    // A bigger font measures bigger.
    EXPECT_GT(manager.measureText(L"Scene", 1).cx, manager.measureText(L"Scene", 0).cx);
}

TEST(Skin, AttributesReachTheControls)
{
    PaintManager manager(nullptr);
    std::string error;
    Control* root = loadSkinText(
        "<Window><VerticalLayout inset='1,2,3,4' childpadding='5'>"
        "<Label name='l' text='Gr\xC3\xB6\xC3\x9F" "e' tooltip='tip' userdata='7' padding='-2,3,4,-5' bkcolor='#FF102030'"
        " width='40' height='20' minwidth='10' maxheight='30' font='1' visible='false'/>"
        "<Option name='o' group='g' selected='true' enabled='false'/>"
        "<Combo name='c' dropboxsize='0,120' itemfont='2' itemtextpadding='5,1,5,1' itemselectedbkcolor='0xFFC1E3FF'/>"
        "<Edit name='e' maxchar='4' text='abcdef'/>"
        "</VerticalLayout></Window>",
        manager, nullptr, error);
    ASSERT_NE(root, nullptr) << error;
    // The tree is attached before any control is looked up by name through the manager.
    manager.attachRoot(root);
    auto* l = manager.findControl(L"l");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text(), L"Gr\u00F6\u00DFe");
    EXPECT_EQ(l->toolTip(), L"tip");
    EXPECT_EQ(l->userData(), L"7");
    EXPECT_EQ(l->padding(), (Rect{-2, 3, 4, -5}));
    // The colour is given as #AARRGGBB here; the Combo below uses the 0x form for the same kind of
    // value.
    EXPECT_EQ(l->bkColor(), 0xFF102030u);
    EXPECT_EQ(l->fixedWidth(), 40);
    EXPECT_EQ(l->fixedHeight(), 20);
    EXPECT_EQ(l->minWidth(), 10);
    EXPECT_EQ(l->maxHeight(), 30);
    EXPECT_EQ(l->font(), 1);
    EXPECT_FALSE(l->isVisible());
    auto* o = dynamic_cast<Option*>(manager.findControl(L"o"));
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->isSelected());
    EXPECT_EQ(o->group(), L"g");
    EXPECT_FALSE(o->isEnabled());
    auto* c = dynamic_cast<Combo*>(manager.findControl(L"c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->dropBoxSize(), (Size{0, 120}));
    // The index 2 is stored as written, even though this skin declares no fonts.
    EXPECT_EQ(c->listInfo().font, 2);
    EXPECT_EQ(c->listInfo().textPadding, (Rect{5, 1, 5, 1}));
    EXPECT_EQ(c->listInfo().selectedBkColor, 0xFFC1E3FFu);
    auto* e = dynamic_cast<Edit*>(manager.findControl(L"e"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), L"abcd");  // maxchar applies to the skin's text too
    // The root is the VerticalLayout, the one control that <Window> holds.
    auto* layout = dynamic_cast<Container*>(root);
    EXPECT_EQ(layout->inset(), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(layout->childPadding(), 5);
}

// A spec is either a bare file name or key='value' pairs, and a quoted value may hold spaces. A
// spec without a file, or with an unclosed quote, fails.
TEST(Skin, ImageStringsParseAsSkinsWriteThem)
{
    ImageSpec spec;
    ASSERT_TRUE(parseImageSpec(L"file='ComboNormal.png' corner='5,4,28,4'", spec));
    EXPECT_EQ(spec.file, L"ComboNormal.png");
    EXPECT_EQ(spec.corner, (Rect{5, 4, 28, 4}));
    ASSERT_TRUE(parseImageSpec(L"OptionNormal.png", spec));
    EXPECT_EQ(spec.file, L"OptionNormal.png");
    ASSERT_TRUE(parseImageSpec(L"file='a b.png' source='0,0,10,10' dest='1,2,3,4' fade='128'", spec));
    EXPECT_EQ(spec.file, L"a b.png");
    EXPECT_EQ(spec.source, (Rect{0, 0, 10, 10}));
    EXPECT_EQ(spec.dest, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(spec.fade, 128);
    EXPECT_FALSE(parseImageSpec(L"corner='1,1,1,1'", spec));
    EXPECT_FALSE(parseImageSpec(L"file='unterminated", spec));
}

// Every skin we ship and every test skin must build, so a broken skin fails
// here and not at a user's start-up.
TEST(Skin, EverySkinWeShipLoads)
{
    // Counting the skins makes the test fail rather than pass with nothing checked when neither
    // folder holds any.
    int checked = 0;
    for (const char* base : {TREMAVEN_SOURCE_DIR "/data/UI", DUILIB_TEST_SKINS}) {
        // A folder that does not exist is skipped, not treated as an error.
        if (!std::filesystem::is_directory(base))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
            if (entry.path().extension() != ".xml")
                continue;
            PaintManager manager(nullptr);
            std::string error;
            Control* root = loadSkinFile(entry.path().string(), manager,
                                         [](std::wstring_view tag) -> Control* {
                                             return tag == L"Video" ? new VideoStandIn : nullptr;
                                         },
                                         error);
            EXPECT_NE(root, nullptr) << error;
            delete root;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// Skins and their pictures are files from outside: absurd sizes and broken
// pictures must give a usable window, not a crash or a huge allocation.
TEST(Skin, DamagedValuesAndPicturesAreContained)
{
    useHeadless();
    TempFolder folder;
    // A PNG signature and header that claim 100000 x 100000 pixels, then nothing.
    const unsigned char huge[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                  0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    folder.write("huge.png", std::string(reinterpret_cast<const char*>(huge), sizeof huge));
    folder.write("garbage.png", "not a picture at all");
    // The window size, a 2000000000-pixel font, corners larger than the picture, an enormous
    // height and a negative width are all out of range.
    TestWindow window("<Window size='99999999,-5'><Font name='DejaVu Sans' size='2000000000'/>"
                      "<VerticalLayout bkcolor='#FF00FF00'>"
                      "<Button name='a' height='20' normalimage='huge.png'/>"
                      "<Button name='b' height='20' normalimage=\"file='garbage.png' corner='999,999,999,999'\"/>"
                      "<Label name='c' height='99999999999' width='-3' text='x' font='0'/>"
                      "</VerticalLayout></Window>");
    ASSERT_TRUE(window.create(nullptr, L"w", Style::Popup, 0));
    window.setWindowRect({0, 0, 300, 100});
    window.showWindow();
    window.paintNow();
    // The font size is held to 512 pixels at most.
    EXPECT_LE(window.paintManager().font(0)->pixelSize(), 512);
    // Buttons a and b are 20 high each in the vertical layout, so y 10 falls on a and y 30 on b.
    // Both must show the layout's green, so neither damaged picture drew anything there.
    EXPECT_EQ(headless::pixel(window, {150, 10}), 0xFF00FF00u);
    EXPECT_EQ(headless::pixel(window, {150, 30}), 0xFF00FF00u);
    // The negative width ends up as 0.
    EXPECT_EQ(window.paintManager().findControl(L"c")->fixedWidth(), 0);

    window.setWindowRect({0, 0, 100000, 100000});
    // A 100000 by 100000 request is cut to MaxClientSize in both directions.
    EXPECT_EQ(window.paintManager().clientSize(), (Size{PaintManager::MaxClientSize, PaintManager::MaxClientSize}));
}

// A window that requires its skin's pictures reads every one as the skin
// loads, also those drawn only when hot or selected, and is not made when
// one cannot be read: the skin's error names the picture where it was
// looked for, and why. Without the requirement the same skin makes a
// window and the picture is left out.
TEST(Skin, RequiredPicturesAreReadAsTheSkinLoads)
{
    useHeadless();
    TempFolder folder;
    folder.write("UI/English/Pictures.xml",
                 "<Window size='100,40'><HorizontalLayout>"
                 "<Option name='box' normalimage=\"file='Normal.png'\" selectedimage=\"file='Selected.png' "
                 "corner='1,1,1,1'\"/></HorizontalLayout></Window>");
    // Writes a 4 by 4 PNG filled with cairo's default source, opaque black.
    const auto picture = [&](const char* name) {
        sample::png((folder.path() / "UI/English" / name).string(), 4, 4,
                    [](cairo_t* cr) { cairo_paint(cr); });
    };
    struct Case {
        const char* name;
        std::function<void()> damage;  // of Selected.png
        std::string error;             // empty: the window is made
    };
    const Case cases[] = {
        {"whole", [] {}, ""},
        {"missing", [&] { std::filesystem::remove(folder.path() / "UI/English/Selected.png"); },
         "UI/English/Selected.png: No such file or directory"},
        {"junk", [&] { folder.write("UI/English/Selected.png", "not a picture at all"); },
         "UI/English/Selected.png: not a picture that can be read ("},
        {"cut", [&] {
             // The first half of a valid PNG: the signature is right, but the data stops partway.
             const std::string bytes = folder.read("UI/English/Normal.png");
             folder.write("UI/English/Selected.png", bytes.substr(0, bytes.size() / 2));
         },
         "UI/English/Selected.png: not a picture that can be read ("},
        {"empty", [&] { folder.write("UI/English/Selected.png", ""); }, "UI/English/Selected.png: the file is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // each case on a fresh cache: a failed read is remembered
        shutdownToolkit();
        // Both pictures are rewritten before each case's damage, so every case starts from two
        // readable files.
        picture("Normal.png");
        picture("Selected.png");
        c.damage();
        FileWindow required(L"UI/", L"English/Pictures.xml");
        // With the requirement on, create reads every picture in the skin, the selected image
        // included, before the window is made.
        required.requireSkinImages(true);
        testing::internal::CaptureStderr();
        EXPECT_EQ(required.create(nullptr, L"x", Style::Popup, 0), c.error.empty());
        // The captured output is dropped; only skinError is compared here.
        testing::internal::GetCapturedStderr();
        // A prefix compare, because the reason after "(" varies. An empty expectation matches any
        // error, so the whole case checks only that create succeeds.
        EXPECT_EQ(required.skinError().substr(0, c.error.size()), c.error) << required.skinError();
        EXPECT_EQ(required.skinLoaded, c.error.empty());

        // The same skin without the requirement still makes a window, even with Selected.png
        // missing or damaged.
        FileWindow tolerant(L"UI/", L"English/Pictures.xml");
        EXPECT_TRUE(tolerant.create(nullptr, L"x", Style::Popup, 0)) << tolerant.skinError();
    }
}

// A picture outside a skin (a window's icon) comes as plain words, top row
// first, not premultiplied as the skin's drawing keeps them; one that
// cannot be read says why.
TEST(Skin, PicturesOutsideSkinsComeAsPlainWords)
{
    TempFolder folder;
    // A 1 by 2 picture: the top pixel is red at alpha 128, the bottom opaque blue.
    sample::png((folder.path() / "icon.png").string(), 1, 2, [](cairo_t* cr) {
        // 128 / 255.0 makes the stored alpha byte exactly 0x80.
        cairo_set_source_rgba(cr, 1, 0, 0, 128 / 255.0);
        cairo_rectangle(cr, 0, 0, 1, 1);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, 0, 1, 1, 1);
        cairo_fill(cr);
    });
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    std::string problem;
    ASSERT_TRUE(readPicture((folder.path() / "icon.png").string(), width, height, argb, problem)) << problem;
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 2);
    // The top pixel comes back as 0x80FF0000, with red at full 0xFF beside the alpha. Cairo keeps
    // it premultiplied, with red near 0x80. The top row comes first.
    EXPECT_EQ(argb, (std::vector<uint32_t>{0x80FF0000u, 0xFF0000FFu}));

    folder.write("junk.png", "not a picture at all");
    EXPECT_FALSE(readPicture((folder.path() / "junk.png").string(), width, height, argb, problem));
    EXPECT_EQ(problem.rfind("not a picture that can be read (", 0), 0u) << problem;
    // For a missing file, the problem is only the system's reason, without the file name that
    // skinError puts in front.
    EXPECT_FALSE(readPicture((folder.path() / "none.png").string(), width, height, argb, problem));
    EXPECT_EQ(problem, "No such file or directory");
}
