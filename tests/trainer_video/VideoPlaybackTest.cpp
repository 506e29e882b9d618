// The video player on the Theora kit, drawing into a real GL frame buffer:
// every check reads the frame number painted into the video back from the
// screen, over the rectangle the video is drawn in.
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "TestVideo.h"
#include "VideoTestSupport.h"
#include "support/LoopbackAudio.h"
#include "trainer_model/PlaybackTestSupport.h"
#include "video/OpenAL_AudioInterface.h"
#include "video/VideoKit.h"

namespace {

std::string framesText(const std::vector<int>& frames)
{
    std::string out;
    for (size_t i = 0; i < frames.size();) {
        size_t j = i;
        while (j + 1 < frames.size() && frames[j + 1] == frames[j] + 1)
            ++j;
        out += (out.empty() ? "" : " ") + std::to_string(frames[i]) +
               (j > i ? "-" + std::to_string(frames[j]) : "");
        i = j + 1;
    }
    return out;
}

}  // namespace

class VideoPlaybackTest : public VideoPlayerTest {
protected:
    VideoPlaybackTest() : VideoPlayerTest(640, 480)
    {
        makePlayer(createTheoraKit(2));
        EXPECT_TRUE(player);
    }

    void writeClip(const std::string& name, testvideo::VideoSpec spec)
    {
        std::filesystem::create_directories("Scenes/Range");
        std::string error;
        ASSERT_TRUE(testvideo::writeVideo("Scenes/Range/" + name, spec, nullptr, &error)) << error;
    }
    static testvideo::VideoSpec clip(int frames, int fps = 25, int width = 320, int height = 180)
    {
        testvideo::VideoSpec spec;
        spec.width = width;
        spec.height = height;
        spec.frames = frames;
        spec.fpsNumerator = fps;
        return spec;
    }

