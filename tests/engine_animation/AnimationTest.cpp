// Animations, clips and the controller: the timing of a played clip
// (begin, end, restart, stop, repeats, backwards), ranges of an animation,
// channels that come and go while clips play, and property setters that
// change what the controller is stepping through.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "animation/AnimationController.h"
#include "animation/AnimationTarget.h"
#include "core/FileSystem.h"
#include "game/GameLink.h"
#include "graphics/MaterialParameter.h"
#include "script/ScriptController.h"
#include "support/TempFolder.h"

using namespace gameplay;

namespace {

// Game time returned by the clock installed in SetUp. Tests move it together with each controller
// update, so clips read the same time that the controller steps by.
double now = 0.0;
// The lambdas given to GameLink capture nothing, so they reach the fixture's controllers through
// these globals. SetUp sets them and TearDown clears them.
AnimationController* linkedAnimations = nullptr;
ScriptController* linkedScripts = nullptr;

// A target of one property with a chosen number of components; it keeps
// what was set and may run an action from its setter.
class ValueTarget : public AnimationTarget {
public:
    explicit ValueTarget(unsigned int components) : values(components, 0.0f) {}
    unsigned int getAnimationPropertyComponentCount(int propertyId) const override
    {
        // Only property 1 has components. Any other id reports zero, as the channel asked for
        // property 7 later meets.
        return propertyId == 1 ? (unsigned int)values.size() : 0;
    }
    void getAnimationPropertyValue(int, AnimationValue* value) override
    {
        value->setFloats(0, values.data(), (unsigned int)values.size());
    }
    void setAnimationPropertyValue(int, AnimationValue* value, float blendWeight) override
    {
        // The incoming value must have exactly as many components as the target. The dying-target
        // test relies on this when the clip's value shrinks to the second channel's four.
        ASSERT_EQ(value->getComponentCount(), values.size());
        for (unsigned int i = 0; i < values.size(); ++i)
            values[i] = Curve::lerp(blendWeight, values[i], value->getFloat(i));
        // Counts every call, so a test can prove that a step wrote nothing.
        ++sets;
        // Runs after the value is stored, which lets a test act from inside the controller's own
        // update.
        if (onSet)
            onSet();
    }
    std::vector<float> values;
    int sets = 0;
    std::function<void()> onSet;
};

class AnimationTest : public ::testing::Test {
protected:
    // The controllers are initialized and linked before GameLink is given them. The script is
    // written and loaded only after the resource path is set.
    void SetUp() override
    {
        now = 0.0;
        controller.initialize();
        linkedAnimations = &controller;
        scripts.initialize();
        linkedScripts = &scripts;
        GameLink::installClock([] { return now; });
        GameLink::installControllers([] { return linkedAnimations; }, [] { return linkedScripts; });
        FileSystem::setResourcePath("./");
        // Each begin or end event appends to one global string. logIs compares the whole log, so
        // the order and count of events are checked together.
        folder.write("events.lua", "log = ''\n"
                                   "function onBegin(clip) log = log .. 'begin;' end\n"
                                   "function onEnd(clip) log = log .. 'end;' end\n"
                                   "function logIs(text) return log == text end\n");
        eventScript = scripts.loadScriptObject("events.lua", Script::GLOBAL);
    }
    // Every clip is stopped before the clock and controllers are uninstalled and the globals
    // cleared.
    void TearDown() override
    {
        eventScript->release();
        controller.stopAllAnimations();
        GameLink::installClock(nullptr);
        GameLink::installControllers(nullptr, nullptr);
        linkedAnimations = nullptr;
        linkedScripts = nullptr;
    }

    // Advances the game time and steps the controller.
    void step(double elapsed)
    {
        // now moves before update, so any time read during the update already includes elapsed.
        // step(0.0) is the first update after play, where a clip takes its starting value.
        now += elapsed;
        controller.update((float)elapsed);
    }

    void logEvents(AnimationClip* clip)
    {
        clip->addScriptCallback(AnimationClip::clipBeginEvent(), "onBegin");
        clip->addScriptCallback(AnimationClip::clipEndEvent(), "onEnd");
    }
    // The "s" format passes text as the single string argument to the script's logIs.
    bool logIs(const char* text) { return scripts.executeFunctionBool(nullptr, "logIs", "s", text); }

