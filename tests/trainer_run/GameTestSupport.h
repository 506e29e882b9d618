// Fixtures of the run-on-screen tests: a GL context of the window's size, a
// working folder holding the shipped GUI, forms and shaders with the shot
// marker and sound, the engine's sound output on the silent device, a GUI
// manager whose clicks are recorded, the program-wide scene over a fake
// video player that draws a plain frame, and a fake game object (RunHost).
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GUIManager.h"
#include "GUISound.h"
#include "Settings.h"
#include "Translations.h"
#include "audio/AudioController.h"
#include "audio/AudioSource.h"
#include "core/FileSystem.h"
#include "game/GameLink.h"
#include "graphics/RenderState.h"
#include "graphics/SpriteBatch.h"
#include "graphics/Texture.h"
#include "gui/GuiFixture.h"
#include "run/AARDialog.h"
#include "run/GameMain.h"
#include "run/RunHost.h"
#include "run/TransitionDialog.h"
#include "services/GameSettings.h"
#include "services/ProgramState.h"
#include "services/Services.h"
#include "services/SpaceToStart.h"
#include "support/GlContext.h"
#include "support/LogCapture.h"
#include "trainer_model/PlaybackTestSupport.h"
#include "ui/ControlFactory.h"
#include "ui/Form.h"
#include "ui/ImageControl.h"
#include "ui/Slider.h"
#include "ui/Theme.h"
#include "video/VideoLayout.h"

// What the tests read of a run beyond its public face.
struct GameMainTestAccess {
    static gameplay::AudioSource* shotSound(const GameMain& run) { return run.shotSound; }
};

namespace gametest {

inline gameplay::Rectangle& viewport()
{
    static gameplay::Rectangle rectangle;
    return rectangle;
}

// An RGBA picture, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// How many pixels of the box [left, right) x [top, bottom) of a picture are
// within `tolerance` of `rgb` (0xRRGGBB) on every channel.
inline int pixelsNear(const Picture& picture, int left, int top, int right, int bottom, unsigned rgb,
                      int tolerance = 40)
{
    int count = 0;
    for (int y = std::max(0, top); y < std::min(picture.height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(picture.width, right); ++x) {
            const unsigned char* p = picture.at(x, y);
            count += std::abs(p[0] - int(rgb >> 16 & 0xFF)) <= tolerance &&
                     std::abs(p[1] - int(rgb >> 8 & 0xFF)) <= tolerance &&
                     std::abs(p[2] - int(rgb & 0xFF)) <= tolerance;
        }
    return count;
}

inline bool writePng(const std::filesystem::path& path, int width, int height, const unsigned char* rgba,
                     int stride)
{
    std::filesystem::create_directories(path.parent_path());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba, stride, nullptr) != 0;
}

// The fake player of the model tests, with the run's side added: a plain
// frame drawn letterboxed as the real player draws it, the real mapping
// between window and video pixels, and the replay calls recorded.
class ScreenVideoPlayer : public FakeVideoPlayer {
public:
    ScreenVideoPlayer(int windowWidth, int windowHeight)
        : destination(letterbox(windowWidth, windowHeight, 1280, 720)), windowWidth(windowWidth),
          windowHeight(windowHeight)
    {
    }
    ~ScreenVideoPlayer() override { releaseFrame(); }

    // A 1280 x 720 frame of `rgb` (0xRRGGBB), or the picture given.
    void setFrame(unsigned rgb)
    {
        std::vector<unsigned char> pixels(size_t(1280) * 720 * 3);
        for (size_t i = 0; i < pixels.size(); i += 3) {
            pixels[i] = (rgb >> 16) & 0xFF;
            pixels[i + 1] = (rgb >> 8) & 0xFF;
            pixels[i + 2] = rgb & 0xFF;
        }
        setFrame(pixels);
    }
    void setFrame(const std::vector<unsigned char>& rgbRows)
    {
        releaseFrame();
        gameplay::Texture* texture = gameplay::Texture::create(GL_RGB, 1280, 720, rgbRows.data());
        batch = gameplay::SpriteBatch::create(texture);
        texture->release();
    }
    void releaseFrame()
    {
        delete batch;
        batch = nullptr;
    }

