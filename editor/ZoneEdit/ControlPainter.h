// The zone shapes' Painter over the toolkit's paint context, so zones draw
// with the same cairo canvas as the rest of the window. Valid for one paint.
#pragma once

#include "Painter.h"

namespace DuiLib {
class Font;
class PaintContext;
}  // namespace DuiLib

// A toolkit font as the zone classes see it. Does not own the font.
class ToolkitFont : public PainterFont {
public:
    explicit ToolkitFont(const DuiLib::Font* font = nullptr) : font(font) {}
    const DuiLib::Font* font;
};

class ControlPainter : public Painter {
public:
    explicit ControlPainter(DuiLib::PaintContext& context) : context(context) {}

    void line(int fromX, int fromY, int toX, int toY, PaintColour pen) override;
    void ellipse(const PaintRect& bounds, PaintColour outline, PaintColour fill) override;
    PaintSize measureText(const std::string& text, const PainterFont* font) override;
    void drawText(const std::string& text, const PaintRect& box, const PainterFont* font,
                  PaintColour colour) override;

private:
    DuiLib::PaintContext& context;
};
