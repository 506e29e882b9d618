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
// clocks that count whole sound samples and so land a hair before it. It
// stays a small part of a frame, so the next frame is never due early.
constexpr float kDueMargin = 0.001f;
// Caps the margin at a quarter of a frame time: at 30 fps that is 0.25/30 ≈ 0.0083 s, so the 1 ms
// margin holds; only above 250 fps does the quarter frame become the smaller margin.
constexpr float kDueMarginOfAFrame = 0.25f;
}  // namespace

// At least one lane even for a count of zero or less; only lane 0 gets a decoder here, and the
// others open theirs the first time a worker uses them in decodeStep.
TheoraVideoClip::TheoraVideoClip(TheoraVideoManager* manager, const std::string& name, int precachedFrames,
                                 int pausedFrames, int laneCount)
    : manager(manager), name(name), precachedFrames(precachedFrames), pausedFrames(pausedFrames),
      lanes(size_t(std::max(laneCount, 1)))
{
    lanes[0].decoder = std::make_unique<TheoraDecoder>();
}

TheoraVideoClip::~TheoraVideoClip()
{
    // No worker holds the clip any more (the manager waited for that).
    delete audioInterface;
}

// The clip's size, frame count and rate come from lane 0's decoder, so open must succeed before
// any other call that reads them.
bool TheoraVideoClip::open(bool wantAudio, std::string& error)
{
    TheoraDecoder& decoder = *lanes[0].decoder;
    if (!decoder.open(name, wantAudio, error))
        return false;
    width = decoder.width();
    height = decoder.height();
    numFrames = decoder.frameCount();
    fps = float(decoder.fps());
    Segment first;
    first.id = nextSegmentId++;
    segments.push_back(first);  // lane 0 stands at frame 0 already
    return true;
}

// A null interface strips sound from lane 0; a real one shrinks the clip to lane 0, so canSplit
// (which needs two lanes) never splits and sound keeps file order.
void TheoraVideoClip::attachAudio(TheoraAudioInterface* audio)
{
    audioInterface = audio;
    if (!audio)
        lanes[0].decoder->dropAudio();
    else
        lanes.resize(1);  // sound comes in file order, from one decoder
}

// Only RGB output is accepted; nothing is stored, and any other mode returns false.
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
    // A null timer goes back to the clip's own clock instead of leaving the clip without one.
    timer = value ? value : &ownTimer;
}

void TheoraVideoClip::play()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        timer->play();
        // Sound decoded while paused was held in pendingAudio; it is handed out now that the clock
        // runs again.
        handAudioLocked();
    }
    wakeWorkers();
}

void TheoraVideoClip::pause()
{
    std::lock_guard<std::mutex> lock(mutex);
    timer->pause();
    // Pausing lowers queueLimit to pausedFrames, so the queue is trimmed at once.
    trimLocked();
}

bool TheoraVideoClip::isPaused()
{
    std::lock_guard<std::mutex> lock(mutex);
    return timer->isPaused();
}

bool TheoraVideoClip::dueLocked(float timeToDisplay) const
{
    // Example at 30 fps: the margin is 0.001, so a frame at 1.000 s is due once the clock reaches
    // 0.999 s.
    const float margin = std::min(kDueMargin, kDueMarginOfAFrame / fps);
    return timeToDisplay <= timer->getTime() + margin;
}

TheoraVideoFrame* TheoraVideoClip::getNextFrame()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (ready.empty())
        return nullptr;
    TheoraVideoFrame* frame = ready.front();
    return dueLocked(frame->timeToDisplay) ? frame : nullptr;
}

int TheoraVideoClip::dropLateFrames(int upTo)
{
    int dropped = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The front is dropped only while the frame after it is also due, so the latest due frame
        // stays at the front. Example with frames 10, 11 and 12 all due and upTo -1: 10 and 11 go
        // and 12 stays. A negative upTo means no limit.
        while (ready.size() >= 2 && dueLocked(ready[1]->timeToDisplay) &&
               (upTo < 0 || ready[1]->frameNumber <= upTo)) {
            recycleLocked(ready.front());
            ready.pop_front();
            ++dropped;
        }
        droppedFrames += dropped;
    }
    // Freed queue room lets workers decode further.
    if (dropped > 0)
        wakeWorkers();
    return dropped;
}

