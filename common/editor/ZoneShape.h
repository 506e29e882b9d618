// The editor's polygon of one zone in one video frame: integer points in
// display pixels of the zone-editing window, an active flag, and the frame
// record it becomes in the ".bin" zone file (points in video pixels there,
// converted with the scale of the current ZoneDisplay). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZoneFormat.h"

class Painter;

struct PointOffset {
    int dx = 0;
    int dy = 0;
};

class ZoneShape {
public:
    // A new active shape without points; with a source, a deep copy of its
    // points and flag (not its centre).
    static std::shared_ptr<ZoneShape> create(const std::shared_ptr<ZoneShape>& source = nullptr);
    // A shape read from a frame record; empty when it cannot be read (no
    // zone display).
    static std::shared_ptr<ZoneShape> create(const ZoneFrameRecord& record, uint32_t& recordSizeOut);

    // Points and flag from the source (an empty source only clears the points).
    bool copyFrom(const std::shared_ptr<ZoneShape>& source);

    // The point whose 16-pixel handle holds (x, y) (lower index first), the
    // point count for the centre handle (3 or more points), else -1.
    int findPoint(int x, int y) const;
    // A point index sets that point; the centre handle moves every point by
    // (x, y) - centre, unclamped, reports that offset and returns true.
    bool movePoint(int index, int x, int y, PointOffset& offset);
    // Inserts after `index` (-1 or a point index); appends when there are no
    // points or index is -1. Returns the new point's index, or -1 when index
    // is not a point.
    int insertPoint(int index, int x, int y);
    // Sets a point, clamped to the current zone manager's size; an invalid
    // index is logged and changes nothing.
    void setPoint(int index, int x, int y);
    // Moves every point by the offset, unclamped (saturating at the int range).
    void offsetPoints(const PointOffset& offset);
    void removePoint(int index);

    // Edges, centre handle and numbered point handles, offset by the video
    // area's window position; `selected` is the zone's selected index. Sets
    // the centre.
    void draw(Painter& painter, int offsetX, int offsetY, int selected);

    // Appends the frame record with points in video pixels. False (nothing
    // appended) when the shape has points and no zone display is set.
    bool writeBinary(std::string& out) const;
    // Reads a frame record, scaling points to display pixels. False without
    // a zone display.
    bool readBinary(const ZoneFrameRecord& record, uint32_t& recordSizeOut);

    int pointCount() const { return int(points.size()); }

    ZonePoint centre;                 // as of the last drawing
    uint32_t recordSize = 8;          // 8 + 8 x the point count
    std::vector<ZonePoint> points;    // display pixels, drawing order
    bool active = true;               // inactive shapes draw dark and are no hit area

private:
    ZoneShape() = default;
    void updateRecordSize();
    void drawEdge(Painter& painter, const ZonePoint* previous, const ZonePoint& point, int offsetX, int offsetY,
                  bool highlighted) const;
    void drawPoint(Painter& painter, int index, int offsetX, int offsetY, bool marked) const;
};
