// The transition panel and the review buttons drawn at the trainer's two
// common screen sizes over a video frame: every text and button inside its
// dialog and the dialog inside the screen, and readable sizes. With
// TREMAVEN_SHOTS set, each picture is kept there as a PNG.
#include <png.h>

#include <cstdlib>

#include "GUIButton.h"
#include "GUILabel.h"
#include "GuiFixture.h"
#include "Translations.h"

namespace {

struct Size {
    int width, height;
};

class Screenshot : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override
    {
        guitest::screenWidth = float(GetParam().width);
        guitest::screenHeight = float(GetParam().height);
        gameplay::GameLink::install(nullptr, guitest::screen);
        std::filesystem::copy(TREMAVEN_SOURCE_DIR "/data/res", "res", std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(TREMAVEN_SOURCE_DIR "/data/Translations.ini", "Translations.ini");
        guitest::copyShippedGUI("GUI");
        setTranslations(Translations::create("", "English"));
        setGUISoundOpener(guitest::openRecorded);
        manager = GUIManager::create("GUI");
        ASSERT_TRUE(manager);
        setGUIManager(manager);
        root = GUIRoot::create();
        manager->setRoot(root);
        makeVideoFrame();
    }
    void TearDown() override
    {
        frameSprite.reset();
        frameTexture.reset();
        root.reset();
        manager.reset();
        setGUIManager(nullptr);
        setGUISoundOpener(nullptr);
        setTranslations(nullptr);
        gameplay::GameLink::install(nullptr, nullptr);
        guitest::screenWidth = 1920;
        guitest::screenHeight = 1080;
    }

    // A 1280 x 720 frame standing in for the video: a bright sky, a dark
    // ground and a light figure, so the panel is seen over both.
    void makeVideoFrame()
    {
        const int w = 1280, h = 720;
        std::vector<uint32_t> pixels(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int row = h - 1 - y;  // GL rows start at the bottom
                uint32_t r = 90 + 120 * (h - row) / h, g = 150 + 80 * (h - row) / h, b = 230;
                if (row > h * 0.6)
                    r = 60, g = 70 + (x / 40 % 2) * 20, b = 40;
                if (std::abs(x - 640) < 60 && row > 250 && row < 560)
                    r = g = b = 235;
                pixels[size_t(y) * w + x] = 0xFF000000u | (b << 16) | (g << 8) | r;
            }
        frameTexture = GUITexture::create(w, h, pixels.data());
        frameSprite = GUISprite::create(frameTexture);
    }

    // The frame letterboxed, then the layer, read back.
    std::vector<unsigned char> draw(GUILayer& layer)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const float scale = std::min(guitest::screenWidth / 1280, guitest::screenHeight / 720);
        const float w = 1280 * scale, h = 720 * scale;
        frameSprite->getBatch()->start();
        frameSprite->draw(gameplay::Rectangle((guitest::screenWidth - w) / 2, (guitest::screenHeight - h) / 2, w, h),
                          gameplay::Rectangle(0, 0, 1280, 720));
        frameSprite->getBatch()->finish();
        layer.draw(16);
        return context.readPixels();
    }

    void keep(const std::vector<unsigned char>& pixels, const std::string& name)
    {
        const char* folder = std::getenv("TREMAVEN_SHOTS");
        if (!folder)
            return;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = GetParam().width;
        image.height = GetParam().height;
        image.format = PNG_FORMAT_RGBA;
        const std::string path = std::string(folder) + "/" + name + "-" + std::to_string(GetParam().width) + "x" +
                                 std::to_string(GetParam().height) + ".png";
        // bottom row first: a negative stride writes it last
        const int stride = -int(image.width) * 4;
        EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), stride, nullptr)) << path;
    }

    // The text's box as the label writes it, centred about its position.
    gameplay::Rectangle textBox(const GUILabel& label) const
    {
        float w, h;
        manager->getFont()->measureText(label.getPointSize(), label.getText(), w, h);
        return gameplay::Rectangle(label.getAbsoluteX() - w / 2, label.getAbsoluteY() - h / 2, w, h);
    }

    static bool inside(const gameplay::Rectangle& inner, const gameplay::Rectangle& outer)
    {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
               inner.y + inner.height <= outer.y + outer.height;
    }
    static gameplay::Rectangle box(const GUIElement& e)
    {
        return gameplay::Rectangle(e.getAbsoluteX(), e.getAbsoluteY(), e.getWidth(), e.getHeight());
    }

    GlContext context{GetParam().width, GetParam().height};
    guitest::EngineGlState glState;
    TempFolder folder;
    std::shared_ptr<GUIManager> manager;
    std::shared_ptr<GUIRoot> root;
    std::shared_ptr<GUITexture> frameTexture;
    std::shared_ptr<GUISprite> frameSprite;
};

}  // namespace