    // Waits (bounded) until the clip on screen has decoded its first due
    // frame, or, for live play (`newest`), every frame its clock has
    // reached; or until it has ended. Each render then shows what the clock
    // asks for.
    void waitForDueFrame(bool newest = false) const
    {
        const auto video = player->getCurrentVideo();
        if (!video)
            return;
        KitClip& clip = *video->clip->kitClip();
        const int frames = video->clip->frames;
        const auto decoded = [&] {
            KitFrame first;
            if (!clip.getNextFrame(first))
                return clip.isDone();
            int due = first.number;
            while (newest && due + 1 < frames && clip.isFrameDue(due + 1))
                ++due;
            return first.number + clip.getNumReadyFrames() - 1 >= due;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!decoded() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // One game frame: update by `seconds`, then draw once the frame is there.
    void step(float seconds)
    {
        player->update(seconds);
        waitForDueFrame();
        player->render();
    }
    void firstFrame()
    {
        waitForDueFrame();
        player->render();
    }

    // The number painted into the picture on screen, read over the
    // rectangle the video is drawn in; -1 when it is not there.
    int shownNumber() const
    {
        const std::vector<unsigned char> rgba = gl.readPixels();
        const gameplay::Rectangle d = player->getDestination();
        const int x0 = int(std::ceil(d.x)), y0 = int(std::ceil(d.y));
        const int w = int(d.x + d.width) - x0, h = int(d.y + d.height) - y0;
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = GlContext::pixelAt(rgba, gl.width(), gl.height(), x0 + x, y0 + y);
                std::copy(p, p + 3, &rgb[(size_t(y) * w + x) * 3]);
            }
        return testvideo::readFrameNumber(rgb.data(), w, h, w * 3);
    }

    // Steps the replay by exact frame times, pressing play at each pause,
    // until it rewinds. Returns the frames read from the screen after each
    // change, with "|" where it paused.
    std::string replayFromScreen(float frameTime)
    {
        std::vector<std::string> parts;
        std::vector<int> frames;
        player->startReplay();
        firstFrame();
        frames.push_back(shownNumber());
        int last = player->getCurrentFrame();
        std::string lastName = player->getCurrentVideo()->name;
        player->resumeReplay();
        // It rewinds paused and stops running after the last stretch.
        for (int i = 0; i < 3000 && player->isReplayRunning(); ++i) {
            step(frameTime);
            const auto video = player->getCurrentVideo();
            if (video->name != lastName) {
                parts.push_back(lastName.substr(0, 1) + framesText(frames));
                frames.clear();
                lastName = video->name;
            } else if (player->getCurrentFrame() == last) {
                continue;
            }
            last = player->getCurrentFrame();
            frames.push_back(shownNumber());
            EXPECT_EQ(frames.back(), last);
            if (player->isReplayPaused() && player->isReplayRunning()) {
                parts.push_back(lastName.substr(0, 1) + framesText(frames) + " |");
                frames.clear();
                player->resumeReplay();
            }
        }
        parts.push_back(lastName.substr(0, 1) + framesText(frames));
        std::string out;
        for (const auto& p : parts)
            out += (out.empty() ? "" : " ") + p;
        return out;
    }
};

// Live play with a hit that does not switch, the scene's end, then the
// replay and a seek: what is on screen is the frame the player says it is.
TEST_F(VideoPlaybackTest, PlaysSeeksAndReplaysTheFramesOnScreen)
{
    writeClip("A.ogv", clip(40));
    writeClip("B.ogv", clip(20));

    folder.write("Scenes/Range/Scene.xml",
                 "<Scene>\n<FirstBranch>A</FirstBranch>\n" +
                     branchText("A", "A.ogv", {{"ZoneAction", "Door", "B", false}}) + branchText("B", "B.ogv", {}) +
                     "</Scene>\n");
    folder.write(zoneBinaryPath(zoneBasePath("Scenes/Range/A.ogv")),
                 ZoneFile().square("Door", 100, 50, 200, 120, 40).bytes);
    ASSERT_TRUE(scene->load("Range"));
    ASSERT_TRUE(scene->start());
    firstFrame();
    EXPECT_EQ(shownNumber(), 0);
    for (int i = 1; i <= 15; ++i) {
        step(0.04f);
        ASSERT_EQ(player->getCurrentFrame(), i);
        ASSERT_EQ(shownNumber(), i);
    }
    // A shot in the door, through the window pixels it is drawn at.
    const PixelPoint at = player->toWindowPixels(150, 85);
    const PixelPoint back = player->toVideoPixels(float(at.x), float(at.y));
    scene->branchManager->shoot(back.x, back.y);
    ASSERT_EQ(scene->branchManager->shots.size(), 1u);
    EXPECT_TRUE(scene->branchManager->shots[0].hit);
    for (int i = 0; i < 200 && !scene->branchManager->ended; ++i)
        step(0.04f);
    ASSERT_TRUE(scene->branchManager->ended);
    EXPECT_EQ(shownNumber(), 19);  // B's last frame stays

    EXPECT_EQ(replayFromScreen(0.04f), "A0-15 | A16-39 B0-19 A0");

    player->seekReplay(50);  // 30 of 60 replayed frames: A's frame 30
    firstFrame();
    EXPECT_EQ(player->getCurrentFrame(), 30);
    EXPECT_EQ(shownNumber(), 30);
    player->seekReplay(80);  // B's frame 8
    firstFrame();
    EXPECT_EQ(player->getCurrentVideo()->name, "B.ogv");
    EXPECT_EQ(shownNumber(), 8);
    EXPECT_EQ(player->getReplayPosition(), 80);
}

// Live play on game frames slower than the clip's: each render shows the
// newest frame the clock has reached, the ones passed over are counted as
// dropped, and the clip ends when its clock reaches its length (2.00 s).
// Game frames at the clip's rate drop nothing.
TEST_F(VideoPlaybackTest, SlowGameFramesKeepUpWithTheClockAndEndOnTime)
{
    struct Case {
        float step;
        int updates;  // until the scene ends; the first shows frame 0
        int shown, dropped, lastShown;
    };
    const Case cases[] = {
        {0.04f, 51, 50, 0, 49},
        {0.10f, 21, 20, 28, 47},  // frames 0, 2, 5, 7, 10, ... 47
    };
    writeClip("Two.ogv", clip(50));
    folder.write("Scenes/Range/Scene.xml",
                 "<Scene>\n<FirstBranch>A</FirstBranch>\n" + branchText("A", "Two.ogv", {}) + "</Scene>\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(scene->load("Range"));
        const LivePlayCount count =
            playSceneLive(c.step, [&] { waitForDueFrame(true); }, [&](int frame) { ASSERT_EQ(shownNumber(), frame); });
        EXPECT_EQ(count.updates, c.updates);
        EXPECT_EQ(count.shown, c.shown);
        EXPECT_EQ(count.dropped, c.dropped);
        EXPECT_EQ(count.lastShown, c.lastShown);
    }
}

TEST_F(VideoPlaybackTest, ExactFrameStepsShowEveryFrameInOrder)
{
    for (const int fps : {25, 30}) {
        SCOPED_TRACE(fps);
        writeClip("A.ogv", clip(45, fps));
        player->reset();
        player->setSceneName("Range");
        scene->branchManager->segments = {{"A.ogv", 44, 0}};
        EXPECT_EQ(replayFromScreen(1.0f / float(fps)), "A0-44 0");  // then rewound to 0
    }
}

// A video the branch on screen may switch to waits open with its first
// picture decoded, and only that one; switched to, it shows that picture at
// the first render and plays on from it.
TEST_F(VideoPlaybackTest, APreparedClipHoldsOnePictureAndShowsItAtOnce)
{
    writeClip("A.ogv", clip(40));
    writeClip("B.ogv", clip(40));
    player->setSceneName("Range");
    const int a = player->loadVideo("A.ogv", -1);
    const int b = player->loadVideo("B.ogv", -1);
    player->playClip(0, player->findClip(a));
    player->prepareClips({b});
    firstFrame();
    player->update(0.04f);  // opens B
    const auto next = player->findClip(b);
    ASSERT_NE(next->clip->kitClip(), nullptr);
    KitClip& waiting = *next->clip->kitClip();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waiting.getNumReadyFrames() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 10; ++i) {  // A plays on beside it
        step(0.04f);
        EXPECT_EQ(waiting.getNumReadyFrames(), 1);
    }

