// What the editor's zone classes need from the zone-editing window: its
// display size, the size of the video it shows, and the font of the point
// numbers. The window implements it and registers itself while it exists.
#pragma once

#include <memory>

class PainterFont;

class ZoneDisplay {
public:
    virtual ~ZoneDisplay() = default;
    // The window's video area in display pixels.
    virtual int getDisplayWidth() const = 0;
    virtual int getDisplayHeight() const = 0;
    // The edited video in video pixels; 0 while no video is loaded.
    virtual int getVideoWidth() const = 0;
    virtual int getVideoHeight() const = 0;
    // Null for the toolkit's default font. Owned by the window.
    virtual const PainterFont* getPointLabelFont() const = 0;
};

// The current zone-editing window, empty when there is none. The program
// keeps only a weak reference: the window's owner decides its lifetime.
std::shared_ptr<ZoneDisplay> getZoneDisplay();
void setZoneDisplay(const std::shared_ptr<ZoneDisplay>& display);