    // The scroll-bar fade: 0.99 to 0 over 1500 ms, quadratic in and out.
    AnimationClip* fade(ValueTarget& target)
    {
        const float from = 0.99f;
        const float to = 0.0f;
        // Property 1 is ValueTarget's only property, and from and to each point at one float for
        // its one component. The curve is symmetric, so at 750 of 1500 ms the value is halfway:
        // 0.99 / 2 = 0.495.
        Animation* animation =
            target.createAnimationFromTo("fade", 1, &from, &to, Curve::QUADRATIC_IN_OUT, 1500);
        // The animation's default clip, covering the whole 1500 ms.
        return animation->getClip();
    }

    TempFolder folder;
    AnimationController controller;
    ScriptController scripts;
    Script* eventScript = nullptr;
};

TEST_F(AnimationTest, AFadePlaysThroughItsValuesThenEndsAndTheControllerIdles)
{
    ValueTarget target(1);
    AnimationClip* clip = fade(target);
    // getClip() with no id gives the default clip, while an unknown id gives null.
    EXPECT_EQ(clip, target.getAnimation("fade")->getClip());
    EXPECT_EQ(target.getAnimation("fade")->getClip("nothing"), nullptr);
    logEvents(clip);
    EXPECT_EQ(controller.getState(), AnimationController::IDLE);

    clip->play();
    EXPECT_EQ(controller.getState(), AnimationController::RUNNING);
    step(0.0);
    EXPECT_FLOAT_EQ(target.values[0], 0.99f);
    step(750.0);
    EXPECT_FLOAT_EQ(target.values[0], 0.495f);
    EXPECT_TRUE(clip->isPlaying());
    step(750.0);
    EXPECT_FLOAT_EQ(target.values[0], 0.0f);
    EXPECT_FALSE(clip->isPlaying());
    // The clip ends in the same step that reaches 1500 ms, and with no clip left the controller is
    // idle.
    EXPECT_EQ(controller.getRunningClipCount(), 0u);
    EXPECT_EQ(controller.getState(), AnimationController::IDLE);
    EXPECT_TRUE(logIs("begin;end;"));

    // Idle: further steps change nothing.
    const int sets = target.sets;
    // With the controller idle, an update calls no setter, so the count stays the same.
    step(100.0);
    EXPECT_EQ(target.sets, sets);
}

TEST_F(AnimationTest, PlayingAPlayingClipRestartsItAtTheNextStep)
{
    ValueTarget target(1);
    AnimationClip* clip = fade(target);
    logEvents(clip);
    clip->play();
    step(0.0);
    step(750.0);
    clip->play();  // restart from now
    step(0.0);
    EXPECT_FLOAT_EQ(target.values[0], 0.99f);
    // Playing a playing clip fires its end event and then a new begin. The value restarts at 0.99,
    // and the clip is still counted once.
    EXPECT_TRUE(logIs("begin;end;begin;"));
    EXPECT_EQ(controller.getRunningClipCount(), 1u);
    step(750.0);
    EXPECT_FLOAT_EQ(target.values[0], 0.495f);
}

TEST_F(AnimationTest, StopEndsTheClipAtTheNextStepWithoutAValueUpdate)
{
    ValueTarget target(1);
    AnimationClip* clip = fade(target);
    logEvents(clip);
    clip->play();
    step(0.0);
    step(750.0);
    const int sets = target.sets;
    clip->stop();
    step(300.0);
    // The step after stop ends the clip and fires its end event without setting the value, so it
    // stays at the halfway 0.495.
    EXPECT_EQ(target.sets, sets);
    EXPECT_FLOAT_EQ(target.values[0], 0.495f);
    EXPECT_FALSE(clip->isPlaying());
    EXPECT_EQ(controller.getState(), AnimationController::IDLE);
    EXPECT_TRUE(logIs("begin;end;"));
    // And it plays again from the start.
    clip->play();
    step(0.0);
    EXPECT_FLOAT_EQ(target.values[0], 0.99f);
}

TEST_F(AnimationTest, RepeatCountsStretchTheClipAndZeroNeverEnds)
{
    ValueTarget target(1);
    AnimationClip* clip = fade(target);
    clip->setRepeatCount(2.0f);
    // Two repeats of 1500 ms give 3000. A 100 ms loop blend adds one blend for the second repeat,
    // giving 3100.
    EXPECT_EQ(clip->getActiveDuration(), 3000u);
    clip->setLoopBlendTime(100);
    EXPECT_EQ(clip->getActiveDuration(), 3100u);
    // Blend is reset to 0 so the endless loop below wraps at exactly 1500 ms.
    clip->setLoopBlendTime(0);

    clip->setRepeatCount(AnimationClip::REPEAT_INDEFINITE);
    clip->play();
    step(0.0);
    // Ten whole loops of 1500 ms end where a loop starts, and an indefinite clip keeps playing.
    for (int i = 0; i < 10; ++i)
        step(1500.0);
    EXPECT_TRUE(clip->isPlaying());
    // The current time wraps: 15750 ms is 750 ms into a loop.
    step(750.0);
    EXPECT_FLOAT_EQ(target.values[0], 0.495f);
    EXPECT_EQ(controller.getRunningClipCount(), 1u);
}

TEST_F(AnimationTest, EachStartedRepeatAfterTheFirstAddsOneLoopBlend)
{
    // A second of 0 to 1, repeated with a blend of 100 ms back to the start
    // between repeats: a part-played last repeat takes its blend too.
    const struct {
        float repeats;
        unsigned long blend;
        unsigned long active;
    } cases[] = {
        {2.5f, 100, 2500 + 2 * 100},
        {2.0f, 100, 2000 + 1 * 100},
        {1.5f, 100, 1500 + 1 * 100},
        {3.0f, 0, 3000},
        {0.5f, 100, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.repeats << " repeats, blend " << c.blend);
        // A fresh target per case gives each ramp its own animation and clip.
        ValueTarget target(1);
        const float from = 0.0f, to = 1.0f;
        AnimationClip* clip = target.createAnimationFromTo("ramp", 1, &from, &to, Curve::LINEAR, 1000)->getClip();
        clip->setLoopBlendTime(c.blend);
        clip->setRepeatCount(c.repeats);
        EXPECT_EQ(clip->getActiveDuration(), c.active);
        clip->play();
        step(0.0);
        // Ten milliseconds before the active duration the clip still plays. The next 10 ms reaches
        // it exactly and ends the clip. For 2.5 repeats that is 2690 then 2700.
        step(double(c.active) - 10.0);
        EXPECT_TRUE(clip->isPlaying());
        step(10.0);
        EXPECT_FALSE(clip->isPlaying());
        EXPECT_EQ(controller.getRunningClipCount(), 0u);
    }
}

TEST_F(AnimationTest, ANegativeSpeedStartsAtTheEndAndPlaysBackwards)
{
    ValueTarget target(1);
    AnimationClip* clip = fade(target);
    clip->setSpeed(-1.0f);
    clip->play();
    now += 20.0;  // the first step comes a little after play
    controller.update(20.0f);
    // Backwards, elapsed time starts at the end, 1500. The first update comes 20 ms after play and
    // has already moved it to 1480, leaving the value near the fade's end value of 0.
    EXPECT_FLOAT_EQ(clip->getElapsedTime(), 1500.0f - 20.0f);
    EXPECT_NEAR(target.values[0], 0.0f, 1e-3f);
    step(730.0);
    // A further 730 ms reaches elapsed 750, the midpoint, so 0.495. Another 750 ms brings elapsed
    // to 0, which gives the start value 0.99 and ends the clip.
    EXPECT_FLOAT_EQ(target.values[0], 0.495f);
    step(750.0);
    EXPECT_FLOAT_EQ(target.values[0], 0.99f);
    EXPECT_FALSE(clip->isPlaying());
}

TEST_F(AnimationTest, AClipOverTheSecondHalfOfATwoKeyAnimation)
{
    ValueTarget target(1);
    const float from = 0.0f;
    const float to = 1.0f;
    Animation* animation = target.createAnimationFromTo("move", 1, &from, &to, Curve::LINEAR, 1000);
    // A clip from 500 to 1000 ms lasts 500 ms. The linear value starts at 0.5, is 0.75 after 250
    // ms and reaches 1.0 when the clip ends.
    AnimationClip* half = animation->createClip("half", 500, 1000);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(animation->getClip("half"), half);
    EXPECT_EQ(half->getDuration(), 500u);
    half->play();
    step(0.0);
    EXPECT_FLOAT_EQ(target.values[0], 0.5f);
    step(250.0);
    EXPECT_FLOAT_EQ(target.values[0], 0.75f);
    step(250.0);
    EXPECT_FLOAT_EQ(target.values[0], 1.0f);
    EXPECT_FALSE(half->isPlaying());

    // stderr is captured both to keep the output quiet and to check that a refused range is
    // reported.
    testing::internal::CaptureStderr();
    // An end past the animation's 1000 ms and a range that begins where it ends are both refused
    // with null.
    EXPECT_EQ(animation->createClip("past", 500, 1500), nullptr);
    EXPECT_EQ(animation->createClip("empty", 700, 700), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no time range"), std::string::npos);
}

TEST_F(AnimationTest, KeysWithoutDurationGiveTheLastValue)
{
    ValueTarget target(1);
    const float from = 5.0f;
    const float to = 9.0f;
    // With zero duration the first step already gives the last key, 9.
    target.createAnimationFromTo("instant", 1, &from, &to, Curve::SMOOTH, 0)->getClip()->play();
    step(0.0);
    EXPECT_EQ(target.values[0], 9.0f);

    ValueTarget other(1);
    Animation* animation = other.createAnimationFromTo("long", 1, &from, &to, Curve::LINEAR, 1000);
    // Three keys at one time make a channel with no duration, stacked into the 1000 ms animation.
    // At 500 ms it holds its last value 3, while the first channel is 5 + 0.5 × 4 = 7.
    const unsigned long times[3] = {200, 200, 200};
    const float values[3] = {1.0f, 2.0f, 3.0f};
    ValueTarget stacked(1);
    ASSERT_NE(animation->createChannel(&stacked, 1, 3, times, values, Curve::LINEAR), nullptr);
    animation->getClip()->play();
    step(0.0);
    step(500.0);
    EXPECT_EQ(stacked.values[0], 3.0f);
    EXPECT_FLOAT_EQ(other.values[0], 7.0f);

    const unsigned long backwards[2] = {300, 100};
    testing::internal::CaptureStderr();
    // Key times that go backwards are refused, and so is property 7, which has no components on
    // ValueTarget. Their error output is swallowed.
    EXPECT_EQ(animation->createChannel(&stacked, 1, 2, backwards, values, Curve::LINEAR), nullptr);
    EXPECT_EQ(animation->createChannel(&stacked, 7, 2, times, values, Curve::LINEAR), nullptr);
    testing::internal::GetCapturedStderr();
}

// The clip's values follow the channels: when the first target dies, the
// remaining channel of four components gets a value of four components.
TEST_F(AnimationTest, AChannelsTargetMayDieWhileItsClipPlays)
{
    auto first = std::make_unique<ValueTarget>(3);
    ValueTarget second(4);
    const float from3[3] = {0.0f, 0.0f, 0.0f};
    const float to3[3] = {3.0f, 3.0f, 3.0f};
    Animation* animation = first->createAnimationFromTo("pair", 1, from3, to3, Curve::LINEAR, 1000);
    const unsigned long times[2] = {0, 1000};
    const float values4[8] = {0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 8.0f, 12.0f, 16.0f};
    animation->createChannel(&second, 1, 2, times, values4, Curve::LINEAR);
    AnimationClip* clip = animation->getClip();
    // The clip is held across the first target's death and released at the end.
    clip->addRef();
    ASSERT_EQ(clip->getValueCount(), 2u);
    clip->play();
    step(0.0);
    step(250.0);
    // At 250 of 1000 ms the first channel is 3 × 0.25 = 0.75, and the second's last component is
    // 16 × 0.25 = 4.
    EXPECT_FLOAT_EQ(first->values[2], 0.75f);
    EXPECT_FLOAT_EQ(second.values[3], 4.0f);

    first.reset();
    // Destroying the first target removes its channel from the clip, leaving one value of four
    // components.
    ASSERT_EQ(clip->getValueCount(), 1u);
    EXPECT_EQ(clip->getValue(0)->getComponentCount(), 4u);
    step(250.0);
    // At 500 ms the second channel's components are 4 × 0.5 = 2 and 16 × 0.5 = 8.
    EXPECT_FLOAT_EQ(second.values[0], 2.0f);
    EXPECT_FLOAT_EQ(second.values[3], 8.0f);
    EXPECT_TRUE(clip->isPlaying());
    clip->release();
}

// Setters are the engine's own code, and may do anything: here they stop,
// play and release clips and destroy animations mid-step.
TEST_F(AnimationTest, TheControllerSurvivesSettersThatChangeWhatItSteps)
{
    auto victim = std::make_unique<ValueTarget>(1);
    ValueTarget actor(1);
    ValueTarget late(1);
    AnimationClip* victimClip = fade(*victim);
    AnimationClip* actorClip = fade(actor);
    AnimationClip* lateClip = fade(late);

    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"stop the next clip", [&] { victimClip->stop(); }},
        {"restart itself", [&] { actorClip->play(); }},
        {"destroy the next clip's animation", [&] { victim.reset(); }},
    };
    // Each round replays actor and victim, and the victim is recreated after the round that
    // destroyed it. The action fires during the first step(100.0), because onSet is installed only
    // after step(0.0).
    for (const auto& [name, action] : actions) {
        if (!victim)
            victim = std::make_unique<ValueTarget>(1), victimClip = fade(*victim);
        actorClip->play();
        victimClip->play();
        step(0.0);
        bool done = false;
        actor.onSet = [&] {
            // done makes the action run once per round, although the actor's setter is called on
            // every step.
            if (!done) {
                done = true;
                action();
                // lateClip is started from inside the step, and it must still be playing once the
                // next step is over.
                lateClip->play();
            }
        };
        step(100.0);
        step(100.0);
        actor.onSet = nullptr;
        EXPECT_TRUE(lateClip->isPlaying()) << name;
        // Every clip is stopped and the controller reinitialized so each round starts from the
        // same state.
        controller.stopAllAnimations();
        controller.initialize();
    }
    EXPECT_EQ(controller.getRunningClipCount(), 0u);
}

