// Theme files: images, image lists, skins and styles with their state
// overlays; the cache, the default and built-in themes, and style copies.
#include <gtest/gtest.h>
#include <png.h>

#include "UiTestSupport.h"
#include "support/FatalUnwinding.h"
#include "core/Properties.h"
#include "game/GameLink.h"
#include "graphics/Texture.h"
#include "ui/Theme.h"

using namespace gameplay;
using Overlay = Theme::Style::Overlay;

namespace {

// References change letter case (FRAMED, sliderparts, Track) so lookups must ignore case. The
// 64x32 atlas makes u divide by 64 and v by 32. unframed puts another namespace before its border,
// and Hovering's active state names a font file that is never written.
const char* const kTheme = R"(
theme test
{
    texture = atlas.png

    image arrow
    {
        region = 0, 0, 16, 8
    }

    imageList sliderParts
    {
        color = #ff000080
        image marker
        {
            region = 16, 0, 8, 8
        }
        image Track
        {
            region = 24, 0, 16, 4
            color = #00ff00ff
        }
    }

    skin framed
    {
        border
        {
            top = 2
            bottom = 4
            left = 1
            right = 3
        }
        region = 0, 8, 32, 16
    }

    skin unframed
    {
        other
        {
        }
        border
        {
            top = 5
        }
        region = 0, 0, 8, 8
    }

    style Plain
    {
        stateNormal
        {
            skin = FRAMED
            textColor = #10203040
            font = f.gpb
            fontSize = 20
            textAlignment = ALIGN_VCENTER_HCENTER
            imageList = sliderparts
            cursor = arrow
        }
    }

    style Hovering
    {
        margin
        {
            top = 7
            left = 3
        }
        stateNormal
        {
            skin = framed
            font = f.gpb
            fontSize = 18
            imageList = sliderParts
        }
        stateHover
        {
            opacity = 0.5
        }
        stateActive
        {
            skin = unframed
            font = missing.gpb
        }
    }
}
)";

class ThemeTest : public testing::Test {
protected:
    // Writes a 64x32 atlas with every byte 255 (opaque white), a font bundle as f.gpb, and the
    // theme into the scratch folder. The relative paths in the theme resolve there.
    ThemeTest() : ui(64, 64)
    {
        std::vector<uint8_t> pixels(64 * 32 * 4, 255);
        ui.folder.write("atlas.png", gfxtest::makePng(64, 32, PNG_COLOR_TYPE_RGBA, 8, pixels));
        ui.folder.write("f.gpb", uitest::fontBundle(fontbundle::Options{}));
        ui.folder.write("test.theme", kTheme);
    }

    uitest::UiFixture ui;
};

// EXPECT_FLOAT_EQ allows a few units in the last place, and the label names the image or part that
// fails.
void expectUVs(const Theme::UVs& uvs, float u1, float v1, float u2, float v2, const char* what)
{
    EXPECT_FLOAT_EQ(uvs.u1, u1) << what;
    EXPECT_FLOAT_EQ(uvs.v1, v1) << what;
    EXPECT_FLOAT_EQ(uvs.u2, u2) << what;
    EXPECT_FLOAT_EQ(uvs.v2, v2) << what;
}

}  // namespace

