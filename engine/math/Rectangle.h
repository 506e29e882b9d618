// An axis-aligned rectangle of floats: x, y of its top-left corner (y down
// on screen), width and height. Edges belong to the rectangle.
#pragma once

namespace gameplay {

class Rectangle {
public:
    float x;
    float y;
    float width;
    float height;

    Rectangle();
    Rectangle(float x, float y, float width, float height);
    Rectangle(const Rectangle& copy) = default;
    Rectangle& operator=(const Rectangle& copy) = default;

    static const Rectangle& empty();

    void set(float x, float y, float width, float height);
    void set(const Rectangle& r);

    float right() const;   // x + width
    float bottom() const;  // y + height

    // All four fields exactly 0.
    bool isEmpty() const;

    // Edges included.
    bool contains(float px, float py) const;

    // Rectangles that only touch do intersect.
    bool intersects(const Rectangle& r) const;

    // The overlap of a and b when it has an area (touching gives none):
    // true, else false and `dst` zeroed. dst may be a or b.
    static bool intersect(const Rectangle& a, const Rectangle& b, Rectangle* dst);

    bool operator!=(const Rectangle& r) const;
};

}  // namespace gameplay
