#include "Zone.h"

#include <new>

#include <tinyxml2.h>

#include "Log.h"
#include "ModelCheck.h"
#include "XmlText.h"
#include "ZoneDisplay.h"
#include "ZoneManager.h"

namespace {

// Without a current zone manager, edits carry forward as a new manager's would.
bool progressChanges()
{
    auto manager = getZoneManager();
    return manager ? manager->progressChanges : true;
}

uint64_t recordBytes(const ZoneChunk& chunk, size_t count)
{
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += chunk.records[i].size;
    return total;
}

}  // namespace

std::shared_ptr<Zone> Zone::create(int frameCount)
{
    std::shared_ptr<Zone> zone(new (std::nothrow) Zone());
    if (zone && frameCount > 0)
        zone->shapes.resize(size_t(frameCount));
    return zone;
}

std::shared_ptr<Zone> Zone::create(const tinyxml2::XMLElement& element)
{
    std::shared_ptr<Zone> zone(new (std::nothrow) Zone());
    if (zone && !zone->load(element))
        return nullptr;
    return zone;
}

bool Zone::load(const tinyxml2::XMLElement& element)
{
    for (const tinyxml2::XMLNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (isElementNamed(*child, "Name"))
            name = nodeText(*child);
        else
            Log::error("Unknown zone node type");
    }
    return true;
}

std::shared_ptr<ZoneShape>& Zone::shapeAt(size_t frame)
{
    auto& slot = shapes[frame];
    if (!slot)
        slot = ZoneShape::create();
    return slot;
}

bool Zone::isActive(int frame) const
{
    if (!validFrame(frame)) {
        MODEL_CHECK_FAILED("Frame index is invalid");
        return true;
    }
    const auto& shape = shapes[size_t(frame)];
    return shape ? shape->active : true;
}

void Zone::setActive(int frame, bool active)
{
    if (!validFrame(frame)) {
        MODEL_CHECK_FAILED("Frame index is invalid");
        return;
    }
    const size_t last = progressChanges() ? shapes.size() : size_t(frame) + 1;
    for (size_t f = size_t(frame); f < last; ++f)
        if (auto& shape = shapeAt(f))
            shape->active = active;
}

void Zone::draw(Painter& painter, int frame, int offsetX, int offsetY)
{
    if (!validFrame(frame)) {
        MODEL_CHECK_FAILED("Frame index is invalid");
        return;
    }
    if (const auto& shape = shapes[size_t(frame)])
        shape->draw(painter, offsetX, offsetY, selectedPoint);
}

bool Zone::selectPoint(int frame, int x, int y)
{
    if (!validFrame(frame)) {
        MODEL_CHECK_FAILED("Frame index is invalid");
        return false;
    }
    const auto& shape = shapes[size_t(frame)];
    if (!shape)
        return false;
    selectedPoint = shape->findPoint(x, y);
    missingPointReported = false;
    return selectedPoint != -1;
}

void Zone::checkFrame(int frame) const
{
    if (!validFrame(frame))
        MODEL_CHECK_FAILED("Frame index is invalid");
}

void Zone::movePoint(int frame, int x, int y)
{
    if (!validFrame(frame)) {
        MODEL_CHECK_FAILED("Frame index is invalid");
        return;
    }
    const auto& shape = shapes[size_t(frame)];
    if (selectedPoint == -1 || !shape)
        return;
    PointOffset offset;
    const bool whole = shape->movePoint(selectedPoint, x, y, offset);
    if (!progressChanges())
        return;
    bool pointMissing = false;
    for (size_t f = size_t(frame) + 1; f < shapes.size(); ++f) {
        auto& later = shapeAt(f);
        if (!later)
            continue;
        if (whole) {
            later->offsetPoints(offset);
        } else if (selectedPoint < later->pointCount()) {
            later->setPoint(selectedPoint, x, y);
        } else {
            // Where the index is no point of that frame (at its point count
            // it would be that frame's centre handle) the frame stays: a
            // point drag never moves a whole shape.
            pointMissing = true;
        }
    }
    // Once per drag: a long video would otherwise log a line per frame and move.
    if (pointMissing && !missingPointReported) {
        missingPointReported = true;
        MODEL_CHECK_FAILED("Invalid point index");
    }
}

void Zone::addPoint(int frame, int x, int y)
{
    const bool valid = validFrame(frame);
    if (!valid)
        MODEL_CHECK_FAILED("Frame index is invalid");
    int result = -1;
    for (size_t f = 0; f < shapes.size(); ++f) {
        auto& shape = shapeAt(f);
        if (!shape)
            continue;
        const int inserted = shape->insertPoint(selectedPoint, x, y);
        if (valid && f == size_t(frame))
            result = inserted;
    }
    if (result != -1)
        selectedPoint = result;
    missingPointReported = false;
}

void Zone::deletePoint(int frame, int x, int y)
{
    if (!validFrame(frame))
        MODEL_CHECK_FAILED("Frame index is invalid");
    for (auto& shape : shapes) {
        if (!shape)
            continue;
        const int hit = shape->findPoint(x, y);
        if (hit >= 0 && hit < shape->pointCount())
            shape->removePoint(hit);
    }
}

bool Zone::writeBinary(std::string& out) const
{
    const size_t start = out.size();
    const size_t sizeField = beginZoneChunk(out, name, uint32_t(shapes.size()));
    bool ok = true;
    for (const auto& shape : shapes) {
        if (shape) {
            ok = shape->writeBinary(out);
            if (!ok)
                break;
        } else {
            appendFrameRecordHeader(out, 0, true);  // an empty slot reads as an empty active shape
        }
    }
    ok = ok && finishZoneChunk(out, sizeField);
    if (!ok)
        out.resize(start);
    return ok;
}

bool Zone::readBinary(const unsigned char* body, size_t bodySize, int videoFrameCount)
{
    ZoneChunk chunk;
    if (!parseZoneChunk(body, bodySize, chunk))
        return false;
    const size_t stored = chunk.records.size();
    // Every record needs the display scale, also those cut off below.
    if (stored > 0 && !getZoneDisplay())
        return false;
    const size_t wanted = videoFrameCount > 0 ? size_t(videoFrameCount) : 0;
    const size_t kept = stored < wanted ? stored : wanted;
    // Padding repeats the last record for every missing frame: the zone so
    // made must still fit a chunk, as every zone read or written does, or a
    // damaged short zone would ask for many gigabytes.
    if (stored > 0 && wanted > stored &&
        !zoneChunkFits(chunk.name.size(), recordBytes(chunk, kept) +
                                              uint64_t(wanted - stored) * chunk.records[stored - 1].size))
        return false;

    std::vector<std::shared_ptr<ZoneShape>> slots;
    slots.reserve(stored > 0 && wanted > stored ? wanted : kept);
    for (size_t i = 0; i < kept; ++i) {
        uint32_t recordSize = 0;
        auto shape = ZoneShape::create(chunk.records[i], recordSize);
        if (!shape)
            return false;
        slots.push_back(std::move(shape));
    }
    // A video longer than the stored frames keeps the last stored polygon.
    if (stored > 0 && wanted > stored) {
        const auto last = slots.back();
        try {
            while (slots.size() < wanted) {
                auto copy = ZoneShape::create(last);
                if (!copy)
                    return false;
                slots.push_back(std::move(copy));
            }
        } catch (const std::bad_alloc&) {
            return false;  // a zone too large for this machine reads as damaged
        }
    }
    name = std::move(chunk.name);
    shapes = std::move(slots);
    return true;
}