TEST_P(Screenshot, TransitionPanel)
{
    const auto panel = GUILayer::create("GUI/Transition.xml");
    ASSERT_TRUE(panel);
    const GUIElement& dialog = *panel->getChildren()[0];
    const gameplay::Rectangle screen = guitest::screen();
    EXPECT_TRUE(inside(box(dialog), screen));

    struct Shot {
        const char* name;
        const char* title;
        const char* message;
        const char* time;
    };
    const Shot shots[] = {
        {"transition-countdown", "SceneReady", "GetReady", "5"},
        {"transition-space", "SceneReady", "GetReady", "Press Space to Start"},
        {"transition-complete", "SceneComplete", "LoadingAAR", " "},
        {"transition-loading", "SceneLoading", " ", "3"},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        root->setText("TitleValue", s.title);
        root->setText("MessageValue", s.message);
        root->setText("TimeValue", s.time);
        for (const char* name : {"TitleValue", "MessageValue", "TimeValue"}) {
            const auto& label = *static_cast<GUILabel*>(root->getControls()->find(name));
            EXPECT_GE(label.getPointSize(), std::string(name) == "TitleValue" ? 40 : 28) << name;
            EXPECT_TRUE(inside(textBox(label), box(dialog))) << name << " \"" << label.getText() << "\"";
        }
        const auto pixels = draw(*panel);
        keep(pixels, s.name);
        // The panel covers the centre of the screen with its dark fill.
        const unsigned char* centre =
            GlContext::pixelAt(pixels, GetParam().width, GetParam().height, int(dialog.getAbsoluteX()) + 40,
                               int(dialog.getAbsoluteY() + dialog.getHeight() / 2));
        EXPECT_LT(centre[0] + centre[1] + centre[2], 200);
    }
}

TEST_P(Screenshot, ReviewDialog)
{
    const auto review = GUILayer::create("GUI/AARDialog.xml");
    ASSERT_TRUE(review);
    const GUIElement& dialog = *review->getChildren()[0];
    EXPECT_TRUE(inside(box(dialog), guitest::screen()));
    // The top right corner: the review form's slider and play controls run
    // along the bottom, under the dialog's lowest edge.
    EXPECT_LT(dialog.getAbsoluteY() + dialog.getHeight(), guitest::screenHeight / 2);
    EXPECT_GT(dialog.getAbsoluteX(), guitest::screenWidth / 2);
    for (const char* name : {"ReplayButton", "BackButton"}) {
        SCOPED_TRACE(name);
        const auto& button = *static_cast<GUIButton*>(root->getControls()->find(name));
        const gameplay::Rectangle place = button.getFrames().getDestRect();
        EXPECT_TRUE(inside(place, box(dialog)));
        float w, h;
        manager->getFont()->measureText(34, button.getText(), w, h);
        EXPECT_LT(w, place.width - 40) << "caption \"" << button.getText() << "\" fits its button";
        EXPECT_NE(button.getText(), name) << "a translated caption";
    }
    const auto pixels = draw(*review);
    keep(pixels, "review");
    // White captions on the buttons' blue: only their strokes cover it, so
    // nothing in a caption's box is dark (glyphs drawn without their
    // alpha leave black boxes there).
    for (const char* name : {"ReplayButton", "BackButton"}) {
        SCOPED_TRACE(name);
        const auto& button = *static_cast<GUIButton*>(root->getControls()->find(name));
        const gameplay::Rectangle place = button.getFrames().getDestRect();
        float w, h;
        manager->getFont()->measureText(34, button.getText(), w, h);
        int dark = 0;
        for (int y = int(place.y + (place.height - h) / 2); y < int(place.y + (place.height + h) / 2); ++y)
            for (int x = int(place.x + (place.width - w) / 2); x < int(place.x + (place.width + w) / 2); ++x) {
                const unsigned char* p = GlContext::pixelAt(pixels, GetParam().width, GetParam().height, x, y);
                dark += p[0] + p[1] + p[2] < 120;
            }
        EXPECT_EQ(dark, 0);
    }

    // Pressed, the replay button shows its pressed frame.
    const auto& replay = *static_cast<GUIButton*>(root->getControls()->find("ReplayButton"));
    const gameplay::Rectangle place = replay.getFrames().getDestRect();
    ASSERT_TRUE(review->mouseDown(int(place.x + 10), int(place.y + 10)));
    keep(draw(*review), "review-pressed");
    review->mouseUp(0, 0);
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, Screenshot, ::testing::Values(Size{1920, 1080}, Size{1366, 768}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });
