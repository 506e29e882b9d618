// The trainer's polygon of one zone in one video frame: integer points in
// video pixels, as stored in the ".bin" zone file, and an active flag. Only
// an active shape is a hit area. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "ZoneFormat.h"

class ZoneShape {
public:
    // An active shape without points.
    static std::shared_ptr<ZoneShape> create();
    // A shape holding a frame record's points as stored; empty only when
    // memory runs out.
    static std::shared_ptr<ZoneShape> create(const ZoneFrameRecord& record);

    // The active flag and the points of a checked frame record, unscaled.
    bool readBinary(const ZoneFrameRecord& record);

    // Whether the pixel (x, y) lies inside the polygon under the nonzero
    // winding rule. The pixel is sampled at its centre, so left and top edges
    // are inside and right and bottom edges outside, and polygons that share
    // an edge never both hold a pixel. Fewer than 3 points never hit.
    bool hitTest(int x, int y) const;

    std::vector<ZonePoint> points;  // video pixels, in drawing order
    bool active = true;

private:
    ZoneShape() = default;
};