    player->playClip(0, next);
    player->update(0.04f);
    player->render();  // no wait: the picture is there
    EXPECT_EQ(player->getCurrentFrame(), 0);
    EXPECT_EQ(shownNumber(), 0);
    for (int i = 1; i <= 5; ++i) {
        step(0.04f);
        EXPECT_EQ(shownNumber(), i);
    }
    EXPECT_EQ(waiting.getNumDroppedFrames(), 0);
}

// A clip's sound and its clock start together once its first picture is on
// screen, however long that picture takes to come (its opening, its seek, a
// slow game frame). The sound is mixed on a loopback device as real time
// would play it, in periods of 1024 samples, a source started within a
// period getting all of it. Had the sound started at the switch, its first
// reading would come that long ahead of the clock, which would jump to it
// and drop frames. Game frames of 1/60 s then show every frame of a 30
// frames a second clip, none dropped, the clock within a frame of the sound.
TEST_F(VideoPlaybackTest, SoundAndClockStartWithTheFirstPicture)
{
    constexpr int kRate = 44100, kPeriod = 1024, kFps = 30, kFrames = 60, kQueue = 8;
    constexpr double kGameFrame = 1.0 / 60, kPeriodTime = double(kPeriod) / kRate;
    struct Case {
        const char* what;
        double wait;     // seconds from the switch to the first picture's game frame
        double phase;    // where in a mixing period the switch comes, 0 to 1
        int startFrame;  // the switch's first picture
    };
    const Case cases[] = {
        {"at once", kGameFrame, 0.0, 0},
        {"the first reading 1.5 frames ahead", 0.05, 0.5, 0},
        {"a slow first game frame", 0.1, 0.9, 0},
        {"a seek", 0.08, 0.3, 21},
    };
    LoopbackAudio audio(kRate);
    ASSERT_TRUE(audio.ok()) << "no OpenAL loopback device";
    player = VideoManager::create(createTheoraKit(2), std::make_shared<OpenAL_AudioInterfaceFactory>(), gl.width(),
                                  gl.height());
    ASSERT_TRUE(player);
    setVideoManager(player);
    testvideo::VideoSpec spec = clip(kFrames, kFps);
    spec.audioChannels = 1;
    spec.audioRate = kRate;
    writeClip("Tone.ogv", spec);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->reset();
        player->setSceneName("Range");
        const auto video = player->findClip(player->loadVideo("Tone.ogv", -1));
        ASSERT_TRUE(video);
        double now = 0, nextMix = (1 - c.phase) * kPeriodTime;
        const auto pass = [&](double seconds) {
            now += seconds;
            int periods = 0;
            for (; nextMix <= now + 1e-9; nextMix += kPeriodTime)
                ++periods;
            if (periods > 0)
                audio.play(periods * kPeriodTime);
        };

        player->playClip(c.startFrame, video);
        waitForDueFrame();  // decoding takes none of the test's time
        pass(c.wait);
        player->update(float(c.wait));
        player->render();
        ASSERT_EQ(player->getCurrentFrame(), c.startFrame);
        KitClip& kitClip = *video->clip->kitClip();
        // the frames ahead decoded, and their sound with them
        const auto waitForQueue = [&](int next) {
            const int wanted = std::min(kQueue, kFrames - next);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (kitClip.getNumReadyFrames() < wanted && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        int last = c.startFrame;
        for (int i = 0; i < 1000 && last < kFrames - 1; ++i) {
            waitForQueue(last + 1);
            pass(kGameFrame);
            player->update(float(kGameFrame));
            player->render();
            const int frame = player->getCurrentFrame();
            SCOPED_TRACE(testing::Message() << "at " << now << " s, clock " << kitClip.getTime() << " s, sound "
                                            << kitClip.getSoundTime() << " s");
            EXPECT_LE(frame, last + 1);
            EXPECT_NEAR(kitClip.getTime(), kitClip.getSoundTime(), 1.0 / kFps + 1e-4);
            last = frame;
        }
        EXPECT_EQ(last, kFrames - 1);
        EXPECT_EQ(kitClip.getNumDroppedFrames(), 0);
    }
    setVideoManager(nullptr);
    player.reset();  // its sound sources go before the device
}

// The replay drops nothing, however far a step moves its clock.
TEST_F(VideoPlaybackTest, TheReplayShowsEveryFrameOnLongSteps)
{
    writeClip("A.ogv", clip(45));
    player->setSceneName("Range");
    scene->branchManager->segments = {{"A.ogv", 44, 0}};
    EXPECT_EQ(replayFromScreen(0.1f), "A0-44 0");
    EXPECT_EQ(player->getCurrentVideo()->clip->kitClip()->getNumDroppedFrames(), 0);
}

TEST_F(VideoPlaybackTest, ASmallClipFillsItsLetterboxAndIsHitWhereDrawn)
{
    writeClip("Small.ogv", clip(10, 25, 350, 198));
    folder.write(zoneBinaryPath(zoneBasePath("Scenes/Range/Small.ogv")),
                 ZoneFile().square("Door", 300, 150, 340, 190, 10).bytes);
    player->setSceneName("Range");
    const int key = player->loadVideo("Small.ogv", -1);
    ASSERT_NE(key, -1);
    player->playClip(0, player->findClip(key));
    firstFrame();
    const gameplay::Rectangle d = player->getDestination();
    EXPECT_FLOAT_EQ(d.width, 640);
    EXPECT_NEAR(d.height, 640 * 198 / 350.0, 1e-3);
    EXPECT_EQ(shownNumber(), 0);
    // A click at the middle of the door's drawn area, near the picture's
    // bottom-right corner, is in the door.
    const PixelPoint click = player->toWindowPixels(320, 170);
    EXPECT_GT(float(click.y), d.y + d.height * 0.75f);
    std::string zone;
    const PixelPoint shot = player->toVideoPixels(float(click.x), float(click.y));
    EXPECT_TRUE(player->hitTest(shot.x, shot.y, 0, key, zone));
    EXPECT_EQ(zone, "Door");
    // The bars stay black; the picture's corner is not.
    const auto rgba = gl.readPixels();
    EXPECT_EQ(GlContext::pixelAt(rgba, 640, 480, 320, int(d.y) - 2)[0], 0);
    EXPECT_EQ(GlContext::pixelAt(rgba, 640, 480, 320, int(d.y + d.height) + 2)[0], 0);
}

TEST_F(VideoPlaybackTest, AClipLargerThanTheFrameTextureIsRefused)
{
    writeClip("Big.ogv", clip(2, 25, 1920, 1080));
    player->setSceneName("Range");
    EXPECT_EQ(player->loadVideo("Big.ogv", -1), -1);
    EXPECT_NE(finishLog().find("Unable to load video Big.ogv: its picture is 1920x1080"), std::string::npos);
}

// The log tells the instructor why a branch will not play, in the kit's words.
TEST_F(VideoPlaybackTest, AClipTheKitRefusesIsLoggedWithItsReason)
{
    writeClip("Whole.ogv", clip(60));
    const std::string whole = folder.read("Scenes/Range/Whole.ogv");
    ASSERT_GT(whole.size(), 8000u);
    // Another format under the name, and a copy that stopped half-way.
    folder.write("Scenes/Range/Movie.ogv", std::string("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01", 9) +
                                               std::string(4000, 'x'));
    folder.write("Scenes/Range/Cut.ogv", whole.substr(0, whole.size() / 2));
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"Missing.ogv", "cannot open the file"},
        {"Movie.ogv", "not an Ogg Theora file"},
        {"Cut.ogv", "the file is cut short"},
    };
    player->setSceneName("Range");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFreshLog();
        EXPECT_EQ(player->loadVideo(c.name, -1), -1);
        const std::string log = finishLog();
        EXPECT_NE(log.find(std::string("Unable to load Theora video Scenes/Range/") + c.name + ": " + c.reason),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(std::string("Unable to load video ") + c.name + ": " + c.reason), std::string::npos)
            << log;
    }
    EXPECT_NE(player->loadVideo("Whole.ogv", -1), -1);
}

