// A control's picture: one frame out of a strip of equally wide frames
// side by side in the buttons atlas. Buttons have three (normal, pressed,
// disabled); radio and toggle buttons six, the "off" three then the "on"
// three.
#pragma once

#include <string>

#include "math/Rectangle.h"

class GUIFrameStrip {
public:
    enum Frame { Normal = 0, Pressed = 1, Disabled = 2 };

    // Looks the sprite up in the GUI manager's buttons atlas and places the
    // first frame at (x, y). False when there is a manager whose atlas lacks
    // the sprite; without a manager (or without its atlas, when `needAtlas`
    // is false) the rectangles stay empty and true is returned.
    bool load(const std::string& sprite, int frames, float x, float y, bool needAtlas = true);

    // Shows `frame` of the "on" half (six-frame strips) or of the strip.
    void show(Frame frame, bool on = false);

    // Untinted, through the atlas's sprite batch; nothing without one.
    void draw() const;
    void moveBy(float dx, float dy)
    {
        destRect.x += dx;
        destRect.y += dy;
    }

    bool contains(int x, int y) const { return destRect.contains(float(x), float(y)); }
    const gameplay::Rectangle& getSourceRect() const { return sourceRect; }
    const gameplay::Rectangle& getDestRect() const { return destRect; }

private:
    gameplay::Rectangle sourceRect;
    gameplay::Rectangle destRect;
    float spriteX = 0;
    float spriteWidth = 0;
    int frames = 1;
};
