// The shot appearance the installation ships ("data/Options/Options.ini"),
// on the sample scene played by the real player at 1920 x 1080: a hit on
// the sample's red target is seen at once, hits and misses are told apart
// at a glance and from the targets' red, and both are large enough for the
// screen. The picture is kept as screens/shipped-markers.png.
#include <cmath>
#include <thread>

#include "GameTestSupport.h"
#include "TestVideo.h"
#include "video/VideoKit.h"
#include "video/VideoManager.h"

using namespace gametest;

namespace {

// How far apart two colours are, 0 to about 441 (RGB, Euclidean).
double distance(const unsigned char* a, const unsigned char* b)
{
    return std::sqrt(double((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                            (a[2] - b[2]) * (a[2] - b[2])));
}

class ShippedOptions : public GameTest {
protected:
    ShippedOptions() : GameTest(1920, 1080)
    {
        const std::string command =
            std::string(TREMAVEN_BINARY_DIR "/tools/make_sample_scene ") + folder.path().string() + " 2";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::filesystem::create_directories("Options");
        std::filesystem::copy_file(TREMAVEN_SOURCE_DIR "/data/Options/Options.ini", "Options/Options.ini");
        setOptionsFile(Settings::create("Options/Options.ini"));
        EXPECT_TRUE(getOptionsFile());
        video = VideoManager::create(createTheoraKit(2), nullptr, 1920, 1080);
        setVideoManager(video);
        selectedScene = "Sample";
    }
    ~ShippedOptions() override
    {
        if (run)
            run->finalize();
        setVideoManager(nullptr);
        video.reset();
    }

    // Game frames of 33 ms until the clip on screen is `name` and shows a
    // frame past `frame` (bounded, for a loaded machine).
    void playUntil(const std::string& name, int frame)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            const auto current = video->getCurrentVideo();
            if (current && current->name == name && video->getCurrentFrame() > frame)
                return;
            this->frame(33);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        FAIL() << "no frame past " << frame << " of " << name;
    }
    // A window point of a video pixel.
    PixelPoint at(int x, int y) const { return video->toWindowPixels(x, y); }

    std::shared_ptr<VideoManager> video;
};

TEST_F(ShippedOptions, HitsAndMissesAreSeenAndToldApartOnTheSample)
{
    startPlaying();
    playUntil("Intro.ogv", 2);
    const PixelPoint introTarget = at(980, 520);
    run->mousePress(introTarget.x, introTarget.y);  // immediate: Left plays
    playUntil("Left.ogv", 5);
    // Left's target is queued, so Left stays on screen with both markers
    const PixelPoint hit = at(280, 520), miss = at(700, 600);
    draw(0);
    const Picture before = screen();
    run->mousePress(hit.x, hit.y);
    run->mousePress(miss.x, miss.y);
    ASSERT_EQ(branches().shots.size(), 3u);
    ASSERT_TRUE(branches().shots[1].hit);
    ASSERT_FALSE(branches().shots[2].hit);
    video->update(0);
    draw(16);
    const Picture after = screen();
    keepScreen("shipped-markers");

    const unsigned char* hitColour = after.at(hit.x, hit.y);
    const unsigned char* missColour = after.at(miss.x, miss.y);
    // (the target is one red; the video around it moves, so the miss is
    // judged by the kept picture)
    EXPECT_GT(distance(hitColour, before.at(hit.x, hit.y)), 200) << "the hit is lost on the target";
    EXPECT_GT(distance(hitColour, missColour), 250) << "hits and misses look alike";
    // a miss lands beside a target as often as not: neither marker may
    // take the colour of the targets the sample paints
    for (const auto& [what, colour] : {std::pair{"hit", hitColour}, std::pair{"miss", missColour}})
        EXPECT_GT(distance(colour, testvideo::kTargetFace), 200) << "the " << what << " is lost on the red targets";
    // each about a hundredth of the screen's width: found without a search
    for (const PixelPoint point : {hit, miss}) {
        int width = 0;
        for (int x = point.x - 60; x < point.x + 60; ++x)
            width += distance(after.at(x, point.y), before.at(x, point.y)) > 60;
        EXPECT_GE(width, 19) << "the marker at " << point.x << "," << point.y << " is too small for the screen";
    }
}

}  // namespace
