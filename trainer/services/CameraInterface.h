// The shared-memory ring through which an outside camera program delivers
// shots: 16 entries of window-pixel positions, a read index the trainer
// advances, a write index the camera program advances, and two control
// bytes (active: the trainer accepts shots; noPoll: the camera program asks
// the trainer not to read). Only the main thread touches the block.
//
// Layout (336 bytes, little-endian): x[16] float at 0, y[16] float at 64,
// value[16] int32 at 128, extra[16] 8 bytes at 192, readIndex int32 at 320,
// writeIndex int32 at 324, active at 328, noPoll at 329, 6 spare bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace os {
class SharedMemory;
}

// The marker in the extra-information word of a mouse event that stands for
// a camera shot. Real mouse input carries 0.
constexpr int kCameraMarker = 0x43A10000;
inline bool isCameraInput(int extra) { return (extra & kCameraMarker) != 0; }

class CameraInterface {
public:
    static constexpr size_t kBlockSize = 336;
    static constexpr int kRingSize = 16;

    // The block's name: $TREMAVEN_CAMERA_BLOCK when set (tests use their
    // own), else "CameraInterfaceHandle".
    static std::string blockName();

    // Opens the named block, or creates it zeroed; empty when neither works,
    // with the block's name and the reason logged.
    static std::shared_ptr<CameraInterface> create(const std::string& name = blockName());

    // Over memory the caller owns (kBlockSize bytes, 4-byte aligned) that
    // lives as long as the object: the fuzz target and tests.
    static std::shared_ptr<CameraInterface> overMemory(unsigned char* block);

    ~CameraInterface();

    // The next unread shot in ring order; false when the ring is empty.
    // Entries whose position is not a finite number inside the int range are
    // skipped. Index values outside 0 to 15 reset both indices to 0 (the
    // ring is then empty) rather than read outside the block.
    bool getNextShot(float& x, float& y, int32_t& value, uint64_t& extra);

    // Accept shots or not. Both indices are reset first, so shots written
    // while the trainer did not accept them are dropped.
    void setActive(bool active);
    bool isActive() const;
    bool noPoll() const;

    // Takes every pending shot when the block is active and noPoll is 0,
    // handing each to `press` with its position truncated toward zero.
    void poll(const std::function<void(int x, int y)>& press);

private:
    CameraInterface() = default;
    unsigned char* bytes = nullptr;
    std::unique_ptr<os::SharedMemory> memory;
};
