// A clip's frame queue, clock and sound hand-over: see TheoraVideoClip.h.
#include "TheoraVideoClip.h"

#include <algorithm>
#include <cmath>

#include "TheoraAudioInterface.h"
#include "TheoraDecoder.h"
#include "TheoraVideoManager.h"
#include "YCbCrToRgb.h"

namespace {
// A frame is due when its time is not after the clock; the margin absorbs
// clocks that count whole sound samples and so land a hair before it.
constexpr float kDueMargin = 0.001f;
}  // namespace

TheoraVideoClip::TheoraVideoClip(TheoraVideoManager* manager, const std::string& name, int precachedFrames,
                                 int pausedFrames)
    : manager(manager), name(name), precachedFrames(precachedFrames), pausedFrames(pausedFrames),
      decoder(new TheoraDecoder)
{
}

TheoraVideoClip::~TheoraVideoClip()
{
    // No worker holds the clip any more (the manager waited for that).
    delete audioInterface;
}

bool TheoraVideoClip::open(bool wantAudio, std::string& error)
{
    if (!decoder->open(name, wantAudio, error))
        return false;
    width = decoder->width();
    height = decoder->height();
    numFrames = decoder->frameCount();
    fps = float(decoder->fps());
    return true;
}

void TheoraVideoClip::attachAudio(TheoraAudioInterface* audio)
{
    audioInterface = audio;
    if (!audio)
        decoder->dropAudio();
}

bool TheoraVideoClip::setOutputMode(TheoraOutputMode mode)
{
    return mode == TheoraOutputRgb;
}

void TheoraVideoClip::setAutoRestart(bool value)
{
    std::lock_guard<std::mutex> lock(mutex);
    autoRestart = value;
}

bool TheoraVideoClip::getAutoRestart()
{
    std::lock_guard<std::mutex> lock(mutex);
    return autoRestart;
}

TheoraTimer* TheoraVideoClip::getTimer()
{
    std::lock_guard<std::mutex> lock(mutex);
    return timer;
}

void TheoraVideoClip::setTimer(TheoraTimer* value)
{
    std::lock_guard<std::mutex> lock(mutex);
    timer = value ? value : &ownTimer;
}

void TheoraVideoClip::play()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        timer->play();
        handAudioLocked();
    }
    wakeWorkers();
}

void TheoraVideoClip::pause()
{
    std::lock_guard<std::mutex> lock(mutex);
    timer->pause();
    trimLocked();
}

bool TheoraVideoClip::isPaused()
{
    std::lock_guard<std::mutex> lock(mutex);
    return timer->isPaused();
}

TheoraVideoFrame* TheoraVideoClip::getNextFrame()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (ready.empty())
        return nullptr;
    TheoraVideoFrame* frame = ready.front();
    return frame->timeToDisplay <= timer->getTime() + kDueMargin ? frame : nullptr;
}

void TheoraVideoClip::popFrame()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (ready.empty())
            return;
        TheoraVideoFrame* frame = ready.front();
        ready.pop_front();
        recycleLocked(frame);
    }
    wakeWorkers();
}

float TheoraVideoClip::updateToNextFrame()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (ready.empty() || timer->isPaused())
        return 0.0f;
    const float step = ready.front()->timeToDisplay - timer->getTime();
    if (step <= 0.0f)
        return 0.0f;
    timer->updateTimer(step / std::max(timer->getSpeed(), 1e-6f));
    return step;
}

void TheoraVideoClip::addDisplayedFrame()
{
    std::lock_guard<std::mutex> lock(mutex);
    ++displayedFrames;
}

int TheoraVideoClip::getNumDisplayedFrames()
{
    std::lock_guard<std::mutex> lock(mutex);
    return displayedFrames;
}

int TheoraVideoClip::getNumReadyFrames()
{
    std::lock_guard<std::mutex> lock(mutex);
    return int(ready.size());
}

bool TheoraVideoClip::isDone()
{
    std::lock_guard<std::mutex> lock(mutex);
    return endOfStream && ready.empty() && seekTarget < 0;
}

void TheoraVideoClip::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        timer->pause();
        restartLocked(0);
    }
    wakeWorkers();
}

void TheoraVideoClip::seekToFrame(int frame)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        restartLocked(std::clamp(frame, 0, numFrames - 1));
    }
    wakeWorkers();
}

