// The trainer's zones of one video, read from its ".bin" zone file
// (base path + "-ZoneInfo.bin"; the ".xml" file is the editor's), and the hit
// test of a shot against them. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/Zone.h"

class ZoneManager {
public:
    static std::shared_ptr<ZoneManager> create();
    // The zones of the ".bin" file of `basePath` (the video's folder and name
    // without extension; while the record of an editor's save cut short
    // stands beside the pair, the file that save leaves: nothing is written
    // here). Empty when the path is empty, the file is missing (no message)
    // or it is refused ("Unable to load zone binary", "Unable to read zone
    // binary").
    static std::shared_ptr<ZoneManager> load(const std::string& basePath);

    bool loadBinary(const std::string& basePath);
    // Appends one zone per zone chunk, in file order; chunks of other tags
    // are skipped. False, with nothing appended, when the data is damaged.
    bool parseBinary(const unsigned char* data, size_t size);

    // The first zone in file order whose active shape at `frame` holds the
    // pixel (x, y); `name` receives its name. Zones without a shape at
    // `frame` are passed over.
    bool hitTest(int x, int y, int frame, std::string& name) const;

    std::vector<std::shared_ptr<Zone>> zones;  // in file order

private:
    ZoneManager() = default;
};
