// Clip creation and the worker threads: see TheoraVideoManager.h.
#include "TheoraVideoManager.h"

#include <algorithm>
#include <cstdio>

#include "TheoraDecoder.h"

namespace {
constexpr int kDefaultPrecachedFrames = 8;  // about a quarter second, ahead of the sound's 0.1 s buffers
constexpr int kDefaultPausedFrames = 2;
}  // namespace

TheoraVideoManager::TheoraVideoManager(int numWorkerThreads)
{
    for (int i = 0; i < std::max(numWorkerThreads, 1); ++i)
        workers.emplace_back([this] { workerLoop(); });
}

TheoraVideoManager::~TheoraVideoManager()
{
    while (!clips.empty())
        destroyVideoClip(clips.back());
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    workAvailable.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

TheoraVideoClip* TheoraVideoManager::createVideoClip(const std::string& filename, TheoraOutputMode outputMode,
                                                     int precachedFrames, int pausedFrames, bool paused)
{
    lastError.clear();
    if (outputMode != TheoraOutputRgb) {
        lastError = "only RGB output is made";
        std::fprintf(stderr, "TheoraVideoManager: %s: %s\n", filename.c_str(), lastError.c_str());
        return nullptr;
    }
    auto* clip = new TheoraVideoClip(this, filename,
                                     precachedFrames > 0 ? precachedFrames : kDefaultPrecachedFrames,
                                     pausedFrames > 0 ? pausedFrames : kDefaultPausedFrames, int(workers.size()));
    std::string error;
    if (!clip->open(audioFactory != nullptr, error)) {
        std::fprintf(stderr, "TheoraVideoManager: %s: %s\n", filename.c_str(), error.c_str());
        lastError = error;
        delete clip;
        return nullptr;
    }
    if (audioFactory && clip->lanes[0].decoder->hasAudio())
        clip->attachAudio(audioFactory->createInterface(clip, clip->lanes[0].decoder->audioChannels(),
                                                        clip->lanes[0].decoder->audioRate()));
    else
        clip->attachAudio(nullptr);
    if (paused)
        clip->pause();  // before a worker sees it; the clock is the sound's by now
    {
        std::lock_guard<std::mutex> lock(mutex);
        clips.push_back(clip);
    }
    workAvailable.notify_all();
    return clip;
}

void TheoraVideoManager::destroyVideoClip(TheoraVideoClip* clip)
{
    if (!clip)
        return;
    {
        std::unique_lock<std::mutex> lock(mutex);
        const auto it = std::find(clips.begin(), clips.end(), clip);
        if (it == clips.end())
            return;
        clips.erase(it);
        clipIdle.wait(lock, [clip] { return clip->busyWorkers == 0; });
    }
    delete clip;
}

void TheoraVideoManager::update(float timeDelta)
{
    // Only this thread changes `clips`, so it reads the list without the lock.
    for (TheoraVideoClip* clip : clips)
        clip->update(timeDelta);
    wake();
}

void TheoraVideoManager::setAudioInterfaceFactory(TheoraAudioInterfaceFactory* factory)
{
    audioFactory = factory;
}

void TheoraVideoManager::wake()
{
    // Taking the mutex orders this wake-up after a worker's look for work,
    // so the worker either saw the change or is already waiting.
    { std::lock_guard<std::mutex> lock(mutex); }
    workAvailable.notify_all();
}

TheoraVideoClip* TheoraVideoManager::pickClip()
{
    // Round robin, so one busy clip does not starve the others.
    for (size_t i = 0; i < clips.size(); ++i) {
        TheoraVideoClip* clip = clips[(nextPick + i) % clips.size()];
        if (clip->needsWork()) {
            nextPick = (nextPick + i + 1) % clips.size();
            return clip;
        }
    }
    return nullptr;
}

void TheoraVideoManager::workerLoop()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!quit) {
        TheoraVideoClip* clip = pickClip();
        if (!clip) {
            workAvailable.wait(lock);
            continue;
        }
        ++clip->busyWorkers;
        lock.unlock();
        clip->decodeStep();
        lock.lock();
        --clip->busyWorkers;
        clipIdle.notify_all();
        // A step can open work for another lane (a segment moved up).
        if (workers.size() > 1)
            workAvailable.notify_all();
    }
}
