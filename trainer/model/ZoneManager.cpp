/*
 * Reads one video's zones from its ".bin" file and hit-tests shots against them. load makes a
 * manager and fills it through loadBinary, which hands the file's bytes to parseBinary.
 * parseBinary reads each zone chunk into a Zone, and hitTest walks the zones in that order.
 */
#include "model/ZoneManager.h"

#include <new>

std::shared_ptr<ZoneManager> ZoneManager::create()
{
    return std::shared_ptr<ZoneManager>(new (std::nothrow) ZoneManager());
}

std::shared_ptr<ZoneManager> ZoneManager::load(const std::string& basePath)
{
    // An empty path returns empty before any file is opened.
    if (basePath.empty())
        return nullptr;
    auto manager = create();
    // A missing or refused file and a failed allocation all give an empty result, so callers
    // cannot tell them apart.
    if (!manager || !manager->loadBinary(basePath))
        return nullptr;
    return manager;
}

bool ZoneManager::loadBinary(const std::string& basePath)
{
    return readZoneBinary(basePath, [this](const unsigned char* data, size_t size) { return parseBinary(data, size); });
}

bool ZoneManager::parseBinary(const unsigned char* data, size_t size)
{
    std::vector<std::shared_ptr<Zone>> read;
    const bool ok = forEachZoneChunk(data, size, [&read](const unsigned char* body, size_t bodySize) {
        auto zone = Zone::create();
        // Returning true lets the walk go on past this chunk instead of failing the whole file.
        if (!zone)
            return true;  // skipped, as the file would be without it
        // One damaged chunk fails the whole file; the zones read so far are dropped with the local
        // vector.
        if (!zone->readBinary(body, bodySize))
            return false;
        read.push_back(std::move(zone));
        return true;
    });
    if (!ok)
        return false;
    // Appended only after every chunk was read, so a failing parse adds nothing to zones.
    zones.insert(zones.end(), read.begin(), read.end());
    return true;
}

bool ZoneManager::hitTest(int x, int y, int frame, std::string& name) const
{
    // A negative frame is refused here because it would wrap to a huge index in the size_t
    // comparison below.
    if (frame < 0)
        return false;
    for (const auto& zone : zones) {
        // A zone with fewer stored shapes than frame covers nothing there, e.g. frame 120 in a
        // zone of 100 shapes.
        if (!zone || size_t(frame) >= zone->shapes.size())
            continue;
        const auto& shape = zone->shapes[size_t(frame)];
        // The first match in file order wins, so where zones overlap the earlier one takes the
        // hit.
        if (shape && shape->active && shape->hitTest(x, y)) {
            name = zone->name;
            return true;
        }
    }
    return false;
}