    void update(float seconds) override { updates.push_back(seconds); }
    void render() override
    {
        ++renders;
        if (!batch)
            return;
        batch->start();
        // the picture's first row at the top
        batch->draw(destination.x, destination.y, destination.width, destination.height, 0, 0, 1, 1,
                    gameplay::Vector4(1, 1, 1, 1));
        batch->finish();
    }
    float getCurrentFrameRate() const override { return frameRate; }
    bool startReplay() override
    {
        calls.push_back("replay");
        ++replays;
        return true;
    }
    void resumeReplay() override { calls.push_back("resume replay"); }
    void pauseReplay() override { calls.push_back("pause replay"); }
    void seekReplay(int percent) override { calls.push_back("seek " + std::to_string(percent)); }
    int getReplayPosition() const override { return replayPosition; }
    // As the real player: by the layout of the clip on screen.
    PixelPoint toVideoPixels(float x, float y) const override
    {
        const PixelPoint size = currentSize();
        return windowToVideo(letterbox(windowWidth, windowHeight, size.x, size.y), size.x, x, y);
    }
    PixelPoint toWindowPixels(int x, int y) const override
    {
        const PixelPoint size = currentSize();
        return videoToWindow(letterbox(windowWidth, windowHeight, size.x, size.y), size.x, x, y);
    }
    // The picture size of the clip on screen: `sizes` by its name, else 1280 x 720.
    PixelPoint currentSize() const
    {
        const auto found = current ? sizes.find(current->name) : sizes.end();
        return found == sizes.end() ? PixelPoint{1280, 720} : found->second;
    }

    // The calls since the last take.
    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

    gameplay::Rectangle destination;  // of a 1280 x 720 clip
    int windowWidth, windowHeight;
    std::map<std::string, PixelPoint> sizes;  // clips of other sizes, by name
    std::vector<float> updates;
    float frameRate = 0;
    int replayPosition = 0;
    int replays = 0;
    int renders = 0;

private:
    gameplay::SpriteBatch* batch = nullptr;
};

// The game object: records what a run asks of it, and keeps a replay
// request as a flag the way the trainer's game object does.
class FakeHost : public RunHost {
public:
    void requestReplay() override
    {
        replayRequested = true;
        ++replayRequests;
    }
    void openSceneList() override { ++sceneListRequests; }

