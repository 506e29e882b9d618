// The line the trainer's scene list shows above the scenes when a start was
// refused, read from the screen: what the toolkit draws for a text there in
// a window of the list's skin and size, beside what the trainer's list
// shows in the same place.
#pragma once

#include "support/XDriver.h"

#include <cstdint>
#include <string>
#include <vector>

// The line as the toolkit draws `text` there in a window of the list's skin
// and size: its pixels, row by row; none when the text does not fit the
// line (its end would not be seen).
inline std::vector<uint32_t> drawnLine(DuiLib::Size size, const std::string& text, DuiLib::Rect& where)
{
    SkinLayout layout("LoadScene.xml", size);
    auto* line = dynamic_cast<DuiLib::Label*>(layout.paintManager().findControl(L"LoadError"));
    if (!line)
        return {};
    line->setText(DuiLib::fromUtf8(text));
    line->setVisible(true);
    layout.showWindow(true, false);
    layout.paintManager().updateLayout();
    where = line->pos();
    if (DuiLib::measureText(line->text(), line->resolvedFont()).cx > where.deflate(line->textPadding()).width())
        return {};
    layout.paintNow();
    std::vector<uint32_t> pixels;
    for (int y = where.top; y < where.bottom; ++y)
        for (int x = where.left; x < where.right; ++x)
            pixels.push_back(DuiLib::headless::pixel(layout, {x, y}) & 0xFFFFFF);
    return pixels;
}

// The same part of the list window the trainer shows.
inline std::vector<uint32_t> shownLine(XDriver& x, Window list, const DuiLib::Rect& where)
{
    const PixelView shown = x.look(list);
    std::vector<uint32_t> pixels;
    if (!shown.data || where.right > shown.width || where.bottom > shown.height)
        return pixels;
    for (int y = where.top; y < where.bottom; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(shown.data + size_t(y) * shown.stride);
        for (int x = where.left; x < where.right; ++x)
            pixels.push_back(row[x] & 0xFFFFFF);
    }
    return pixels;
}
