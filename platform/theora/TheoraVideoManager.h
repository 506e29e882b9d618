// The Theora playback kit's entry point: creates and destroys clips, runs
// the worker threads that decode them, and advances their clocks.
// Depends on libogg, libtheora (decoder) and libvorbis, and on platform/os
// for opening files (Windows path spellings resolve).
//
// Threads: construct, create and destroy clips, set the factory and update
// from one thread (the program's). The workers only decode. Each field
// below says who writes it and when it becomes fixed.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TheoraAudioInterface.h"
#include "TheoraTimer.h"
#include "TheoraVideoClip.h"
#include "TheoraVideoFrame.h"

class TheoraVideoManager {
public:
    // Default settings: one worker thread. With more, a clip without sound
    // decodes several keyframe intervals at once, one worker each.
    explicit TheoraVideoManager(int numWorkerThreads = 1);
    // Destroys every clip (and their audio interfaces), then the workers.
    ~TheoraVideoManager();
    TheoraVideoManager(const TheoraVideoManager&) = delete;
    TheoraVideoManager& operator=(const TheoraVideoManager&) = delete;

    // Opens a clip; null (with the reason on stderr and in getLastError) when
    // the file is missing, not Ogg Theora, damaged in its headers, holds no
    // frame or is cut short. The clip
    // starts playing its own timer at frame 0, or `paused` (then no worker
    // decodes more than its paused queue, not even for a moment).
    // `precachedFrames` and `pausedFrames` bound the queue while playing and
    // while paused; 0 takes the defaults (8 and 2); with several workers each
    // segment decoded ahead may hold as many again. Owned by the manager.
    TheoraVideoClip* createVideoClip(const std::string& filename, TheoraOutputMode outputMode = TheoraOutputRgb,
                                     int precachedFrames = 0, int pausedFrames = 0, bool paused = false);
    // Why the last createVideoClip returned null ("not an Ogg Theora file",
    // "the file holds no frames", "the file is cut short", ...); empty after
    // one that succeeded. Programs show it or put it in their own log.
    const std::string& getLastError() const { return lastError; }
    // Waits until no worker decodes the clip, then deletes it.
    void destroyVideoClip(TheoraVideoClip* clip);

    // Advances every clip's clock by `timeDelta` seconds and hands sound
    // held back while paused to clips that play again.
    void update(float timeDelta);

    // Not owned; null: clips created from now on get no sound.
    void setAudioInterfaceFactory(TheoraAudioInterfaceFactory* factory);
    TheoraAudioInterfaceFactory* getAudioInterfaceFactory() const { return audioFactory; }

    int getNumWorkerThreads() const { return workerCount; }

    // For tests: called on a worker before each step of a clip's decoding
    // (a frame, or a seek and its frame), with no lock held; it may block.
    // Set before the first clip is made and not changed after.
    void setStepHook(std::function<void(TheoraVideoClip*)> hook);
    // For tests: called on a worker when it has decoded a frame, before it
    // hands the frame over, with no lock held; it may block. Set before the
    // first clip is made and not changed after.
    void setHandOverHook(std::function<void(TheoraVideoClip*)> hook);

private:
    friend class TheoraVideoClip;
    void workerLoop();
    // The clip a free worker serves next, or null. A playing clip comes
    // before a waiting one (paused: a prepared target, a first picture under
    // a panel), the one whose decoded picture runs out soonest first. With
    // several workers, one is always kept from the waiting clips: opening a
    // file's sound can take a step long enough to empty a playing queue.
    // Needs `mutex`; `waiting` tells which kind it was.
    TheoraVideoClip* pickClip(bool& waiting);
    void wake();

    // Fixed before the first worker starts; every thread reads it.
    const int workerCount;
    // Guards what is marked "under mutex", each clip's busyWorkers too.
    std::mutex mutex;
    std::condition_variable workAvailable;  // a clip may have work, or quit
    std::condition_variable clipIdle;       // a worker ended a step
    // Under mutex: the program's thread adds and removes, workers read. The
    // program's thread, the one writer, also reads it without the lock.
    std::vector<TheoraVideoClip*> clips;
    size_t nextPick = 0;   // under mutex, written by the worker that picks
    int waitingSteps = 0;  // under mutex: workers now decoding for a waiting clip
    // Under mutex: set by the program's thread before the first clip; fixed
    // from then on, so a worker calls them without the lock.
    std::function<void(TheoraVideoClip*)> stepHook;
    std::function<void(TheoraVideoClip*)> handOverHook;
    bool quit = false;  // under mutex: set once, by the destructor
    // The program's thread only: made in the constructor, joined in the
    // destructor; workers never look at it.
    std::vector<std::thread> workers;
    TheoraAudioInterfaceFactory* audioFactory = nullptr;  // the program's thread only
    std::string lastError;  // the program's thread only, like createVideoClip
};
