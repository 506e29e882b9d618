/*
 * Maps the named shared block, or wraps memory the caller gives, and reads shots from its ring by
 * copying the entry at the read index and then advancing that index. create keeps the mapping in
 * memory, so that bytes stays valid for the object's life; overMemory sets bytes alone. setActive
 * resets both indices before changing the active byte, and poll reads shots only while the active
 * byte is 1 and noPoll is 0.
 */
#include "services/CameraInterface.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Log.h"
#include "os/SharedMemory.h"

namespace {

// Each array holds 16 entries: x, y and value use 4 bytes each (64 bytes), extra 8 each (128
// bytes), so 192 + 128 = 320 is where the indices begin.
constexpr size_t kXOffset = 0, kYOffset = 64, kValueOffset = 128, kExtraOffset = 192;
constexpr size_t kReadIndex = 320, kWriteIndex = 324, kActive = 328, kNoPoll = 329;

// The other process writes the block at any time: every control word is
// accessed atomically, the indices with acquire/release so an entry is read
// only after the write index that publishes it.
std::atomic_ref<int32_t> word(unsigned char* block, size_t offset)
{
    // The offsets used here are multiples of 4, so on a 4-byte aligned block each word is aligned
    // as atomic_ref requires.
    return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(block + offset));
}

std::atomic_ref<unsigned char> byte(unsigned char* block, size_t offset)
{
    return std::atomic_ref<unsigned char>(block[offset]);
}

template <typename T>
T readEntry(const unsigned char* block, size_t offset, int index)
{
    T value;
    // Copied byte-wise instead of through a cast; entry 3 of extra, for example, starts at 192 + 8
    // × 3 = 216.
    std::memcpy(&value, block + offset + sizeof(T) * size_t(index), sizeof(T));
    return value;
}

// Finite and truncating to a value inside int.
bool usableCoordinate(float v)
{
    // The bounds are −2^31 and 2^31, both excluded, so int(v) stays within int32.
    return std::isfinite(v) && v > -2147483648.0f && v < 2147483648.0f;
}

}  // namespace

std::string CameraInterface::blockName()
{
    const char* name = std::getenv("TREMAVEN_CAMERA_BLOCK");
    // An empty variable counts as unset.
    return (name && *name) ? name : "CameraInterfaceHandle";
}

std::shared_ptr<CameraInterface> CameraInterface::create(const std::string& name)
{
    bool created = false;
    std::string why;
    auto memory = os::SharedMemory::openOrCreate(name, kBlockSize, created, &why);
    if (!memory) {
        // a block left by another user's trainer keeps this one from
        // starting: the user is told which block and why
        Log::error("Unable to open the camera block \"%s\" (%s)", name.c_str(), why.c_str());
        return nullptr;
    }
    std::shared_ptr<CameraInterface> camera(new CameraInterface());
    camera->bytes = memory->data();
    camera->memory = std::move(memory);
    // Only a block this call made is zeroed; an existing one keeps the other process's indices and
    // flags.
    if (created) {
        byte(camera->bytes, kActive).store(0);
        word(camera->bytes, kWriteIndex).store(0, std::memory_order_release);
        word(camera->bytes, kReadIndex).store(0, std::memory_order_release);
    }
    return camera;
}

std::shared_ptr<CameraInterface> CameraInterface::overMemory(unsigned char* block)
{
    if (!block)
        return nullptr;
    std::shared_ptr<CameraInterface> camera(new CameraInterface());
    camera->bytes = block;
    return camera;
}

CameraInterface::~CameraInterface() = default;

bool CameraInterface::getNextShot(float& x, float& y, int32_t& value, uint64_t& extra)
{
    if (!bytes)
        return false;
    auto readIndex = word(bytes, kReadIndex);
    for (;;) {
        const int32_t r = readIndex.load(std::memory_order_acquire);
        const int32_t w = word(bytes, kWriteIndex).load(std::memory_order_acquire);
        // Checked before any entry is read: r = 16 would read x at offset 64, which is y[0].
        if (r < 0 || r >= kRingSize || w < 0 || w >= kRingSize) {
            Log::error("Camera ring indices out of range (%d, %d); ring reset", int(r), int(w));
            word(bytes, kWriteIndex).store(0, std::memory_order_release);
            readIndex.store(0, std::memory_order_release);
            return false;
        }
        // Equal indices mean empty, so the ring holds at most 15 unread entries.
        if (r == w)
            return false;
        const float sx = readEntry<float>(bytes, kXOffset, r);
        const float sy = readEntry<float>(bytes, kYOffset, r);
        const int32_t sv = readEntry<int32_t>(bytes, kValueOffset, r);
        const uint64_t se = readEntry<uint64_t>(bytes, kExtraOffset, r);
        // The index moves past the entry before it is checked, so an entry that fails the check is
        // dropped, not read again; index 15 wraps to 0.
        readIndex.store(r + 1 > kRingSize - 1 ? 0 : r + 1, std::memory_order_release);
        if (!usableCoordinate(sx) || !usableCoordinate(sy))
            continue;
        x = sx;
        y = sy;
        value = sv;
        extra = se;
        return true;
    }
}

void CameraInterface::setActive(bool active)
{
    if (!bytes)
        return;
    // Shots written while the trainer was not accepting them are dropped here, before the active
    // byte changes.
    word(bytes, kReadIndex).store(0, std::memory_order_release);
    word(bytes, kWriteIndex).store(0, std::memory_order_release);
    byte(bytes, kActive).store(active ? 1 : 0, std::memory_order_release);
}

bool CameraInterface::isActive() const { return bytes && byte(bytes, kActive).load(std::memory_order_acquire) == 1; }

bool CameraInterface::noPoll() const { return bytes && byte(bytes, kNoPoll).load(std::memory_order_acquire) != 0; }

void CameraInterface::poll(const std::function<void(int x, int y)>& press)
{
    if (!isActive() || noPoll())
        return;
    float x = 0, y = 0;
    int32_t value = 0;
    uint64_t extra = 0;
    while (getNextShot(x, y, value, extra))
        press(int(x), int(y));
}
