// The editor's named hit area of one video: one shape slot per video frame
// (empty until something is drawn there) and the selected point shared by
// all frames. Editing at frame f also changes the later frames while the
// current zone manager's progressChanges flag is on; inserting and deleting
// points always work on every frame. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ZoneShape.h"

class Painter;

namespace tinyxml2 {
class XMLElement;
}

class Zone {
public:
    // A zone with `frameCount` empty slots.
    static std::shared_ptr<Zone> create(int frameCount);
    // A zone without slots named by a "Zone" element of the ".xml" file.
    static std::shared_ptr<Zone> create(const tinyxml2::XMLElement& element);

    bool load(const tinyxml2::XMLElement& element);

    // Frame operations log "Frame index is invalid" for a frame outside the slots.
    // movePoint moves a selected point only in the later frames that have a
    // point of that index; frames without one stay as they are (logged once
    // per drag, a drag starting with selectPoint or addPoint).
    bool isActive(int frame) const;            // true for an invalid frame or an empty slot
    void setActive(int frame, bool active);
    void draw(Painter& painter, int frame, int offsetX, int offsetY);
    bool selectPoint(int frame, int x, int y);  // true when a point or the centre was hit
    void checkFrame(int frame) const;
    void movePoint(int frame, int x, int y);
    void addPoint(int frame, int x, int y);
    void deletePoint(int frame, int x, int y);

    // Appends the zone chunk of the ".bin" file. False (nothing appended)
    // when a shape cannot be written.
    bool writeBinary(std::string& out) const;
    // Replaces name and slots from a zone chunk's body, padding with copies
    // of the last frame or cutting to `videoFrameCount`. False on a damaged
    // body or without a zone display; the zone is then unchanged.
    bool readBinary(const unsigned char* body, size_t bodySize, int videoFrameCount);

    std::vector<std::shared_ptr<ZoneShape>> shapes;  // slot i for frame i
    std::string name;
    int selectedPoint = -1;  // -1 none, a point index, or the point count for the centre

private:
    // A point drag reaching frames without that point has said so; a new
    // selection (the start of the next drag) clears it.
    bool missingPointReported = false;

    Zone() = default;
    bool validFrame(int frame) const { return frame >= 0 && size_t(frame) < shapes.size(); }
    std::shared_ptr<ZoneShape>& shapeAt(size_t frame);
};