TEST_F(ThemeTest, ImagesListsAndSkinsFromTheAtlas)
{
    Theme* theme = Theme::create("test.theme");
    ASSERT_NE(theme, nullptr);
    Overlay* normal = theme->getStyle("plain")->getOverlay(Theme::Style::OVERLAY_NORMAL);

    // The cursor image: rows run bottom-up in the atlas.
    ASSERT_NE(normal->getCursor(), nullptr);
    // arrow's region 0,0,16,8 gives u from 0 to 16/64 = 0.25. With v flipped, it gives v from 1 -
    // 0/32 = 1 to 1 - 8/32 = 0.75.
    expectUVs(normal->getCursor()->getUVs(), 0, 1, 0.25f, 0.75f, "arrow");
    // With no colour of its own, the image is fully opaque.
    EXPECT_EQ(normal->getCursor()->getColor().w, 1.0f);

    // List images found without letter case, with the list's colour unless their own.
    Theme::ImageList* list = normal->getImageList();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->getImage("MARKER"), nullptr);
    // marker takes the list's #ff000080: red 1 and alpha 0x80, that is 128/255.
    EXPECT_FLOAT_EQ(list->getImage("marker")->getColor().x, 1.0f);
    EXPECT_NEAR(list->getImage("marker")->getColor().w, 128 / 255.0f, 1e-6);
    // Track keeps its own #00ff00ff, so green is 1.
    EXPECT_FLOAT_EQ(list->getImage("track")->getColor().y, 1.0f);
    EXPECT_EQ(list->getImage("track")->getRegion().width, 16.0f);
    EXPECT_EQ(list->getImage("nothing"), nullptr);
    // The overlay finds "Track" through its image list; a name the list lacks gives an empty
    // rectangle.
    EXPECT_EQ(normal->getImageRegion("Track").height, 4.0f);
    EXPECT_TRUE(normal->getImageRegion("nothing").isEmpty());

    // Nine parts of the framed skin: u at 0, 1, 29, 32 and v at 8, 10, 20, 24 pixels.
    Theme::Skin* skin = normal->getSkin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(normal->getBorder().right, 3.0f);
    // framed spans 0,8 to 32,24, with left border 1, right 3, top 2 and bottom 4. Its u edges are
    // 0, 1, 32-3 = 29 and 32 over 64. Its v edges are 8, 8+2 = 10, 24-4 = 20 and 24, each as 1 -
    // y/32.
    const float u[4] = {0, 1 / 64.0f, 29 / 64.0f, 0.5f};
    const float v[4] = {1 - 8 / 32.0f, 1 - 10 / 32.0f, 1 - 20 / 32.0f, 1 - 24 / 32.0f};
    for (int part = 0; part < 9; ++part) {
        // Parts run row by row. Part 4 is row 1, column 1, the centre, covering u 1 to 29 and v 10
        // to 20 pixels.
        const int row = part / 3, column = part % 3;
        expectUVs(skin->getUVs(static_cast<Theme::Skin::Part>(part)), u[column], v[row], u[column + 1], v[row + 1],
                  ("part " + std::to_string(part)).c_str());
    }
    // A border namespace that is not the skin's first child is not its border.
    Overlay* active = theme->getStyle("Hovering")->getOverlay(Theme::Style::OVERLAY_ACTIVE);
    ASSERT_NE(active, nullptr);
    EXPECT_STREQ(active->getSkin()->getId(), "unframed");
    // unframed's border names top = 5, yet the border read stays 0.
    EXPECT_EQ(active->getBorder().top, 0.0f);
    theme->release();
}

