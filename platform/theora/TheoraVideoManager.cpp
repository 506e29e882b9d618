// Clip creation and the worker threads: see TheoraVideoManager.h.
#include "TheoraVideoManager.h"

#include <algorithm>
#include <cstdio>

#include "TheoraDecoder.h"

namespace {
constexpr int kDefaultPrecachedFrames = 8;  // about a quarter second, ahead of the sound's 0.1 s buffers
constexpr int kDefaultPausedFrames = 2;
}  // namespace

TheoraVideoManager::TheoraVideoManager(int numWorkerThreads) : workerCount(std::max(numWorkerThreads, 1))
{
    // The workers count on workerCount, fixed by now; the vector that grows
    // here is this thread's alone.
    workers.reserve(size_t(workerCount));
    for (int i = 0; i < workerCount; ++i)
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
                                     pausedFrames > 0 ? pausedFrames : kDefaultPausedFrames, workerCount);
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

void TheoraVideoManager::setStepHook(std::function<void(TheoraVideoClip*)> hook)
{
    std::lock_guard<std::mutex> lock(mutex);
    stepHook = std::move(hook);
}

void TheoraVideoManager::setHandOverHook(std::function<void(TheoraVideoClip*)> hook)
{
    std::lock_guard<std::mutex> lock(mutex);
    handOverHook = std::move(hook);
}

TheoraVideoClip* TheoraVideoManager::pickClip(bool& waiting)
{
    const bool mayServeWaiting = workerCount < 2 || waitingSteps + 1 < workerCount;
    TheoraVideoClip* best = nullptr;
    TheoraVideoClip::Demand bestDemand;
    size_t bestAt = 0;
    // From the one after the last pick, so that among equals none starves.
    for (size_t i = 0; i < clips.size(); ++i) {
        const size_t at = (nextPick + i) % clips.size();
        const TheoraVideoClip::Demand demand = clips[at]->demand();
        if (!demand.work || (!demand.playing && !mayServeWaiting))
            continue;
        const bool better = !best || (demand.playing && !bestDemand.playing) ||
                            (demand.playing == bestDemand.playing && demand.lead < bestDemand.lead);
        if (better) {
            best = clips[at];
            bestDemand = demand;
            bestAt = at;
        }
    }
    if (best) {
        nextPick = (bestAt + 1) % clips.size();
        waiting = !bestDemand.playing;
    }
    return best;
}

void TheoraVideoManager::workerLoop()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!quit) {
        bool waiting = false;
        TheoraVideoClip* clip = pickClip(waiting);
        if (!clip) {
            workAvailable.wait(lock);
            continue;
        }
        ++clip->busyWorkers;
        waitingSteps += waiting ? 1 : 0;
        const bool hooked = bool(stepHook);
        lock.unlock();
        if (hooked)
            stepHook(clip);
        clip->decodeStep();
        lock.lock();
        --clip->busyWorkers;
        waitingSteps -= waiting ? 1 : 0;
        clipIdle.notify_all();
        // A step can open work for another lane (a segment moved up), and a
        // waiting clip's step ending frees a worker for the others.
        if (workerCount > 1)
            workAvailable.notify_all();
    }
}
