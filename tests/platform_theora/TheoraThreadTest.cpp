// Clips destroyed while their workers decode, managers torn down with clips
// in every state, and which clip a free worker serves. Run under the
// sanitizer builds (address and thread).
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <random>

#include "TheoraTestSupport.h"

namespace {

// Sound that goes nowhere: it makes a clip decode in one lane, as the
// trainer's clips do.
class SilentAudio : public TheoraAudioInterface {
public:
    using TheoraAudioInterface::TheoraAudioInterface;
    void queueSamples(float*, int count) override { received += count; }
    long received = 0;
};
class SilentFactory : public TheoraAudioInterfaceFactory {
public:
    TheoraAudioInterface* createInterface(TheoraVideoClip* owner, int channels, int rate) override
    {
        return new SilentAudio(owner, channels, rate);
    }
};

TEST(TheoraThreads, DestroyingClipsWhileTheyDecodeIsSafe)
{
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.width = 480;
    spec.height = 272;
    spec.frames = 40;
    spec.keyframeInterval = 20;
    spec.audioChannels = 2;
    makeClip("busy.ogv", spec);

    SilentFactory factory;

    std::mt19937 random(12345);
    TheoraVideoManager manager(3);
    manager.setAudioInterfaceFactory(&factory);
    for (int round = 0; round < 12; ++round) {
        std::vector<TheoraVideoClip*> clips;
        for (int i = 0; i < 4; ++i) {
            TheoraVideoClip* clip = manager.createVideoClip("busy.ogv");
            ASSERT_NE(clip, nullptr);
            clips.push_back(clip);
            if (i % 2)
                clip->seekToFrame(int(random() % 40));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        manager.update(0.05f);
        if (clips[0]->getNextFrame())
            clips[0]->popFrame();
        clips[1]->pause();
        clips[2]->stop();
        // Destroyed in the middle of whatever the workers are doing.
        for (TheoraVideoClip* clip : clips)
            manager.destroyVideoClip(clip);
    }
    // A manager that goes with its clips still decoding.
    auto* other = new TheoraVideoManager(2);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(other->createVideoClip("busy.ogv"), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    delete other;
}

// Holds the workers that reach a step of a clip whose name contains one of
// `names`, until opened.
class StepGate {
public:
    explicit StepGate(std::vector<std::string> names) : names(std::move(names)) {}

    void step(TheoraVideoClip* clip)
    {
        bool gated = false;
        for (const std::string& name : names)
            gated = gated || clip->getName().find(name) != std::string::npos;
        if (!gated)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        ++heldNow;
        changed.notify_all();
        changed.wait(lock, [this] { return opened; });
        --heldNow;
    }
    bool waitHeld(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return heldNow >= count; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
        changed.notify_all();
    }

private:
    const std::vector<std::string> names;
    std::mutex mutex;
    std::condition_variable changed;
    int heldNow = 0;
    bool opened = false;
};

// Opens the gate on the way out, also after a failed assertion, so that
// the manager's workers can finish before the manager goes.
struct GateOpener {
    StepGate& gate;
    ~GateOpener() { gate.open(); }
};

// A prepared clip's first step can take seconds (reading far ahead for its
// sound on a loaded machine). Held here at a gate, it must not take the
// worker the playing clip needs: with two workers and two prepared clips,
// the playing clip still fills its queue again after every frame shown
// (and a worker with nothing else to do meets the prepared clips each
// time it is full), and the prepared ones get their first pictures once
// their steps go on.
TEST(TheoraThreads, APlayingClipIsDecodedWhilePreparedClipsAreHeld)
{
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.width = 320;
    spec.height = 176;
    spec.frames = 60;
    spec.keyframeInterval = 30;
    spec.audioChannels = 1;
    makeClip("playing.ogv", spec);
    makeClip("left.ogv", spec);
    makeClip("right.ogv", spec);

    StepGate gate({"left", "right"});
    FlatOutTimer flatOut;
    SilentFactory sound;
    TheoraVideoManager manager(2);
    GateOpener opener{gate};
    manager.setStepHook([&gate](TheoraVideoClip* clip) { gate.step(clip); });
    manager.setAudioInterfaceFactory(&sound);
    TheoraVideoClip* playing = manager.createVideoClip("playing.ogv");
    ASSERT_NE(playing, nullptr);
    playing->setTimer(&flatOut);
    TheoraVideoClip* left = manager.createVideoClip("left.ogv", TheoraOutputRgb, 0, 0, true);
    TheoraVideoClip* right = manager.createVideoClip("right.ogv", TheoraOutputRgb, 0, 0, true);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(gate.waitHeld(1)) << "no worker came to a prepared clip";

    constexpr int kQueue = 8;  // the default while playing
    for (int expected = 0; expected < spec.frames; ++expected) {
        const int full = std::min(kQueue, spec.frames - expected);
        waitUntil([playing, full] { return playing->getNumReadyFrames() >= full; }, std::chrono::seconds(20),
                  std::chrono::milliseconds(1));
        ASSERT_GE(playing->getNumReadyFrames(), full)
            << "the playing clip's queue was not filled again before frame " << expected
            << " while a prepared clip was held";
        TheoraVideoFrame* frame = waitForFrame(manager, playing);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->getFrameNumber(), expected);
        playing->popFrame();
    }

    gate.open();
    for (TheoraVideoClip* prepared : {left, right}) {
        TheoraVideoFrame* frame = waitForFrame(manager, prepared);
        ASSERT_NE(frame, nullptr) << prepared->getName() << " never got its first picture";
        EXPECT_EQ(frame->getFrameNumber(), 0);
        EXPECT_EQ(shownNumber(frame), 0);
    }
}

// Stands in a kit hook: records the clip of each call, in order, and holds
// the worker there while the clip is the one to hold and `when` (if given)
// says so, until released.
class ClipHold {
public:
    void reach(TheoraVideoClip* clip)
    {
        std::unique_lock<std::mutex> lock(mutex);
        taken.push_back(clip);
        changed.notify_all();
        if (clip != held || (when && !when()))
            return;
        holding = true;
        changed.notify_all();
        changed.wait(lock, [this] { return held == nullptr; });
        holding = false;
    }
    void hold(TheoraVideoClip* clip, std::function<bool()> condition = {})
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = clip;
        when = std::move(condition);
    }
    bool waitHolding()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [this] { return holding; });
    }
    // Forgets the calls so far and lets the held one go on.
    void forgetAndRelease()
    {
        std::lock_guard<std::mutex> lock(mutex);
        taken.clear();
        held = nullptr;
        changed.notify_all();
    }
    // The clips of the first `count` calls, waiting (bounded) for them.
    std::vector<TheoraVideoClip*> first(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return taken.size() >= count; });
        return std::vector<TheoraVideoClip*>(taken.begin(),
                                             taken.begin() + std::ptrdiff_t(std::min(count, taken.size())));
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<TheoraVideoClip*> taken;
    TheoraVideoClip* held = nullptr;
    std::function<bool()> when;
    bool holding = false;
};