TEST_F(ThemeTest, StateOverlaysInheritFromNormal)
{
    Theme* theme = Theme::create("test.theme");
    ASSERT_NE(theme, nullptr);
    Theme::Style* plain = theme->getStyle("PLAIN");
    ASSERT_NE(plain, nullptr);
    Overlay* normal = plain->getOverlay(Theme::Style::OVERLAY_NORMAL);
    // Plain defines only stateNormal. Focus and disabled return that very overlay, while active
    // and hover return null.
    EXPECT_EQ(plain->getOverlay(Theme::Style::OVERLAY_FOCUS), normal);
    EXPECT_EQ(plain->getOverlay(Theme::Style::OVERLAY_DISABLED), normal);
    EXPECT_EQ(plain->getOverlay(Theme::Style::OVERLAY_ACTIVE), nullptr);
    EXPECT_EQ(plain->getOverlay(Theme::Style::OVERLAY_HOVER), nullptr);
    // #10203040 reads as RGBA: red 0x10 and alpha 0x40, each over 255.
    EXPECT_NEAR(normal->getTextColor().x, 0x10 / 255.0f, 1e-6);
    EXPECT_NEAR(normal->getTextColor().w, 0x40 / 255.0f, 1e-6);
    EXPECT_EQ(normal->getFontSize(), 20u);
    EXPECT_EQ(normal->getTextAlignment(), gameplay::Font::ALIGN_VCENTER_HCENTER);
    ASSERT_NE(normal->getFont(), nullptr);

    // Hover sets only the opacity; everything else, skin and font included, is normal's.
    Theme::Style* hovering = theme->getStyle("hovering");
    Overlay* base = hovering->getOverlay(Theme::Style::OVERLAY_NORMAL);
    Overlay* hover = hovering->getOverlay(Theme::Style::OVERLAY_HOVER);
    ASSERT_NE(hover, nullptr);
    // Hover is its own object, unlike Plain's focus, yet it shares normal's skin, font and image
    // list.
    EXPECT_NE(hover, base);
    EXPECT_EQ(hover->getOpacity(), 0.5f);
    EXPECT_EQ(base->getOpacity(), 1.0f);
    EXPECT_EQ(hover->getSkin(), base->getSkin());
    EXPECT_EQ(hover->getFont(), base->getFont());
    // The size 18 comes from normal; hover sets none.
    EXPECT_EQ(hover->getFontSize(), 18u);
    EXPECT_EQ(hover->getImageList(), base->getImageList());
    // Without a text colour of its own, normal's default (opaque black).
    EXPECT_EQ(base->getTextColor().w, 1.0f);
    EXPECT_EQ(base->getTextColor().x, 0.0f);
    // A font that does not load is normal's too.
    EXPECT_EQ(hovering->getOverlay(Theme::Style::OVERLAY_ACTIVE)->getFont(), base->getFont());
    EXPECT_EQ(hovering->getMargin().top, 7.0f);
    EXPECT_EQ(hovering->getMargin().left, 3.0f);
    // Margin sides left out of the file read as 0.
    EXPECT_EQ(hovering->getMargin().bottom, 0.0f);
    theme->release();
}

TEST_F(ThemeTest, AStyleCopyOwnsSeparateOverlays)
{
    Theme* theme = Theme::create("test.theme");
    ASSERT_NE(theme, nullptr);
    Theme::Style* plain = theme->getStyle("Plain");
    // The copy gives each state its own overlay, and each overlay its own skin and list images.
    // The font is shared with the original, and a state missing in the original stays null.
    Theme::Style copy(*plain);
    Overlay* normal = copy.getOverlay(Theme::Style::OVERLAY_NORMAL);
    Overlay* focus = copy.getOverlay(Theme::Style::OVERLAY_FOCUS);
    EXPECT_NE(normal, focus);
    EXPECT_NE(normal, plain->getOverlay(Theme::Style::OVERLAY_NORMAL));
    EXPECT_NE(normal->getSkin(), plain->getOverlay(Theme::Style::OVERLAY_NORMAL)->getSkin());
    EXPECT_NE(normal->getImageList()->getImage("marker"),
              plain->getOverlay(Theme::Style::OVERLAY_NORMAL)->getImageList()->getImage("marker"));
    EXPECT_EQ(normal->getFont(), plain->getOverlay(Theme::Style::OVERLAY_NORMAL)->getFont());
    EXPECT_EQ(copy.getOverlay(Theme::Style::OVERLAY_HOVER), nullptr);
    // Changing the copy's normal overlay reaches neither the copy's focus overlay nor the
    // original.
    normal->setOpacity(0.25f);
    EXPECT_EQ(focus->getOpacity(), 1.0f);
    EXPECT_EQ(plain->getOverlay(Theme::Style::OVERLAY_NORMAL)->getOpacity(), 1.0f);
    theme->release();
}

TEST_F(ThemeTest, CacheAndFailures)
{
    // A second create of the same path returns the cached theme with its count raised to 2, so
    // each create needs its own release.
    Theme* a = Theme::create("test.theme");
    Theme* b = Theme::create("test.theme");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getRefCount(), 2u);
    b->release();
    a->release();

    // Each of these fails to load: a form namespace instead of a theme, a texture that is not
    // there, no texture key, an empty file, and a file that does not exist.
    ui.folder.write("form.theme", "form f\n{\n    texture = atlas.png\n}\n");
    ui.folder.write("notexture.theme", "theme t\n{\n    texture = gone.png\n}\n");
    ui.folder.write("nokey.theme", "theme t\n{\n}\n");
    ui.folder.write("empty.theme", "");
    for (const char* path : {"form.theme", "notexture.theme", "nokey.theme", "empty.theme", "absent.theme"})
        EXPECT_EQ(Theme::create(path), nullptr) << path;
}

