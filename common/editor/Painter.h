// The drawing the zone shapes need from the editor's window toolkit: lines,
// filled ellipses and one-line text. The toolkit implements it over its
// canvas; tests implement it to record what was drawn. Coordinates are
// window pixels. Used on the UI thread only, during one paint.
#pragma once

#include <cstdint>
#include <string>

struct PaintColour {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const PaintColour&, const PaintColour&) = default;
};

// left and top inclusive, right and bottom exclusive.
struct PaintRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const PaintRect&, const PaintRect&) = default;
};

struct PaintSize {
    int width = 0, height = 0;
};

// A font of the toolkit; the toolkit's own font objects derive from it.
class PainterFont {
public:
    virtual ~PainterFont() = default;
};

class Painter {
public:
    virtual ~Painter() = default;

    // A solid line one pixel wide from `from` to `to`; the end pixel may be
    // left out, as it starts the next edge.
    virtual void line(int fromX, int fromY, int toX, int toY, PaintColour pen) = 0;

    // An ellipse inside the rectangle: outlined one pixel wide, filled.
    virtual void ellipse(const PaintRect& bounds, PaintColour outline, PaintColour fill) = 0;

    // Width and height of one line of text in the font (null: the toolkit's default font).
    virtual PaintSize measureText(const std::string& text, const PainterFont* font) = 0;

    // One line of text on a transparent background, centred across the box,
    // from its top, clipped to it.
    virtual void drawText(const std::string& text, const PaintRect& box, const PainterFont* font,
                          PaintColour colour) = 0;
};
