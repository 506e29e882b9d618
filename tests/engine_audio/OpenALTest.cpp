// The error-tested call: what a failure reports, that it ends without a
// context instead of draining for ever, and that errors other threads leave
// behind under the lock never count against a call.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../engine_base/EngineTestSupport.h"
#include "AudioTestSupport.h"

using namespace gameplay;
using namespace audiotest;
using enginetest::engineMessage;

namespace audiotest {

void playUnknownSource()
{
    ENGINE_AL_CHECKED(alSourcePlay(0xBAD), "alSourcePlay(0xBAD): %d");
}

void generateSource(ALuint* source)
{
    ENGINE_AL_CHECKED(alGenSources(1, source), "alGenSources(1, source): %d");
}

}  // namespace audiotest

namespace {

class OpenALTest : public AudioTest {};

TEST_F(OpenALTest, AFailedCallIsFatalAndNamesTheCallerTheCallAndTheError)
{
    EXPECT_EXIT(playUnknownSource(), ::testing::ExitedWithCode(255),
                engineMessage("audiotest::playUnknownSource", "alSourcePlay(0xBAD): 40961"));
}

TEST_F(OpenALTest, WithoutAContextACallFailsInsteadOfDrainingForEver)
{
    controller.finalize();
    EXPECT_EQ(getOpenALContextStamp(), 0u);
    ALuint source = 0;
    EXPECT_EXIT(generateSource(&source), ::testing::ExitedWithCode(255),
                engineMessage("audiotest::generateSource", "alGenSources(1, source): 40964"));
}

TEST_F(OpenALTest, ErrorsLeftByAnotherThreadNeverFailACheckedCall)
{
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop) {
            OpenALLock lock;
            alSourcePlay(0xBAD);  // leaves AL_INVALID_NAME pending
        }
    });
    for (int i = 0; i < 2000; ++i) {
        ALuint source = 0;
        generateSource(&source);
        OpenALLock lock;
        alDeleteSources(1, &source);
    }
    stop = true;
    other.join();
    EXPECT_EQ(getLastOpenALError(), AL_NO_ERROR);
}

TEST_F(OpenALTest, EachOpenedContextHasItsOwnStamp)
{
    const unsigned int first = getOpenALContextStamp();
    EXPECT_NE(first, 0u);
    controller.finalize();
    EXPECT_EQ(getOpenALContextStamp(), 0u);
    controller.initialize();
    EXPECT_NE(getOpenALContextStamp(), 0u);
    EXPECT_NE(getOpenALContextStamp(), first);
}

}  // namespace