// A fatal error ends the program. A caller that turns it into an exception
// (the fuzz targets do) gets back the theme, its styles and its texture,
// the overlays of the style being read, and the description on the way out.
TEST_F(ThemeTest, AThemeEndingInAFatalErrorHoldsNothingOnceUnwound)
{
    // As the comment above describes, while this object lives a fatal error unwinds instead of
    // ending the program.
    const unwinding::ThrowOnFatal throwing;
    std::string styles;
    // A hundred valid styles come before the bad one, so keeping any of them would show as heap
    // growth.
    for (int i = 0; i < 100; ++i)
        styles += "    style s" + std::to_string(i) + "\n    {\n        stateNormal\n        {\n            opacity = 0.5\n"
                  "        }\n    }\n";
    // Only the last style's focus opacity, "lots", is not a number. It is read after normal, so
    // the style's finished overlays must also be given back.
    ui.folder.write("bad.theme", "theme t\n{\n    texture = atlas.png\n" + styles +
                                     "    style last\n    {\n        stateNormal\n        {\n            opacity = 0.5\n"
                                     "        }\n        stateFocus\n        {\n            opacity = lots\n        }\n"
                                     "    }\n}\n");
    testing::internal::CaptureStderr();
    int fatal = 0;
    // The theme load runs 32 times. Each run is expected to end in a fatal error, with glFinish
    // passed in and total heap growth returned.
    const long long grown = unwinding::heapGrowth(32, [] { Theme::create("bad.theme"); }, glFinish, &fatal);
    // The captured log is thrown away, since the fatal messages are expected.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fatal, 32);
    // Slack for the allocator's own keeping; a leak grows it 32 times.
    EXPECT_LT(grown, 1024);
}

TEST_F(ThemeTest, DefaultAndBuiltInThemes)
{
    // The lambda handed to GameLink::install captures nothing, so it can reach the config only
    // through a static.
    static Properties* config = nullptr;
    Properties* file = nullptr;
    {
        ui.folder.write("game.config", "ui\n{\n    theme = test.theme\n}\n");
        file = Properties::create("game.config");
        config = file;
        GameLink::install([]() { return config; }, nullptr);
        Theme* configured = Theme::getDefault();
        ASSERT_NE(configured, nullptr);
        EXPECT_STREQ(configured->getPath(), "test.theme");
        // A second call returns the same default without reading the config again.
        EXPECT_EQ(Theme::getDefault(), configured);
        // Finalizing drops the default, so the next getDefault no longer uses this config.
        Theme::finalize();
    }
    config = nullptr;
    // config is cleared before the file is deleted, so the provider never returns a freed pointer.
    delete file;
    GameLink::install(nullptr, nullptr);
    // With no config, getDefault gives a built-in theme: empty path, a texture 1 pixel wide, and
    // no named styles.
    Theme* builtIn = Theme::getDefault();
    ASSERT_NE(builtIn, nullptr);
    EXPECT_STREQ(builtIn->getPath(), "");
    EXPECT_EQ(builtIn->getTexture()->getWidth(), 1u);
    EXPECT_EQ(builtIn->getStyle("Label"), nullptr);
    // The empty style is the same object on each call. Its normal and disabled overlays are
    // shared, and it has no active overlay.
    Theme::Style* empty = builtIn->getEmptyStyle();
    EXPECT_EQ(builtIn->getEmptyStyle(), empty);
    EXPECT_EQ(empty->getOverlay(Theme::Style::OVERLAY_NORMAL), empty->getOverlay(Theme::Style::OVERLAY_DISABLED));
    EXPECT_EQ(empty->getOverlay(Theme::Style::OVERLAY_ACTIVE), nullptr);
    Theme::finalize();
}
