// A frame drawn from nine atlas pieces (corners keep their size, edges and
// centre stretch), shared by dialogs and edit fields.
#pragma once

#include <string>
#include <vector>

#include "GUIGraphic.h"
#include "math/Rectangle.h"
#include "math/Vector4.h"

struct GUINineSlice {
    std::vector<gameplay::Rectangle> sourceRects;  // nine, in texels
    std::vector<gameplay::Rectangle> destRects;    // nine, on screen

    // The pieces "<prefix>UpperLeft", "UpperCenter", "UpperRight", "Left",
    // "Center", "Right", "LowerLeft", "LowerCenter", "LowerRight" laid out
    // over (x, y, width, height); false when the atlas lacks one.
    bool load(const GUIGraphic& atlas, const std::string& prefix, float x, float y, float width, float height);
    // One start-draw-finish run of the atlas's batch.
    void draw(const GUIGraphic& atlas, const gameplay::Vector4& tint) const;
    void moveBy(float dx, float dy)
    {
        for (gameplay::Rectangle& piece : destRects) {
            piece.x += dx;
            piece.y += dy;
        }
    }
};