    bool replayRequested = false;
    int replayRequests = 0;
    int sceneListRequests = 0;
};

inline void copyFolder(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::create_directories(to);
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// The working folder and services a run needs, for a window of the given
// size. The run itself is made by the test (makeRun), after it has changed
// whatever files or settings it is about.
class GameTest : public ::testing::Test {
protected:
    explicit GameTest(int windowWidth = 256, int windowHeight = 144)
        : gl(windowWidth, windowHeight), player(std::make_shared<ScreenVideoPlayer>(windowWidth, windowHeight))
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        guitest::copyShippedGUI("GUI");
        copyFolder(TREMAVEN_SOURCE_DIR "/data/res", "res");
        copyFolder(TREMAVEN_BINARY_DIR "/trainer_media/res", "res");
        std::filesystem::copy_file(TREMAVEN_SOURCE_DIR "/data/Translations.ini", "Translations.ini");
        gameplay::FileSystem::setResourcePath((folder.path().string() + "/").c_str());
        viewport() = gameplay::Rectangle(0, 0, float(windowWidth), float(windowHeight));
        gameplay::GameLink::install(nullptr, [] { return viewport(); });
        gameplay::RenderState::initialize();
        audio.initialize();
        startFreshLog();
        guitest::playedSounds.clear();
        setGUISoundOpener(guitest::openRecorded);
        setTranslations(Translations::create("", "English"));
        manager = GUIManager::create("GUI");
        setGUIManager(manager);
        setVideoManager(player);
        scene = SceneManager::create();
        setSceneManager(scene);
        setRunHost(&host);
        pauseOnLastFrame = false;
        selectedScene = "Range";
        writeScene("Range", "\t<Name>Range</Name>\n\t<FirstBranch>A</FirstBranch>\n" +
                                branchText("A", "A.ogv", {{"DefaultAction", "", "B", false}}) +
                                branchText("B", "B.ogv", {}));
        player->setFrame(0x283040);
    }

    ~GameTest() override
    {
        if (run) {
            run->finalize();
            run.reset();
        }
        setGameMain(nullptr);
        setRunHost(nullptr);
        setSceneManager(nullptr);
        setVideoManager(nullptr);
        player->releaseFrame();
        setGUIManager(nullptr);
        manager.reset();
        setTranslations(nullptr);
        setGUISoundOpener(nullptr);
        setOptionsFile(nullptr);
        setGameSettings(nullptr);
        setSpaceToStart(nullptr);
        pauseOnLastFrame = false;
        selectedScene.clear();
        gameplay::Form::setFocusControl(nullptr);
        gameplay::ControlFactory::finalize();
        gameplay::Theme::finalize();
        audio.finalize();
        gameplay::RenderState::finalize();
        gameplay::GameLink::install(nullptr, nullptr);
        Log::releaseInstance();
        Log::resetForTesting();
    }

    void writeScene(const std::string& name, const std::string& body) const
    {
        folder.write("Scenes/" + name + "/Scene.xml", "<Scene>\n" + body + "</Scene>\n");
    }

    // "Options/Options.ini" with the lines given, made program-wide.
    void useOptions(const std::string& lines)
    {
        folder.write("Options/Options.ini", "[Options]\n" + lines);
        setOptionsFile(Settings::create("Options/Options.ini"));
        ASSERT_TRUE(getOptionsFile());
    }
    // "SpaceToStart.ini" with the lines given, made program-wide.
    void useSpaceToStart(const std::string& lines)
    {
        folder.write("SpaceToStart.ini", lines);
        setSpaceToStart(SpaceToStart::create(""));
    }

    // A run made program-wide as the game object makes it; why not in
    // `failure` when given.
    bool makeRun(GameMain::NoRun* failure = nullptr)
    {
        run = GameMain::create(failure);
        setGameMain(run);
        return run != nullptr;
    }
    // A run made and started.
    void startRun()
    {
        ASSERT_TRUE(makeRun()) << takeLogText();
        run->start();
    }

    // A run made, started and past its five-second countdown.
    void startPlaying()
    {
        startRun();
        frame(5001);
        ASSERT_FALSE(transitionShown());
    }

    // One frame of the game: the engine's form update, the run's update
    // and drawing over a cleared screen.
    void frame(float elapsedMs)
    {
        run->update(elapsedMs);
        gameplay::Form::updateAll(elapsedMs);
        draw(elapsedMs);
    }
    void draw(float elapsedMs)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        run->render(elapsedMs);
    }
    // What is on screen, top row first.
    Picture screen() const
    {
        const std::vector<unsigned char> gl_ = gl.readPixels();
        Picture picture{gl.width(), gl.height(), std::vector<unsigned char>(gl_.size())};
        const size_t row = size_t(gl.width()) * 4;
        for (int y = 0; y < gl.height(); ++y)
            std::copy_n(&gl_[(size_t(gl.height() - 1 - y)) * row], row, &picture.rgba[size_t(y) * row]);
        return picture;
    }
    // Keeps what is on screen as build/.../screens/<name>.png.
    void keepScreen(const std::string& name) const
    {
        const Picture picture = screen();
        const auto path = std::filesystem::path(TREMAVEN_GAME_SCREENS) / (name + ".png");
        EXPECT_TRUE(writePng(path, picture.width, picture.height, picture.rgba.data(), picture.width * 4)) << path;
    }

    // Plays the scene to its end (the last branch's video finishing).
    void playToEnd()
    {
        scene->onVideoEnd();  // A -> B
        scene->onVideoEnd();  // B ends the scene
    }

    std::string labelText(const std::string& name) const
    {
        const GUIElement* label = run->getTransitionDialog()->getRoot()->getControls()->find(name);
        return label ? label->getText() : "<none>";
    }
    bool transitionShown() const { return run->getTransitionDialog()->isShown(); }
    bool reviewShown() const { return run->getAARDialog()->isShown(); }
    bool reviewFormEnabled() const { return run->getReviewForm()->isEnabled(); }
    BranchManager& branches() const { return *scene->branchManager; }
    gameplay::Slider* slider() const
    {
        return static_cast<gameplay::Slider*>(run->getReviewForm()->findControl("videoPosition"));
    }
    gameplay::ImageControl* icon(const char* id) const
    {
        return static_cast<gameplay::ImageControl*>(run->getReviewForm()->findControl(id));
    }
    // The icon's source region as "x,y,width,height".
    std::string region(const char* id) const
    {
        const gameplay::Rectangle r = icon(id)->getSrcRegion();
        return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + "," + std::to_string(int(r.width)) + "," +
               std::to_string(int(r.height));
    }

    TempFolder folder;
    GlContext gl;
    gameplay::AudioController audio;
    std::shared_ptr<ScreenVideoPlayer> player;
    std::shared_ptr<GUIManager> manager;
    std::shared_ptr<SceneManager> scene;
    FakeHost host;
    std::shared_ptr<GameMain> run;
};

}  // namespace gametest
