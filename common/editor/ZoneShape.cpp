/*
 * Holds one frame's polygon of a zone in display pixels, with hit-testing of its point and centre
 * handles, editing, drawing, and conversion to and from a binary frame record in video pixels. The
 * centre is recomputed only by draw, and findPoint and movePoint use that stored value, so a draw
 * must come before the centre can be hit or dragged. Each method that changes the point count
 * calls updateRecordSize.
 */
#include "ZoneShape.h"

#include <climits>
#include <new>

#include "ModelCheck.h"
#include "Painter.h"
#include "Utility.h"
#include "ZoneDisplay.h"
#include "ZoneManager.h"
#include "ZoneScale.h"

namespace {

constexpr int kHandleRadius = 8;
constexpr PaintColour kHandleOutline{250, 0, 0};
constexpr PaintColour kMarkedFill{255, 255, 0};
constexpr PaintColour kPlainFill{255, 255, 255};
constexpr PaintColour kLabelColour{0, 0, 0};

// Points read from a file or dragged far away may sit near the int range;
// sums and offsets stop at its ends instead of wrapping.
int saturate(int64_t value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

// A handle is the 16 x 16 square around a point: left and top inclusive,
// right and bottom exclusive.
bool inHandle(int64_t x, int64_t y, const ZonePoint& p)
{
    // Example: for a point at (100, 50), x from 92 through 107 and y from 42 through 57 hit it,
    // while x = 108 misses.
    return x >= int64_t(p.x) - kHandleRadius && x < int64_t(p.x) + kHandleRadius && y >= int64_t(p.y) - kHandleRadius &&
           y < int64_t(p.y) + kHandleRadius;
}

PaintRect handleRect(int64_t x, int64_t y)
{
    // Corners saturate, so a point near the int range's edge still gives a rectangle instead of a
    // wrapped one.
    return {saturate(x - kHandleRadius), saturate(y - kHandleRadius), saturate(x + kHandleRadius),
            saturate(y + kHandleRadius)};
}

}  // namespace

std::shared_ptr<ZoneShape> ZoneShape::create(const std::shared_ptr<ZoneShape>& source)
{
    std::shared_ptr<ZoneShape> shape(new (std::nothrow) ZoneShape());
    if (shape && source)
        shape->copyFrom(source);
    return shape;
}

std::shared_ptr<ZoneShape> ZoneShape::create(const ZoneFrameRecord& record, uint32_t& recordSizeOut)
{
    std::shared_ptr<ZoneShape> shape(new (std::nothrow) ZoneShape());
    // Null when allocation fails or no zone display is registered to scale by.
    if (!shape || !shape->readBinary(record, recordSizeOut))
        return nullptr;
    return shape;
}

bool ZoneShape::copyFrom(const std::shared_ptr<ZoneShape>& source)
{
    // A null source empties the points but keeps the current active flag.
    if (!source) {
        points.clear();
    } else {
        points = source->points;
        active = source->active;
    }
    updateRecordSize();
    return true;
}

void ZoneShape::updateRecordSize()
{
    recordSize = uint32_t(kFrameRecordHeaderSize + kPointSize * points.size());
}

int ZoneShape::findPoint(int x, int y) const
{
    // Where handles overlap the lowest index wins; the centre is tried only after every point
    // misses.
    for (size_t i = 0; i < points.size(); ++i)
        if (inHandle(x, y, points[i]))
            return int(i);
    // Fewer than three points draw no centre handle, so none can be hit.
    if (points.size() < 3)
        return -1;
    return inHandle(x, y, centre) ? int(points.size()) : -1;
}

bool ZoneShape::movePoint(int index, int x, int y, PointOffset& offset)
{
    // An ordinary point moves alone and is clamped by setPoint; false means no offset was
    // produced.
    if (index != pointCount()) {
        setPoint(index, x, y);
        return false;
    }
    // The centre is the one last computed by draw: centre (100, 50) dragged to (110, 45) gives
    // offset (10, -5), returned to the caller; unlike setPoint, shifted points are not clamped to
    // the video control.
    offset = {saturate(int64_t(x) - centre.x), saturate(int64_t(y) - centre.y)};
    offsetPoints(offset);
    return true;
}

void ZoneShape::offsetPoints(const PointOffset& offset)
{
    for (auto& p : points) {
        p.x = saturate(int64_t(p.x) + offset.dx);
        p.y = saturate(int64_t(p.y) + offset.dy);
    }
}

int ZoneShape::insertPoint(int index, int x, int y)
{
    // -1 appends; anything else must name a point (the centre handle does not).
    if (index >= pointCount() || index < -1)
        return -1;
    int inserted;
    // Inserts after `index`: with four points, index 1 gives new point 2, and the old points 2 and
    // 3 become 3 and 4.
    if (!points.empty() && index != -1) {
        points.insert(points.begin() + index + 1, ZonePoint{x, y});
        inserted = index + 1;
    } else {
        // Reached with -1, the only index an empty shape accepts.
        points.push_back(ZonePoint{x, y});
        inserted = pointCount() - 1;
    }
    updateRecordSize();
    return inserted;
}

void ZoneShape::setPoint(int index, int x, int y)
{
    // Unlike removePoint, a bad index here is reported.
    if (index < 0 || index >= pointCount()) {
        MODEL_CHECK_FAILED("Invalid point index");
        return;
    }
    // Clamped to the video control of the current zone manager; a limit that
    // is not known yet (0) clamps nothing on that axis.
    if (auto manager = getZoneManager()) {
        // Example with width 640: x = 700 becomes 639 and x = -3 becomes 0.
        if (manager->width > 0)
            x = x < 0 ? 0 : (x >= manager->width ? manager->width - 1 : x);
        if (manager->height > 0)
            y = y < 0 ? 0 : (y >= manager->height ? manager->height - 1 : y);
    }
    points[size_t(index)] = {x, y};
}

void ZoneShape::removePoint(int index)
{
    if (index < 0 || index >= pointCount())
        return;
    points.erase(points.begin() + index);
    updateRecordSize();
}

void ZoneShape::draw(Painter& painter, int offsetX, int offsetY, int selected)
{
    const int n = pointCount();
    int64_t sumX = 0, sumY = 0;
    for (int i = 0; i < n; ++i) {
        sumX += points[size_t(i)].x;
        sumY += points[size_t(i)].y;
        // The edge from point i - 1 to i is highlighted when i - 1 is selected, so the edge
        // leaving the selected point stands out.
        drawEdge(painter, i == 0 ? nullptr : &points[size_t(i - 1)], points[size_t(i)], offsetX, offsetY,
                 i - 1 == selected);
    }
    if (n > 2) {
        // Only three or more points are closed back to point 0 and given a centre handle.
        drawEdge(painter, &points[size_t(n - 1)], points[0], offsetX, offsetY, n - 1 == selected);
        // Truncating mean: (0, 0), (10, 0), (10, 10) give centre (6, 3).
        centre = {int(sumX / n), int(sumY / n)};  // the mean of int32 values fits
        painter.ellipse(handleRect(int64_t(centre.x) + offsetX, int64_t(centre.y) + offsetY), kHandleOutline,
                        selected == n ? kMarkedFill : kPlainFill);
    } else {
        // With two points or fewer this holds the saturated sum, not a mean; findPoint never
        // offers it then.
        centre = {saturate(sumX), saturate(sumY)};
    }
    for (int i = 0; i < n; ++i)
        drawPoint(painter, i, offsetX, offsetY, selected == i);
}

void ZoneShape::drawEdge(Painter& painter, const ZonePoint* previous, const ZonePoint& point, int offsetX,
                         int offsetY, bool highlighted) const
{
    if (!previous)
        return;
    PaintColour pen;
    // Yellow marks the highlighted edge and red the others; an inactive shape draws both darker.
    if (highlighted)
        pen = active ? PaintColour{255, 255, 0} : PaintColour{192, 192, 0};
    else
        pen = active ? PaintColour{255, 0, 0} : PaintColour{192, 0, 0};
    painter.line(saturate(int64_t(previous->x) + offsetX), saturate(int64_t(previous->y) + offsetY),
                 saturate(int64_t(point.x) + offsetX), saturate(int64_t(point.y) + offsetY), pen);
}

void ZoneShape::drawPoint(Painter& painter, int index, int offsetX, int offsetY, bool marked) const
{
    const int64_t px = int64_t(points[size_t(index)].x) + offsetX;
    const int64_t py = int64_t(points[size_t(index)].y) + offsetY;
    painter.ellipse(handleRect(px, py), kHandleOutline, marked ? kMarkedFill : kPlainFill);

    char label[8];
    // Labels are one-based.
    formatString(label, "%d", index + 1);
    const auto display = getZoneDisplay();
    const PainterFont* font = display ? display->getPointLabelFont() : nullptr;
    // The size a one-line text takes in a 16 x 16 box, counted inclusively.
    const PaintSize size = painter.measureText(label, font);
    const int w = size.width + 1;
    const int h = size.height + 1;
    // Example: a 7 x 11 label gives w = 8, h = 12 and a box from px - 4 to px + 4 and py - 6 to py
    // + 6.
    const PaintRect box{saturate(px - w / 2), saturate(py - h / 2), saturate(px + w / 2), saturate(py + h / 2)};
    painter.drawText(label, box, font, kLabelColour);
}

bool ZoneShape::writeBinary(std::string& out) const
{
    float inverseX = 0.0f, inverseY = 0.0f;
    // An empty shape needs no scale and writes without a display; one with points fails without it
    // and appends nothing.
    if (!points.empty()) {
        const auto display = getZoneDisplay();
        if (!display)
            return false;
        // Points are kept in display pixels and stored in video pixels, hence the inverted factor.
        inverseX = inverseZoneScale(zoneScale(display->getDisplayWidth(), display->getVideoWidth()));
        inverseY = inverseZoneScale(zoneScale(display->getDisplayHeight(), display->getVideoHeight()));
    }
    // The header is followed by two 32-bit values per point, x before y.
    appendFrameRecordHeader(out, points.size(), active);
    for (const auto& p : points) {
        appendU32(out, uint32_t(scaleCoordinate(p.x, inverseX)));
        appendU32(out, uint32_t(scaleCoordinate(p.y, inverseY)));
    }
    return true;
}

bool ZoneShape::readBinary(const ZoneFrameRecord& record, uint32_t& recordSizeOut)
{
    // Both are set before the display check, so they are filled even when reading fails.
    recordSizeOut = record.size;
    active = record.active;
    const auto display = getZoneDisplay();
    if (!display)
        return false;
    const float scaleX = zoneScale(display->getDisplayWidth(), display->getVideoWidth());
    const float scaleY = zoneScale(display->getDisplayHeight(), display->getVideoHeight());
    points.resize(record.pointCount);
    for (uint32_t i = 0; i < record.pointCount; ++i) {
        const ZonePoint stored = record.point(i);
        // Stored video coordinates are scaled back to display pixels, the reverse of writeBinary.
        points[i] = {scaleCoordinate(stored.x, scaleX), scaleCoordinate(stored.y, scaleY)};
    }
    // The size is recomputed from the points rather than taken from record.size.
    updateRecordSize();
    return true;
}
