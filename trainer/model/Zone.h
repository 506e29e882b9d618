// The trainer's named hit area of one video: the shape of each stored frame,
// slot i for video frame i, read from the zone's ".bin" chunk as stored
// (neither scaled nor padded: a zone shorter than its video covers nothing
// after its last frame). Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/ZoneShape.h"

class Zone {
public:
    static std::shared_ptr<Zone> create();

    // Replaces name and shapes from a zone chunk's body. False, with the zone
    // unchanged, when the body is damaged (a field or record running past it,
    // a record smaller than 8 bytes).
    bool readBinary(const unsigned char* body, size_t bodySize);

    std::vector<std::shared_ptr<ZoneShape>> shapes;  // one per stored frame
    std::string name;  // matched exactly by zone actions

private:
    Zone() = default;
};
