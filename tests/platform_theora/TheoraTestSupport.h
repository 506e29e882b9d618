// Shared helpers of the playback kit's tests: clips generated into a fresh
// folder, and waiting (bounded) for the worker to deliver a frame.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TestVideo.h"
#include "support/TempFolder.h"
#include "support/Wait.h"
#include "theora/TheoraVideoManager.h"

// A clock far past every frame: whatever is decoded is due at once.
class FlatOutTimer : public TheoraTimer {
public:
    float getTime() override { return 1e9f; }
};

inline testvideo::VideoInfo makeClip(const std::string& path, const testvideo::VideoSpec& spec)
{
    testvideo::VideoInfo info;
    std::string error;
    EXPECT_TRUE(testvideo::writeVideo(path, spec, &info, &error)) << error;
    return info;
}

// The due frame, waiting (bounded) for the worker; null at the clip's end
// or on time-out.
inline TheoraVideoFrame* waitForFrame(TheoraVideoManager& manager, TheoraVideoClip* clip)
{
    TheoraVideoFrame* frame = nullptr;
    waitUntil(
        [&] {
            manager.update(0.0f);
            clip->updateToNextFrame();
            frame = clip->getNextFrame();
            return frame || clip->isDone();
        },
        std::chrono::seconds(20), std::chrono::milliseconds(1));
    return frame;
}

// Waits until the worker has nothing left to do for the clip (bounded).
inline void waitUntilSettled(TheoraVideoClip* clip, int readyFrames)
{
    waitUntil([clip, readyFrames] { return clip->getNumReadyFrames() >= readyFrames; }, std::chrono::seconds(20),
              std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

inline int shownNumber(const TheoraVideoFrame* frame)
{
    return testvideo::readFrameNumber(frame->getBuffer(), frame->getWidth(), frame->getHeight(),
                                      frame->getStride());
}