// A clip with junk bytes a third of the way in plays to its end, its last
// keyframe interval with its own pictures, and Log.html names it once: not
// at each frame, nor when the scene runs again, nor in the review.
TEST_F(VideoPlaybackTest, AClipDamagedInsideIsNamedOnceAndPlaysOn)
{
    testvideo::VideoSpec spec = clip(64);
    spec.keyframeInterval = 16;
    writeClip("Damaged.ogv", spec);
    ASSERT_GT(testvideo::writeJunkAtAThird("Scenes/Range/Damaged.ogv"), 0);
    folder.write("Scenes/Range/Scene.xml",
                 "<Scene>\n<FirstBranch>A</FirstBranch>\n" + branchText("A", "Damaged.ogv", {}) + "</Scene>\n");
    // One game frame of the clip's length, drawn once the frame due is
    // decoded; where frames were lost none may come due for a while, but the
    // queue fills with the frames after them.
    std::set<int> own;  // frames shown with their own picture
    const auto playFrame = [&] {
        player->update(0.04f);
        KitClip& clip = *player->getCurrentVideo()->clip->kitClip();
        KitFrame due;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (clip.getNumReadyFrames() < 8 && !clip.getNextFrame(due) && !clip.isDone() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        player->render();
        if (shownNumber() == player->getCurrentFrame())
            own.insert(player->getCurrentFrame());
    };
    const auto expectEndShown = [&] {
        for (int f = 48; f < 64; ++f)
            EXPECT_EQ(own.count(f), 1u) << "frame " << f;
        own.clear();
    };
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(scene->load("Range"));
        ASSERT_TRUE(scene->start());
        for (int i = 0; i < 200 && !scene->branchManager->ended; ++i)
            playFrame();
        ASSERT_TRUE(scene->branchManager->ended);
        expectEndShown();
    }
    SCOPED_TRACE("the review");
    player->startReplay();
    player->resumeReplay();
    for (int i = 0; i < 200 && player->isReplayRunning(); ++i)
        playFrame();
    EXPECT_FALSE(player->isReplayRunning());
    expectEndShown();
    const std::string log = finishLog();
    EXPECT_EQ(countOf(log, "Unable to decode part of Theora video Scenes/Range/Damaged.ogv: damaged data at byte "), 1)
        << log;
    EXPECT_EQ(countOf(log, "Error: "), 1) << log;
}
