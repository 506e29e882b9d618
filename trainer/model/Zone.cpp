/*
 * Builds a zone from one zone chunk: the chunk is parsed, then each frame record becomes a shape,
 * in order.
 */
#include "model/Zone.h"

#include <new>

std::shared_ptr<Zone> Zone::create()
{
    return std::shared_ptr<Zone>(new (std::nothrow) Zone());
}

bool Zone::readBinary(const unsigned char* body, size_t bodySize)
{
    // Parsed into locals, so a damaged body returns false with name and shapes untouched.
    ZoneChunk chunk;
    if (!parseZoneChunk(body, bodySize, chunk))
        return false;
    std::vector<std::shared_ptr<ZoneShape>> read;
    read.reserve(chunk.records.size());
    for (const ZoneFrameRecord& record : chunk.records) {
        auto shape = ZoneShape::create(record);
        if (!shape)
            return false;
        read.push_back(std::move(shape));
    }
    // Assigned only once every record made a shape; a failed shape leaves the zone as it was.
    name = std::move(chunk.name);
    shapes = std::move(read);
    return true;
}
