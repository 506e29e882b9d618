#include "TheoraFrameStepper.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <sys/mman.h>

#include "YCbCrToRgb.h"

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

size_t planeBytes(const th_ycbcr_buffer planes)
{
    size_t size = 0;
    for (int i = 0; i < 3; ++i)
        size += size_t(planes[i].width) * size_t(planes[i].height);
    return size;
}

}  // namespace

void TheoraFrameStepper::Cursor::aim(int frame, int keyframe)
{
    // Going on from where the decoder stands beats starting again at the
    // keyframe whenever no keyframe lies between the two.
    if (!continues(frame, keyframe)) {
        decoder->seek(keyframe);
        next = keyframe;
    }
    aimedAt = frame;
}

TheoraFrameStepper::TheoraFrameStepper(size_t cacheBytes) : budget(cacheBytes) {}

TheoraFrameStepper::~TheoraFrameStepper()
{
    close();
}

void TheoraFrameStepper::close()
{
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    changed.notify_all();
    if (worker.joinable())
        worker.join();
    stop = false;
    cache.clear();
    missing.clear();
    damage.clear();
    front = Cursor{};
    back = Cursor{};
    frontBusy = false;
    shown = wanted = -1;
    idle = true;
    if (arena)
        munmap(arena, arenaBytes);
    arena = slotBase = nullptr;
    arenaBytes = slotBytes = pictureBytes = 0;
    slotUsers.clear();
    capacity = reachBack = 0;
    width = height = numFrames = 0;
    decodedByCaller = 0;
}

bool TheoraFrameStepper::open(const std::string& path, std::string& error)
{
    close();
    auto opened = std::make_unique<TheoraDecoder>();
    if (!opened->open(path, false, error))
        return false;
    // The first picture gives the size of every picture kept.
    th_ycbcr_buffer planes;
    int number = 0;
    if (!opened->decodeFrame(planes, number)) {
        error = "the first picture cannot be decoded";
        return false;
    }
    numFrames = opened->frameCount();
    if (!makeArena(planes, error)) {
        numFrames = 0;
        return false;
    }
    width = opened->width();
    height = opened->height();
    region = opened->region();
    rgb.assign(size_t(width) * size_t(height) * 3, 0);
    front.decoder = std::move(opened);
    front.next = number + 1;
    shown = number;
    for (int f = 0; f < number; ++f)
        missing.insert(f);
    damage = front.decoder->damage();
    keep(number, planes);
    idle = false;
    try {
        worker = std::thread(&TheoraFrameStepper::work, this, path);
    } catch (const std::system_error&) {
        idle = true;  // no worker: the caller decodes every picture itself
    }
    return true;
}

bool TheoraFrameStepper::makeArena(const th_ycbcr_buffer planes, std::string& error)
{
    pictureBytes = planeBytes(planes);
    // The picture shown and its neighbours stay whatever the budget.
    capacity = int(std::clamp<size_t>(budget / std::max<size_t>(pictureBytes, 1), 3, size_t(std::max(numFrames, 3))));
    // Every frame this near the one shown fits beside the frames as near
    // after it.
    reachBack = (capacity - 1) / 2;
    slotBytes = (pictureBytes + 63) & ~size_t(63);
    // One slot more than kept: a conversion may still read a picture the
    // cache has let go.
    const size_t slots = size_t(capacity) + 1;
    arenaBytes = slotBytes * slots + kLargePage;
    void* mapped = mmap(nullptr, arenaBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        arenaBytes = 0;
        error = "no memory for the decoded pictures";
        return false;
    }
    arena = static_cast<uint8_t*>(mapped);
    slotBase = arena + (kLargePage - reinterpret_cast<uintptr_t>(arena) % kLargePage) % kLargePage;
#ifdef MADV_HUGEPAGE
    // Large pages where the system gives them on request; fine without.
    madvise(slotBase, slotBytes * slots, MADV_HUGEPAGE);
#endif
    slotUsers.assign(slots, 0);
    return true;
}

TheoraFrameStepper::Status TheoraFrameStepper::tryPicture(int frame, const uint8_t*& out)
{
    out = nullptr;
    if (!front.decoder || frame < 0 || frame >= numFrames)
        return Status::None;
    std::unique_lock lock(mutex);
    if (frame != shown) {
        shown = frame;
        wakeWorker();  // the frames before this one
    }
    if (cache.count(frame)) {
        wanted = -1;
        return convert(frame, out, lock);
    }
    if (missing.count(frame))
        return Status::None;
    if (frontBusy) {
        // The worker is on a long run with the decoder: it goes on to this frame.
        wanted = frame;
        wakeWorker();
        return Status::Pending;
    }
    frontBusy = true;
    lock.unlock();
    const int keyframe = front.decoder->keyframeAtOrBefore(frame);
    const bool here = front.cost(frame, keyframe) <= kCallerFrames || !worker.joinable();
    if (here)
        front.aim(frame, keyframe);
    lock.lock();
    if (!here) {
        frontBusy = false;
        wanted = frame;
        wakeWorker();
        return Status::Pending;
    }
    wanted = -1;
    while (!cache.count(frame) && !missing.count(frame) && front.next >= 0 && front.next <= frame) {
        decodeTowards(front, frame, lock);
        ++decodedByCaller;
    }
    frontBusy = false;
    wakeWorker();
    if (!cache.count(frame))
        return Status::None;
    return convert(frame, out, lock);
}

const uint8_t* TheoraFrameStepper::picture(int frame)
{
    for (;;) {
        const uint8_t* out = nullptr;
        if (tryPicture(frame, out) != Status::Pending)
            return out;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return cache.count(frame) || missing.count(frame) || wanted != frame; });
    }
}