TEST_F(AnimationTest, AMaterialParameterAnimatesItsNumbers)
{
    MaterialParameter* opacity = new MaterialParameter("u_opacity");
    // With no value set, the parameter reports zero components. After setValue(float) it reports
    // one.
    EXPECT_EQ(opacity->getAnimationPropertyComponentCount(MaterialParameter::ANIMATE_UNIFORM), 0u);
    opacity->setValue(1.0f);
    EXPECT_EQ(opacity->getAnimationPropertyComponentCount(MaterialParameter::ANIMATE_UNIFORM), 1u);
    const float from = 1.0f;
    const float to = 0.0f;
    opacity->createAnimationFromTo("fade", MaterialParameter::ANIMATE_UNIFORM, &from, &to, Curve::LINEAR, 100)
        ->getClip()
        ->play();
    step(0.0);
    // The linear fade from 1 to 0 over 100 ms reads 0.75 at 25 ms.
    step(25.0);
    AnimationValue value(1);
    opacity->getAnimationPropertyValue(MaterialParameter::ANIMATE_UNIFORM, &value);
    EXPECT_FLOAT_EQ(value.getFloat(0), 0.75f);

    MaterialParameter* offset = new MaterialParameter("u_offset");
    offset->setValue(Vector2(2.0f, 4.0f));
    EXPECT_EQ(offset->getAnimationPropertyComponentCount(MaterialParameter::ANIMATE_UNIFORM), 2u);
    // Vector2 gives two components, while property id 2 reports none.
    EXPECT_EQ(offset->getAnimationPropertyComponentCount(2), 0u);
    AnimationValue target(2);
    const float half[2] = {4.0f, 0.0f};
    target.setFloats(0, half, 2);
    // Half weight moves (2, 4) halfway toward (4, 0), giving (3, 2).
    offset->setAnimationPropertyValue(MaterialParameter::ANIMATE_UNIFORM, &target, 0.5f);
    AnimationValue read(2);
    offset->getAnimationPropertyValue(MaterialParameter::ANIMATE_UNIFORM, &read);
    EXPECT_EQ(read.getFloat(0), 3.0f);
    EXPECT_EQ(read.getFloat(1), 2.0f);

    // The parameter dies while its fade is scheduled.
    opacity->release();
    step(25.0);
    EXPECT_EQ(controller.getRunningClipCount(), 0u);
    offset->release();
}

}  // namespace
