/*
 * Turns each Painter call into one call on the toolkit paint context, converting colours,
 * rectangles and fonts on the way; text is centred on a single line and clipped to its box.
 */
#include "ControlPainter.h"

#include "duilib/UIRender.h"

namespace {

DuiLib::Color toColor(PaintColour c)
{
    // Packs the colour as opaque ARGB: r=255, g=128, b=0 gives 0xFFFF8000.
    return 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

DuiLib::Rect toRect(const PaintRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

const DuiLib::Font* toolkitFont(const PainterFont* font)
{
    const auto* ours = dynamic_cast<const ToolkitFont*>(font);
    // A font that is not a ToolkitFont, or a ToolkitFont holding no toolkit font, falls back to
    // the toolkit's default font.
    return ours && ours->font ? ours->font : DuiLib::defaultFont();
}

}  // namespace

void ControlPainter::line(int fromX, int fromY, int toX, int toY, PaintColour pen)
{
    context.drawLine({fromX, fromY}, {toX, toY}, toColor(pen), 1);
}

void ControlPainter::ellipse(const PaintRect& bounds, PaintColour outline, PaintColour fill)
{
    context.drawEllipse(toRect(bounds), toColor(outline), true, toColor(fill));
}

PaintSize ControlPainter::measureText(const std::string& text, const PainterFont* font)
{
    const DuiLib::Size size = DuiLib::measureText(DuiLib::fromUtf8(text), toolkitFont(font));
    return {size.cx, size.cy};
}

void ControlPainter::drawText(const std::string& text, const PaintRect& box, const PainterFont* font,
                              PaintColour colour)
{
    const DuiLib::Rect rect = toRect(box);
    context.pushClip(rect);
    context.drawText(rect, DuiLib::fromUtf8(text), toColor(colour), toolkitFont(font),
                     DuiLib::TextStyle::Center | DuiLib::TextStyle::SingleLine);
    context.popClip();
}