// Lets a held worker go on the way out, also after a failed assertion, so
// that the manager's workers can finish before the manager goes.
struct HoldRelease {
    ClipHold& hold;
    ~HoldRelease() { hold.forgetAndRelease(); }
};

// Waits (bounded) until the clip holds `count` decoded frames.
bool waitReady(TheoraVideoClip* clip, int count)
{
    waitUntil([clip, count] { return clip->getNumReadyFrames() >= count; }, std::chrono::seconds(20),
              std::chrono::milliseconds(1));
    return clip->getNumReadyFrames() == count;
}

// With four clips wanting a frame each, the one worker takes the playing
// clips first and then the waiting ones, in each kind the one whose decoded
// pictures run out soonest first: here a waiting clip runs out before one
// of the playing ones, and the clips were made in another order.
TEST(TheoraThreads, AFreeWorkerTakesPlayingClipsFirstAndTheOneRunningOutSoonest)
{
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.width = 96;
    spec.height = 64;
    spec.frames = 10;
    spec.fpsNumerator = 30;
    makeClip("fast.ogv", spec);
    spec.fpsNumerator = 10;
    makeClip("slow.ogv", spec);

    ClipHold steps;
    TheoraVideoManager manager(1);
    HoldRelease release{steps};
    manager.setStepHook([&steps](TheoraVideoClip* clip) { steps.reach(clip); });
    // Made paused, one at a time, each with its queue filled before the
    // next: `holder` and the ones to play keep one frame while paused, the
    // waiting ones two.
    const auto make = [&](const char* file, int pausedFrames) {
        TheoraVideoClip* clip = manager.createVideoClip(file, TheoraOutputRgb, 2, pausedFrames, true);
        EXPECT_NE(clip, nullptr) << file;
        EXPECT_TRUE(clip && waitReady(clip, pausedFrames)) << file;
        return clip;
    };
    TheoraVideoClip* holder = make("fast.ogv", 1);
    TheoraVideoClip* slowPlaying = make("slow.ogv", 1);
    TheoraVideoClip* fastPlaying = make("fast.ogv", 1);
    TheoraVideoClip* slowWaiting = make("slow.ogv", 2);
    TheoraVideoClip* fastWaiting = make("fast.ogv", 2);
    ASSERT_FALSE(HasFailure());
    const std::map<TheoraVideoClip*, std::string> names = {{holder, "holder"},
                                                           {slowPlaying, "slow playing"},
                                                           {fastPlaying, "fast playing"},
                                                           {slowWaiting, "slow waiting"},
                                                           {fastWaiting, "fast waiting"}};

    // The worker is held at a step of `holder` while the others come to
    // want a frame each. The clocks stand at 0: the playing clips hold
    // frame 0 (a lead of 1/30 s and 1/10 s), the waiting ones frame 1
    // (2/30 s and 2/10 s).
    steps.hold(holder);
    holder->popFrame();
    ASSERT_TRUE(steps.waitHolding()) << "no worker came to the holder's step";
    slowPlaying->play();
    fastPlaying->play();
    slowWaiting->popFrame();
    fastWaiting->popFrame();
    steps.forgetAndRelease();

    std::vector<std::string> order;
    for (TheoraVideoClip* clip : steps.first(4))
        order.push_back(names.at(clip));
    EXPECT_EQ(order, (std::vector<std::string>{"fast playing", "slow playing", "fast waiting", "slow waiting"}));
}