bool TheoraVideoClip::isFrameDue(int frame)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The frame's display time is frame/fps, as decodeStep sets it on delivered frames.
    return dueLocked(float(frame / double(fps)));
}

float TheoraVideoClip::getTime()
{
    std::lock_guard<std::mutex> lock(mutex);
    return timer->getTime();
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
    // The seconds of clock time until the front frame; zero or less means it is already due and
    // the clock is left alone.
    const float step = ready.front()->timeToDisplay - timer->getTime();
    if (step <= 0.0f)
        return 0.0f;
    // updateTimer multiplies by the speed, so the delta is divided by it. Example: speed 2 and
    // step 0.1 give a delta of 0.05, which moves the clock by exactly 0.1. The 1e-6 floor keeps a
    // zero speed from dividing by zero.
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

int TheoraVideoClip::getNumDroppedFrames()
{
    std::lock_guard<std::mutex> lock(mutex);
    return droppedFrames;
}

int TheoraVideoClip::getNumReadyFrames()
{
    std::lock_guard<std::mutex> lock(mutex);
    return int(ready.size());
}

std::string TheoraVideoClip::getDamage()
{
    std::lock_guard<std::mutex> lock(mutex);
    return damage;
}

bool TheoraVideoClip::isDone()
{
    std::lock_guard<std::mutex> lock(mutex);
    // No segment left and nothing queued: every frame of the stream has been shown or dropped.
    return segments.empty() && ready.empty();
}

void TheoraVideoClip::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        timer->pause();
        // restartLocked also seeks the clock to 0, so the clip stands paused at its first frame.
        restartLocked(0);
    }
    wakeWorkers();
}

void TheoraVideoClip::seekToFrame(int frame)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The frame is clamped into the clip before the restart.
        restartLocked(std::clamp(frame, 0, numFrames - 1));
    }
    wakeWorkers();
}