void TheoraVideoClip::restartLocked(int frame)
{
    ++generation;  // whatever a worker decodes now is dropped at hand-over
    while (!ready.empty()) {
        TheoraVideoFrame* f = ready.front();
        ready.pop_front();
        recycleLocked(f);
    }
    seekTarget = frame;
    endOfStream = false;
    pendingAudio.clear();
    audioStart = decoder->audioSampleAt(frame);  // fixed per file: safe beside a worker
    audioHanded = 0;
    audioResume = -1;
    timer->seek(float(frame / double(fps)));
}

int TheoraVideoClip::queueLimit() const
{
    return timer->isPaused() ? pausedFrames : precachedFrames;
}

// A clip that is paused keeps only a short queue: frames past it are dropped
// and decoded again from where they were, with the sound going on from what
// was already handed out, so nothing is heard twice.
void TheoraVideoClip::trimLocked()
{
    const size_t limit = size_t(queueLimit());
    if (ready.size() > limit) {
        const int from = ready[limit]->frameNumber;
        while (ready.size() > limit) {
            TheoraVideoFrame* f = ready.back();
            ready.pop_back();
            recycleLocked(f);
        }
        ++generation;
        seekTarget = from;
        endOfStream = false;
        audioResume = audioStart + audioHanded;
    }
    while (int(frames.size()) > std::max(queueLimit(), int(ready.size()) + inFlight) && !spare.empty()) {
        TheoraVideoFrame* f = spare.back();
        spare.pop_back();
        frames.erase(std::find_if(frames.begin(), frames.end(), [f](const auto& p) { return p.get() == f; }));
    }
}

void TheoraVideoClip::recycleLocked(TheoraVideoFrame* frame)
{
    if (int(frames.size()) > queueLimit()) {
        frames.erase(std::find_if(frames.begin(), frames.end(), [frame](const auto& p) { return p.get() == frame; }));
        return;
    }
    spare.push_back(frame);
}

void TheoraVideoClip::handAudioLocked()
{
    if (!audioInterface || pendingAudio.empty() || timer->isPaused())
        return;
    audioInterface->queueSamples(pendingAudio.data(), int(pendingAudio.size()));
    pendingAudio.clear();
}

void TheoraVideoClip::wakeWorkers()
{
    manager->wake();
}

bool TheoraVideoClip::needsWork()
{
    std::lock_guard<std::mutex> lock(mutex);
    return (seekTarget >= 0 || !endOfStream) && int(ready.size()) + inFlight < queueLimit();
}

void TheoraVideoClip::decodeStep()
{
    TheoraVideoFrame* frame;
    unsigned decodeGeneration;
    int target;
    int64_t audioFrom;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if ((seekTarget < 0 && endOfStream) || int(ready.size()) + inFlight >= queueLimit())
            return;
        target = seekTarget;
        seekTarget = -1;
        audioFrom = audioResume;
        audioResume = -1;
        decodeGeneration = generation;
        if (!spare.empty()) {
            frame = spare.back();
            spare.pop_back();
        } else {
            frames.push_back(std::make_unique<TheoraVideoFrame>(width, height));
            frame = frames.back().get();
        }
        ++inFlight;
    }

    if (target >= 0)
        decoder->seek(target, audioFrom);
    th_ycbcr_buffer planes;
    int number = 0;
    const bool decoded = decoder->decodeFrame(true, planes, number);
    if (decoded)
        convertYCbCrToRgb(planes, decoder->region(), frame->buffer.get(), frame->getStride(), 0, height);
    if (audioInterface)
        decoder->takeAudio(decodedAudio);

    std::lock_guard<std::mutex> lock(mutex);
    --inFlight;
    if (decodeGeneration != generation) {
        recycleLocked(frame);
        decodedAudio.clear();
        return;
    }
    if (decoded) {
        frame->frameNumber = number;
        frame->timeToDisplay = float(number / double(fps));
        ready.push_back(frame);
    } else {
        endOfStream = true;
        recycleLocked(frame);
    }
    if (!decodedAudio.empty()) {
        pendingAudio.insert(pendingAudio.end(), decodedAudio.begin(), decodedAudio.end());
        audioHanded += int64_t(decodedAudio.size()) / std::max(decoder->audioChannels(), 1);
        decodedAudio.clear();
        handAudioLocked();
    }
}

void TheoraVideoClip::update(float timeDelta)
{
    std::lock_guard<std::mutex> lock(mutex);
    timer->updateTimer(timeDelta);
    handAudioLocked();
    if (autoRestart && endOfStream && ready.empty() && seekTarget < 0)
        restartLocked(0);
}