// A clip paused while a worker decodes its next frame, with as many frames
// decoded as a paused clip keeps, keeps no more than that: the frame in
// flight is dropped, and decoded again when the clip plays on.
TEST(TheoraThreads, APauseWhileAFrameIsDecodedKeepsOnlyThePausedQueue)
{
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.width = 96;
    spec.height = 64;
    spec.frames = 20;
    spec.keyframeInterval = 8;
    const testvideo::VideoInfo info = makeClip("clip.ogv", spec);

    ClipHold steps, handOvers;
    FlatOutTimer flatOut;
    TheoraVideoManager manager(1);
    HoldRelease releaseSteps{steps}, releaseHandOvers{handOvers};
    manager.setStepHook([&steps](TheoraVideoClip* clip) { steps.reach(clip); });
    manager.setHandOverHook([&handOvers](TheoraVideoClip* clip) { handOvers.reach(clip); });
    // `marker` shows, by its step, when the worker has ended the one before.
    TheoraVideoClip* marker = manager.createVideoClip("clip.ogv", TheoraOutputRgb, 0, 1, true);
    ASSERT_NE(marker, nullptr);
    ASSERT_TRUE(waitReady(marker, 1));
    TheoraVideoClip* clip = manager.createVideoClip("clip.ogv", TheoraOutputRgb, 8, 2, true);
    ASSERT_NE(clip, nullptr);
    clip->setAutoRestart(false);
    ASSERT_TRUE(waitReady(clip, 2));

    // Playing, the clip wants frame 2; it is paused while that frame is on
    // its way into the queue.
    handOvers.hold(clip, [clip] { return clip->getNumReadyFrames() >= 2; });
    clip->play();
    ASSERT_TRUE(handOvers.waitHolding()) << "no worker came to hand over frame 2";
    clip->pause();
    steps.hold(marker);
    marker->popFrame();
    handOvers.forgetAndRelease();
    ASSERT_TRUE(steps.waitHolding()) << "the worker never went on to the next clip";
    EXPECT_EQ(clip->getNumReadyFrames(), 2);
    steps.forgetAndRelease();

    clip->setTimer(&flatOut);
    clip->play();
    for (int expected = 0; expected < info.frameCount; ++expected) {
        TheoraVideoFrame* frame = waitForFrame(manager, clip);
        ASSERT_NE(frame, nullptr) << "waiting for " << expected;
        ASSERT_EQ(frame->getFrameNumber(), expected);
        ASSERT_EQ(shownNumber(frame), info.paintedNumber[size_t(expected)]);
        clip->popFrame();
    }
    EXPECT_EQ(waitForFrame(manager, clip), nullptr);
    EXPECT_TRUE(clip->isDone());
    clip->setTimer(nullptr);
}

}  // namespace