void TheoraVideoClip::restartLocked(int frame)
{
    // decodeStep compares this counter with the one it saved, so frames and sound from steps
    // already in flight are recycled instead of joining the new queue.
    ++generation;  // whatever a worker decodes now is dropped at hand-over
    while (!ready.empty()) {
        TheoraVideoFrame* f = ready.front();
        ready.pop_front();
        recycleLocked(f);
    }
    for (Segment& segment : segments)
        for (TheoraVideoFrame* f : segment.frames)
            recycleLocked(f);
    segments.clear();
    Segment start;
    start.id = nextSegmentId++;
    // seekTo makes the first decodeStep of the new segment seek its lane to `frame`.
    start.issued = frame;
    start.seekTo = frame;
    segments.push_back(start);
    noMoreSplits = false;
    pendingAudio.clear();
    // audioStart and audioHanded together track the sound sample reached, which trimLocked uses to
    // resume sound.
    audioStart = lanes[0].decoder->audioSampleAt(frame);  // fixed per file: safe beside a worker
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
// was already handed out, so nothing is heard twice. A frame the first
// segment's lane decodes now would join the queue when done: it counts.
void TheoraVideoClip::trimLocked()
{
    const size_t limit = size_t(queueLimit());
    const bool frontInFlight = !segments.empty() && lanes[size_t(segments.front().lane)].busy;
    if (ready.size() + (frontInFlight ? 1 : 0) > limit) {
        // The first frame not kept. Example: limit 2 and queued frames 5, 6, 7, 8 give 7; frames 8
        // and 7 are recycled and a new segment seeks back to 7. When only the frame in flight
        // overflows, decoding resumes after the last queued frame.
        const int from = ready.size() > limit ? ready[limit]->frameNumber : ready.back()->frameNumber + 1;
        while (ready.size() > limit) {
            TheoraVideoFrame* f = ready.back();
            ready.pop_back();
            recycleLocked(f);
        }
        ++generation;
        for (Segment& segment : segments)
            for (TheoraVideoFrame* f : segment.frames)
                recycleLocked(f);
        segments.clear();
        Segment rest;
        rest.id = nextSegmentId++;
        rest.issued = from;
        rest.seekTo = from;
        // The new segment's sound starts after the last sample already handed out, so none is
        // heard twice.
        rest.audioFrom = audioStart + audioHanded;
        segments.push_back(rest);
        noMoreSplits = false;
    } else {
        dropSegmentsAfterFront();
    }
    // frames owns every frame, in use or spare; spare ones beyond what the queue and the steps in
    // flight need are destroyed.
    while (int(frames.size()) > std::max(int(limit), int(ready.size()) + inFlight) && !spare.empty()) {
        TheoraVideoFrame* f = spare.back();
        spare.pop_back();
        frames.erase(std::find_if(frames.begin(), frames.end(), [f](const auto& p) { return p.get() == f; }));
    }
}

// The first segment then runs on by itself: decoding on from where its lane
// stands is always valid. Work in flight for the dropped ones is dropped
// when it comes back (their ids are gone).
void TheoraVideoClip::dropSegmentsAfterFront()
{
    if (segments.size() < 2)
        return;
    for (size_t i = 1; i < segments.size(); ++i)
        for (TheoraVideoFrame* f : segments[i].frames)
            recycleLocked(f);
    segments.erase(segments.begin() + 1, segments.end());
    // INT32_MAX marks a segment with no end, which canSplit requires before starting another lane.
    segments.front().end = INT32_MAX;
    noMoreSplits = false;
}

TheoraVideoFrame* TheoraVideoClip::takeSpareFrame()
{
    if (!spare.empty()) {
        TheoraVideoFrame* frame = spare.back();
        spare.pop_back();
        return frame;
    }
    // No spare frame: a new one is allocated at the clip's size, owned by frames.
    frames.push_back(std::make_unique<TheoraVideoFrame>(width, height));
    return frames.back().get();
}

void TheoraVideoClip::recycleLocked(TheoraVideoFrame* frame)
{
    // frames.size() counts every frame, queued, in flight or spare. While playing, each lane may
    // hold up to precachedFrames, so the bound scales with the lane count; above it the frame is
    // destroyed instead of kept spare.
    const int keep = timer->isPaused() ? pausedFrames : precachedFrames * int(lanes.size());
    if (int(frames.size()) > keep) {
        frames.erase(std::find_if(frames.begin(), frames.end(), [frame](const auto& p) { return p.get() == frame; }));
        return;
    }
    spare.push_back(frame);
}

void TheoraVideoClip::handAudioLocked()
{
    // Sound is handed out only while the clock runs; otherwise it waits in pendingAudio.
    if (!audioInterface || pendingAudio.empty() || timer->isPaused())
        return;
    audioInterface->queueSamples(pendingAudio.data(), int(pendingAudio.size()));
    pendingAudio.clear();
}

void TheoraVideoClip::wakeWorkers()
{
    manager->wake();
}

TheoraVideoClip::Segment* TheoraVideoClip::decodableSegment()
{
    const size_t limit = size_t(queueLimit());
    for (size_t i = 0; i < segments.size(); ++i) {
        Segment& segment = segments[i];
        if (segment.finished || lanes[size_t(segment.lane)].busy || segment.issued >= segment.end)
            continue;
        // The first segment fills the shown queue; later ones may only hold up to the limit in
        // their own waiting frames.
        if ((i == 0 ? ready.size() : segment.frames.size()) < limit)
            return &segment;
    }
    return nullptr;
}

int TheoraVideoClip::idleLane() const
{
    for (size_t lane = 0; lane < lanes.size(); ++lane) {
        if (lanes[lane].busy)
            continue;
        // An idle lane still belongs to an unfinished segment and cannot be taken by another.
        const bool taken = std::any_of(segments.begin(), segments.end(), [lane](const Segment& s) {
            return !s.finished && s.lane == int(lane);
        });
        if (!taken)
            return int(lane);
    }
    return -1;
}

// Another lane may start on the next keyframe interval while the clip plays,
// with no more segments than lanes (each waiting one holds its frames).
bool TheoraVideoClip::canSplit() const
{
    if (lanes.size() < 2 || noMoreSplits || segments.empty() || segments.size() >= lanes.size() ||
        timer->isPaused())
        return false;
    const Segment& last = segments.back();
    // Only an unbounded, running segment that is not waiting for a seek can be split at a later
    // keyframe.
    return last.end == INT32_MAX && !last.finished && last.seekTo < 0 && idleLane() >= 0;
}

TheoraVideoClip::Segment* TheoraVideoClip::findSegment(unsigned id)
{
    for (Segment& segment : segments)
        if (segment.id == id)
            return &segment;
    return nullptr;
}

void TheoraVideoClip::deliver(Segment& segment, TheoraVideoFrame* frame)
{
    // Only the first segment's frames go straight to the shown queue; later ones wait in order
    // behind it.
    if (&segment == &segments.front())
        ready.push_back(frame);
    else
        segment.frames.push_back(frame);
}

// Finished segments at the front give way to the next, whose waiting frames
// join the queue in order. No segment left: the end of the stream.
void TheoraVideoClip::advanceSegments()
{
    while (!segments.empty() && segments.front().finished) {
        segments.pop_front();
        if (segments.empty())
            break;
        Segment& front = segments.front();
        ready.insert(ready.end(), front.frames.begin(), front.frames.end());
        front.frames.clear();
    }
}

TheoraVideoClip::Demand TheoraVideoClip::demand()
{
    std::lock_guard<std::mutex> lock(mutex);
    Demand demand;
    demand.work = decodableSegment() || canSplit();
    if (!demand.work)
        return demand;
    demand.playing = !timer->isPaused();
    // How far decoding has got, in seconds. Example: clock 2.0 and last queued frame at 2.1 with
    // fps 10 give 2.2, so lead is 0.2 s.
    const float decodedUpTo = ready.empty() ? timer->getTime() : ready.back()->timeToDisplay + 1.0f / fps;
    demand.lead = decodedUpTo - timer->getTime();
    return demand;
}

void TheoraVideoClip::decodeStep()
{
    TheoraVideoFrame* frame;
    unsigned decodeGeneration, segmentId = 0;
    int laneIndex, seekTo = -1, splitFrom = -1;
    int64_t audioFrom = -1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (Segment* segment = decodableSegment()) {
            laneIndex = segment->lane;
            segmentId = segment->id;
            seekTo = segment->seekTo;
            audioFrom = segment->audioFrom;
            // Cleared under the lock so the seek and the sound start are done once, by this step
            // only.
            segment->seekTo = -1;
            segment->audioFrom = -1;
        } else if (canSplit()) {
            laneIndex = idleLane();
            // A split begins looking for a keyframe after the last frame the last segment has
            // issued.
            splitFrom = segments.back().issued + 1;
        } else {
            return;
        }
        lanes[size_t(laneIndex)].busy = true;
        frame = takeSpareFrame();
        ++inFlight;
        // Saved to detect a restart or trim made while this step ran without the lock.
        decodeGeneration = generation;
    }

    // The lane is this worker's alone until it clears `busy`.
    Lane& lane = lanes[size_t(laneIndex)];
    if (!lane.decoder) {
        lane.decoder = std::make_unique<TheoraDecoder>();
        std::string error;
        // A lane whose decoder cannot open is left without one; the step then decodes nothing.
        if (!lane.decoder->open(name, false, error))
            lane.decoder.reset();
    }
    int keyframe = -1, number = 0;
    bool decoded = false;
    if (lane.decoder) {
        if (splitFrom >= 0) {
            // The first keyframe at or after splitFrom; none left (negative) ends splitting once
            // the step comes back.
            keyframe = lane.decoder->firstKeyframeFrom(splitFrom);
            if (keyframe >= 0)
                lane.decoder->seek(keyframe);
        } else if (seekTo >= 0) {
            lane.decoder->seek(seekTo, audioFrom);
        }
        th_ycbcr_buffer planes;
        if (splitFrom < 0 || keyframe >= 0)
            decoded = lane.decoder->decodeFrame(planes, number);
        if (decoded)
            convertYCbCrToRgb(planes, lane.decoder->region(), frame->buffer.get(), frame->getStride(), 0, height);
        // Sound is read only through lane 0, the one lane left when an audio interface is
        // attached.
        if (audioInterface && laneIndex == 0) {
            if (decoded)
                lane.decoder->readAudioAhead(number);
            lane.decoder->takeAudio(decodedAudio);
        }
    }

    if (manager->handOverHook)
        manager->handOverHook(this);
    std::lock_guard<std::mutex> lock(mutex);
    // Before a restart may drop this step's frame: the damage is the file's.
    if (damage.empty() && lane.decoder)
        damage = lane.decoder->damage();
    lane.busy = false;
    --inFlight;
    if (decodeGeneration != generation) {
        recycleLocked(frame);
        decodedAudio.clear();
        return;
    }
    if (decoded) {
        frame->frameNumber = number;
        frame->timeToDisplay = float(number / double(fps));
    }
    if (splitFrom >= 0) {
        if (!decoded || keyframe < 0) {
            noMoreSplits = true;
            recycleLocked(frame);
            return;
        }
        // The last segment's lane may have run past the keyframe meanwhile:
        // then this try is dropped and a later keyframe is tried.
        Segment* last = segments.empty() ? nullptr : &segments.back();
        const bool lastBusy = last && lanes[size_t(last->lane)].busy;
        // Gives up the split when the last segment changed, ended, is waiting for a seek, has
        // already issued the keyframe (or is decoding it), the decoder did not land on the
        // keyframe, or the clip paused.
        if (!last || last->finished || last->end != INT32_MAX || last->seekTo >= 0 || number != keyframe ||
            keyframe < last->issued + (lastBusy ? 1 : 0) || timer->isPaused()) {
            recycleLocked(frame);
            return;
        }
        last->end = keyframe;
        // The last segment's lane is idle and has already reached the keyframe, so it ends here
        // instead of on its next step.
        if (!lastBusy && last->issued >= keyframe)
            last->finished = true;
        Segment next;
        next.id = nextSegmentId++;
        next.lane = laneIndex;
        // The keyframe itself is delivered below, so the new segment goes on from the frame after
        // it.
        next.issued = number + 1;
        segments.push_back(next);
        deliver(segments.back(), frame);
        advanceSegments();
        return;
    }
    Segment* segment = findSegment(segmentId);
    if (!segment) {
        recycleLocked(frame);
        decodedAudio.clear();
        return;
    }
    // A frame is delivered only while it lies before the segment's end; reaching the end finishes
    // the segment.
    if (decoded && number < segment->end) {
        deliver(*segment, frame);
        segment->issued = number + 1;
        segment->finished = segment->issued >= segment->end;
    } else {
        recycleLocked(frame);  // the end of the stream, or a damaged file's numbers ran past the segment
        segment->finished = true;
    }
    if (!decodedAudio.empty()) {
        pendingAudio.insert(pendingAudio.end(), decodedAudio.begin(), decodedAudio.end());
        // audioHanded counts samples per channel: 2048 interleaved stereo samples add 1024.
        audioHanded += int64_t(decodedAudio.size()) / std::max(lanes[0].decoder->audioChannels(), 1);
        decodedAudio.clear();
        handAudioLocked();
    }
    advanceSegments();
}

void TheoraVideoClip::update(float timeDelta)
{
    std::lock_guard<std::mutex> lock(mutex);
    timer->updateTimer(timeDelta);
    handAudioLocked();
    // With auto restart the clip starts over at frame 0 once every frame has been shown or
    // dropped.
    if (autoRestart && segments.empty() && ready.empty())
        restartLocked(0);
}
