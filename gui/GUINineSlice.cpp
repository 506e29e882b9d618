/*
 * Lays out and draws a nine-piece frame. load looks up the nine named sprites in the atlas and
 * computes a screen rectangle for each one, and draw sends all nine through the atlas's sprite
 * batch in one run.
 */
#include "GUINineSlice.h"

bool GUINineSlice::load(const GUIGraphic& atlas, const std::string& prefix, float x, float y, float width,
                        float height)
{
    static const char* const pieces[9] = {"UpperLeft", "UpperCenter", "UpperRight", "Left",     "Center",
                                          "Right",     "LowerLeft",   "LowerCenter", "LowerRight"};
    std::vector<gameplay::Rectangle> sources;
    for (const char* piece : pieces) {
        const gameplay::Rectangle* found = atlas.findSprite(prefix + piece);
        // When a piece is missing, the old rectangles stay, because both vectors are replaced only
        // after all nine are found.
        if (!found)
            return false;
        sources.push_back(*found);
    }
    const auto& s = sources;
    // The middle row gets whatever height the upper-left and lower-right pieces leave. Height 100
    // with pieces 10 and 12 high gives 78, so the rows start at y, y+10 and y+88.
    const float middleHeight = height - (s[8].height + s[0].height);
    const float rowY[3] = {y, y + s[0].height, y + s[0].height + middleHeight};
    std::vector<gameplay::Rectangle> destinations;
    for (int row = 0; row < 3; ++row) {
        const gameplay::Rectangle& left = s[row * 3];
        const gameplay::Rectangle& centre = s[row * 3 + 1];
        const gameplay::Rectangle& right = s[row * 3 + 2];
        // Each row uses the widths of its own end pieces. A width of 200 with ends 8 wide leaves
        // 184 for the centre.
        const float centreWidth = width - (right.width + left.width);
        const float heights[3] = {row == 1 ? middleHeight : left.height, row == 1 ? middleHeight : centre.height,
                                  row == 1 ? middleHeight : right.height};
        destinations.emplace_back(x, rowY[row], left.width, heights[0]);
        destinations.emplace_back(x + left.width, rowY[row], centreWidth, heights[1]);
        destinations.emplace_back(x + left.width + centreWidth, rowY[row], right.width, heights[2]);
    }
    sourceRects = std::move(sources);
    destRects = std::move(destinations);
    return true;
}

void GUINineSlice::draw(const GUIGraphic& atlas, const gameplay::Vector4& tint) const
{
    if (!atlas.getSprite() || destRects.size() != 9)
        return;
    gameplay::SpriteBatch* batch = atlas.getSprite()->getBatch();
    batch->start();
    for (size_t i = 0; i < 9; ++i)
        batch->draw(destRects[i], sourceRects[i], tint);
    batch->finish();
}
