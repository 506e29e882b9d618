#include "model/ZoneShape.h"

#include <new>

std::shared_ptr<ZoneShape> ZoneShape::create()
{
    return std::shared_ptr<ZoneShape>(new (std::nothrow) ZoneShape());
}

std::shared_ptr<ZoneShape> ZoneShape::create(const ZoneFrameRecord& record)
{
    auto shape = create();
    if (shape && !shape->readBinary(record))
        return nullptr;
    return shape;
}

bool ZoneShape::readBinary(const ZoneFrameRecord& record)
{
    active = record.active;
    points.clear();
    points.reserve(record.pointCount);
    for (uint32_t i = 0; i < record.pointCount; ++i)
        points.push_back(record.point(i));
    return true;
}

bool ZoneShape::hitTest(int x, int y) const
{
    if (points.size() < 3)
        return false;
    // Everything is doubled so that the pixel centre (2x + 1, 2y + 1) is odd
    // and the points even: the centre never shares a y with a point. A centre
    // exactly on a slanted edge counts as lying just right of it, which both
    // orientations of the edge agree on. 128-bit products, since doubled
    // int32 differences need 34 bits each.
    using Wide = __int128;
    const Wide px = Wide(x) * 2 + 1;
    const Wide py = Wide(y) * 2 + 1;
    int winding = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const ZonePoint& from = points[i];
        const ZonePoint& to = points[(i + 1) % points.size()];
        const Wide ax = Wide(from.x) * 2, ay = Wide(from.y) * 2;
        const Wide bx = Wide(to.x) * 2, by = Wide(to.y) * 2;
        // > 0: the centre lies left of the edge from a to b; < 0: right of it.
        const Wide side = (bx - ax) * (py - ay) - (px - ax) * (by - ay);
        if (ay < py) {
            if (by > py && side > 0)
                ++winding;  // an upward crossing with the centre on its left
        } else if (by < py && side < 0) {
            --winding;  // a downward crossing with the centre on its right
        }
    }
    return winding != 0;
}