void TheoraFrameStepper::waitUntilIdle()
{
    std::unique_lock lock(mutex);
    if (worker.joinable())
        changed.wait(lock, [&] { return idle; });
}

size_t TheoraFrameStepper::cachedBytes() const
{
    std::lock_guard lock(mutex);
    return cache.size() * pictureBytes;
}

int TheoraFrameStepper::cachedFrames() const
{
    std::lock_guard lock(mutex);
    return int(cache.size());
}

std::string TheoraFrameStepper::getDamage() const
{
    std::lock_guard lock(mutex);
    return damage;
}

void TheoraFrameStepper::wakeWorker()
{
    idle = false;
    changed.notify_all();
}

void TheoraFrameStepper::work(std::string path)
{
    // A decoder of its own for the frames before the one shown; without it
    // the worker still takes the long runs asked for.
    auto decoder = std::make_unique<TheoraDecoder>();
    std::string error;
    const bool opened = decoder->open(path, false, error);
    std::unique_lock lock(mutex);
    if (opened) {
        back.decoder = std::move(decoder);
        back.next = 0;
    }
    while (!stop) {
        Cursor* cursor = nullptr;
        const int target = nextWork(cursor);
        if (target < 0) {
            idle = true;
            changed.notify_all();
            changed.wait(lock);
            continue;
        }
        if (cursor == &front)
            frontBusy = true;
        decodeTowards(*cursor, target, lock);
        if (cursor == &front) {
            frontBusy = false;
            // The frame asked for is never the one the cache lets go: a
            // picture it refused cannot be shown at all.
            if (target == wanted && !cache.count(target) && (front.next < 0 || front.next > target))
                missing.insert(target);
        }
    }
}

int TheoraFrameStepper::nextWork(Cursor*& cursor)
{
    if (wanted >= 0 && (cache.count(wanted) || missing.count(wanted))) {
        wanted = -1;
        changed.notify_all();
    }
    if (wanted >= 0 && !frontBusy) {
        cursor = &front;
        return wanted;
    }
    // The nearest frame before the one shown that is not kept, within reach:
    // decoding it takes the run from its keyframe, which keeps the frames
    // between as well.
    if (back.decoder && shown >= 0)
        for (int f = shown - 1; f >= 0 && shown - f <= reachBack; --f)
            if (!cache.count(f) && !missing.count(f)) {
                cursor = &back;
                return f;
            }
    return -1;
}

void TheoraFrameStepper::decodeTowards(Cursor& cursor, int target, std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    if (cursor.aimedAt != target || cursor.next < 0 || cursor.next > target)
        cursor.aim(target, cursor.decoder->keyframeAtOrBefore(target));
    const int from = cursor.next;
    th_ycbcr_buffer planes;
    int number = 0;
    const bool decoded = cursor.decoder->decodeFrame(planes, number);
    lock.lock();
    // The cursor is still this thread's: its decoder is read here alone.
    if (damage.empty())
        damage = cursor.decoder->damage();
    if (!decoded) {
        // The stream ended first: nothing from here to the target has a picture.
        for (int f = from; f <= target; ++f)
            missing.insert(f);
        cursor.next = cursor.aimedAt = -1;
    } else {
        // Packets passed over before a picture (refused ones) leave their
        // frames without one of their own.
        for (int f = from; f < number && f <= target; ++f)
            missing.insert(f);
        keep(number, planes);
        cursor.next = number + 1;
    }
    changed.notify_all();
}

bool TheoraFrameStepper::farther(int a, int b) const
{
    // Seen from the frame shown: farther away, or as far but after it
    // (going on from the decoder gets those back soonest).
    const int da = std::abs(a - shown), db = std::abs(b - shown);
    return da != db ? da > db : a > b;
}

void TheoraFrameStepper::keep(int number, const th_ycbcr_buffer planes)
{
    if (number < 0 || number >= numFrames || cache.count(number) || planeBytes(planes) != pictureBytes)
        return;
    if (int(cache.size()) >= capacity) {
        // The picture farthest from the one shown goes, unless this one is
        // farther still.
        const int first = cache.begin()->first, last = cache.rbegin()->first;
        const int farthest = farther(first, last) ? first : last;
        if (farther(number, farthest))
            return;
        --slotUsers[size_t(cache.at(farthest).slot)];
        cache.erase(farthest);
    }
    const auto freeSlot = std::find(slotUsers.begin(), slotUsers.end(), 0);
    if (freeSlot == slotUsers.end())
        return;
    ++*freeSlot;
    Kept kept{int(freeSlot - slotUsers.begin()), {}};
    uint8_t* out = slotBase + size_t(kept.slot) * slotBytes;
    for (int i = 0; i < 3; ++i) {
        const th_img_plane& in = planes[i];
        kept.plane[i] = in;
        kept.plane[i].stride = in.width;
        kept.plane[i].data = out;
        for (int y = 0; y < in.height; ++y, out += in.width)
            std::memcpy(out, in.data + ptrdiff_t(y) * in.stride, size_t(in.width));
    }
    cache.emplace(number, kept);
}

TheoraFrameStepper::Status TheoraFrameStepper::convert(int frame, const uint8_t*& out,
                                                       std::unique_lock<std::mutex>& lock)
{
    // The slot stays ours while the lock is let go, whatever the worker
    // keeps meanwhile.
    const Kept kept = cache.at(frame);
    ++slotUsers[size_t(kept.slot)];
    lock.unlock();
    th_ycbcr_buffer planes;
    std::memcpy(planes, kept.plane, sizeof planes);
    convertYCbCrToRgb(planes, region, rgb.data(), width * 3, 0, height);
    lock.lock();
    --slotUsers[size_t(kept.slot)];
    out = rgb.data();
    return Status::Ready;
}
