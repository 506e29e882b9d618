// Any bytes as the camera program's shared block (cut or zero-padded to its
// 336 bytes), read the way the trainer polls it each frame. The reader must
// stay inside the block whatever the indices say, hand out only positions
// that fit an int, and leave both indices inside the ring.
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "services/CameraInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    alignas(8) unsigned char block[CameraInterface::kBlockSize] = {};
    std::memcpy(block, data, size < sizeof block ? size : sizeof block);
    auto camera = CameraInterface::overMemory(block);
    int presses = 0;
    // twice: the second poll starts from wherever the first left the indices
    for (int round = 0; round < 2; ++round)
        camera->poll([&](int, int) { ++presses; });
    if (presses > 2 * (CameraInterface::kRingSize - 1))
        std::abort();
    int32_t readIndex, writeIndex;
    std::memcpy(&readIndex, block + 320, 4);
    std::memcpy(&writeIndex, block + 324, 4);
    if (camera->isActive() && !camera->noPoll() &&
        (readIndex < 0 || readIndex >= CameraInterface::kRingSize || readIndex != writeIndex))
        std::abort();
    fuzz::resetLog();
    return 0;
}
