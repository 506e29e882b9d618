// A ".bin" zone file through the trainer's zone reader, then hit tests.
#include <string>

#include "model/ZoneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto zones = ZoneManager::create();
    if (!zones->parseBinary(data, size))
        return 0;
    std::string name;
    static constexpr int points[][2] = {{0, 0}, {640, 360}, {1279, 719}, {-5, 3}, {100000, 100000}};
    for (int frame : {0, 1, 7, 1000})
        for (const auto& p : points)
            zones->hitTest(p[0], p[1], frame, name);
    return 0;
}
