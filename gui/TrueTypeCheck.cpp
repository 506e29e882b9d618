#include "TrueTypeCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Every check below follows one read path of stb_truetype (v1.26) and asks
// for exactly the bytes that path reads, so a font stb can use is not
// refused for what stb never looks at.

namespace {

uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
int16_t s16(const unsigned char* p) { return static_cast<int16_t>(u16(p)); }
uint32_t u32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A run [begin, end) of the font's bytes, positions counted from the start
// of the data, in 64 bits so that no offset plus count wraps.
struct Span {
    uint64_t begin = 0;
    uint64_t end = 0;

    bool present() const { return begin != 0; }
    // `size` bytes from `at` lie inside.
    bool holds(uint64_t at, uint64_t size) const { return at >= begin && at <= end && size <= end - at; }
};

// The first directory record of `tag`, as stb finds a table; stb takes
// offset 0 for "absent", and so does this.
Span findTable(const unsigned char* data, const char* tag)
{
    const int tables = u16(data + 4);
    for (int i = 0; i < tables; ++i) {
        const unsigned char* record = data + 12 + 16 * i;
        if (memcmp(record, tag, 4) == 0) {
            const uint32_t offset = u32(record + 8);
            return offset == 0 ? Span{} : Span{offset, uint64_t(offset) + u32(record + 12)};
        }
    }
    return {};
}

// stbtt_GetGlyphHMetrics: glyphs past the long metrics read the last long
// advance and a bearing of their own.
const char* metricsRefusal(const unsigned char* data, uint32_t glyphs)
{
    const Span hhea = findTable(data, "hhea");
    const Span hmtx = findTable(data, "hmtx");
    const uint32_t longMetrics = u16(data + hhea.begin + 34);
    if (longMetrics == 0)
        return "its hhea table gives no advance widths";  // the "last long advance" would lie before the table
    const uint64_t needed =
        glyphs <= longMetrics ? 4 * uint64_t(glyphs) : 4 * uint64_t(longMetrics) + 2 * uint64_t(glyphs - longMetrics);
    return hmtx.holds(hmtx.begin, needed) ? nullptr : "its hmtx table holds fewer metrics than it has glyphs";
}

// stbtt_FindGlyphIndex on the subtable stb chose. The index it returns is
// checked where it is used (GlyphAtlas::getGlyph).
const char* characterMapRefusal(const unsigned char* data, uint32_t at)
{
    const char* const outside = "its character map leads outside its cmap table";
    const Span cmap = findTable(data, "cmap");
    if (!cmap.holds(at, 4))
        return "its character map lies outside its cmap table";
    switch (u16(data + at)) {
    case 0: {
        const uint32_t bytes = u16(data + at + 2);
        return bytes <= 6 || cmap.holds(at, bytes) ? nullptr : outside;
    }
    case 6:
        return cmap.holds(at, 10) && cmap.holds(at, 10 + 2 * uint64_t(u16(data + at + 8))) ? nullptr : outside;
    case 4: {
        if (!cmap.holds(at, 14))
            return outside;
        const uint32_t segments = u16(data + at + 6) >> 1;
        const uint32_t searchRange = u16(data + at + 8) >> 1;
        const uint32_t rangeShift = u16(data + at + 12) >> 1;
        // stb trusts the search fields: its binary search may end on segment
        // rangeShift + searchRange - 1, which must be one of the segments.
        if (segments == 0 || rangeShift + (searchRange > 0 ? searchRange - 1 : 0) >= segments)
            return outside;
        if (!cmap.holds(at, 16 + 8 * uint64_t(segments)))
            return outside;
        const uint64_t ends = at + 14;
        const uint64_t starts = ends + 2 * uint64_t(segments) + 2;
        const uint64_t rangeOffsets = starts + 4 * uint64_t(segments);
        for (uint32_t i = 0; i < segments; ++i) {
            const uint32_t start = u16(data + starts + 2 * i);
            const uint32_t end = u16(data + ends + 2 * i);
            const uint32_t rangeOffset = u16(data + rangeOffsets + 2 * i);
            // the glyph of the segment's last character, read relative to its own offset field
            if (rangeOffset != 0 && start <= end &&
                !cmap.holds(rangeOffsets + 2 * i + rangeOffset + 2 * uint64_t(end - start), 2))
                return outside;
        }
        return nullptr;
    }
    case 12:
    case 13:
        return cmap.holds(at, 16) && cmap.holds(at, 16 + 12 * uint64_t(u32(data + at + 12))) ? nullptr : outside;
    default:  // stb stops on an assertion for every other format
        return "its character map is of a format that is not read";
    }
}

// The outlines behind "loca": each glyph's bytes inside "glyf" and, for a
// compound glyph, its components' too, without a cycle (stb follows them
// by recursion) and with a bounded number of outline points.
class OutlineWalk {
public:
    OutlineWalk(const unsigned char* data, uint32_t glyphs, int locaFormat)
        : data(data), glyphs(glyphs), shortOffsets(locaFormat == 0), loca(findTable(data, "loca")),
          glyf(findTable(data, "glyf")), state(glyphs, Unseen), vertices(glyphs, 0)
    {
    }

    // Why an outline would lead stb astray; null when none does.
    const char* refusal()
    {
        if (!loca.holds(loca.begin, (uint64_t(glyphs) + 1) * (shortOffsets ? 2 : 4)))
            return "its loca table holds fewer glyph offsets than it has glyphs";
        for (uint32_t glyph = 0; glyph < glyphs; ++glyph)
            if (!glyphInside(glyph, 0))
                return problem;
        return nullptr;
    }

private:
    enum State : uint8_t { Unseen, Open, Done };
    // Deeper nesting than any real font has; stb recurses once a level.
    static constexpr int maxDepth = 16;
    // stb's own vertex count for a simple glyph is below 2^17.
    static constexpr uint32_t maxVertices = 1u << 17;

    // Keeps the first reason found, the innermost glyph's.
    bool refuse(const char* why)
    {
        if (!problem)
            problem = why;
        return false;
    }

    uint64_t glyphOffset(uint32_t glyph) const
    {
        return shortOffsets ? 2 * uint64_t(u16(data + loca.begin + 2 * uint64_t(glyph)))
                            : u32(data + loca.begin + 4 * uint64_t(glyph));
    }

    bool glyphInside(uint32_t glyph, int depth)
    {
        if (state[glyph] == Done)
            return true;
        if (state[glyph] == Open)
            return refuse("a compound glyph is made of itself");
        if (depth > maxDepth)
            return refuse("a compound glyph nests its parts too deeply");
        state[glyph] = Open;
        const uint64_t start = glyphOffset(glyph);
        const uint64_t end = glyphOffset(glyph + 1);
        bool inside = true;
        uint64_t count = 0;
        if (start != end) {  // equal offsets: an empty glyph, never read
            const Span bytes{glyf.begin + start, glyf.begin + end};
            inside = start < end && glyf.holds(bytes.begin, end - start) && bytes.holds(bytes.begin, 10);
            if (!inside) {
                refuse("a glyph's outline lies outside its glyf table");
            } else {
                const int contours = s16(data + bytes.begin);
                if (contours > 0)
                    inside = simpleInside(bytes, contours, &count);
                else if (contours < 0)
                    inside = compoundInside(bytes, depth, &count);
            }
        }
        if (inside && count > maxVertices)
            inside = refuse("a glyph has more outline points than can be drawn");
        vertices[glyph] = static_cast<uint32_t>(std::min<uint64_t>(count, maxVertices + 1));
        state[glyph] = Done;
        return inside;
    }

    bool simpleInside(const Span& bytes, int contours, uint64_t* count)
    {
        const char* const pastGlyph = "a glyph's points run past the glyph's bytes";
        const uint64_t endPoints = bytes.begin + 10;
        if (!bytes.holds(endPoints, 2 * uint64_t(contours) + 2))
            return refuse(pastGlyph);
        const uint32_t points = 1u + u16(data + endPoints + 2 * (contours - 1));
        uint64_t at = endPoints + 2 * uint64_t(contours) + 2 + u16(data + endPoints + 2 * uint64_t(contours));
        std::vector<uint8_t> flags(points);
        uint8_t flag = 0;
        uint32_t repeat = 0;
        for (uint32_t i = 0; i < points; ++i) {
            if (repeat == 0) {
                if (!bytes.holds(at, 1))
                    return refuse(pastGlyph);
                flag = data[at++];
                if (flag & 8) {
                    if (!bytes.holds(at, 1))
                        return refuse(pastGlyph);
                    repeat = data[at++];
                }
            } else {
                --repeat;
            }
            flags[i] = flag;
        }
        uint64_t coordinates = 0;
        for (uint8_t f : flags)
            coordinates += ((f & 2) ? 1 : (f & 16) ? 0 : 2) + ((f & 4) ? 1 : (f & 32) ? 0 : 2);
        if (!bytes.holds(at, coordinates))
            return refuse(pastGlyph);
        // A contour that starts off the curve makes stb look at the point
        // after it: there must be one.
        uint32_t nextContour = 0;
        for (uint32_t i = 0, contour = 0; i < points; ++i) {
            if (i != nextContour)
                continue;
            if (!(flags[i] & 1)) {
                if (i + 1 == points)
                    return refuse("a glyph's last contour starts off the curve at its last point");
                if (flags[i + 1] & 1)
                    ++i;
            }
            nextContour = 1u + u16(data + endPoints + 2 * uint64_t(contour++));
        }
        *count = points + 2 * uint64_t(contours);
        return true;
    }

    bool compoundInside(const Span& bytes, int depth, uint64_t* count)
    {
        const char* const pastGlyph = "a compound glyph's parts run past the glyph's bytes";
        uint64_t at = bytes.begin + 10;
        uint16_t flags = 0;
        do {
            if (!bytes.holds(at, 4))
                return refuse(pastGlyph);
            flags = u16(data + at);
            const uint32_t component = u16(data + at + 2);
            at += 4;
            if (!(flags & 2))  // stb stops on an assertion
                return refuse("a compound glyph places a part by matching points, which is not read");
            at += (flags & 1) ? 4 : 2;
            if (flags & 8)
                at += 2;
            else if (flags & 64)
                at += 4;
            else if (flags & 128)
                at += 8;
            if (!bytes.holds(at, 0))
                return refuse(pastGlyph);
            // stb draws a component past the glyph count as nothing
            if (component < glyphs) {
                if (!glyphInside(component, depth + 1))
                    return false;
                *count += vertices[component];
            }
        } while (flags & 32);
        return true;
    }

    const unsigned char* data;
    uint32_t glyphs;
    bool shortOffsets;
    Span loca;
    Span glyf;
    std::vector<State> state;
    std::vector<uint32_t> vertices;
    const char* problem = nullptr;
};

// stb's kern path: the first subtable, when it is horizontal, as one
// sorted run of pairs.
bool kernInside(const unsigned char* data)
{
    const Span kern = findTable(data, "kern");
    const uint64_t at = kern.begin;
    if (!kern.holds(at, 4))
        return false;
    if (u16(data + at + 2) < 1)
        return true;
    if (!kern.holds(at, 10))
        return false;
    if (u16(data + at + 8) != 1)
        return true;
    return kern.holds(at, 12) && kern.holds(at, 18 + 6 * uint64_t(u16(data + at + 10)));
}

// A GPOS coverage table; `largest` gets the highest coverage index it can
// give, -1 when it gives none.
bool coverageInside(const unsigned char* data, const Span& in, uint64_t at, int64_t* largest)
{
    *largest = -1;
    if (!in.holds(at, 2))
        return false;
    switch (u16(data + at)) {
    case 1: {
        if (!in.holds(at, 4))
            return false;
        const uint32_t count = u16(data + at + 2);
        *largest = int64_t(count) - 1;
        return in.holds(at, 4 + 2 * uint64_t(count));
    }
    case 2: {
        if (!in.holds(at, 4))
            return false;
        const uint32_t count = u16(data + at + 2);
        if (!in.holds(at, 4 + 6 * uint64_t(count)))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const unsigned char* range = data + at + 4 + 6 * uint64_t(i);
            if (u16(range) <= u16(range + 2))
                *largest = std::max<int64_t>(*largest, int64_t(u16(range + 4)) + u16(range + 2) - u16(range));
        }
        return true;
    }
    default:
        return true;  // stb finds no glyph in it
    }
}

bool classesInside(const unsigned char* data, const Span& in, uint64_t at)
{
    if (!in.holds(at, 2))
        return false;
    switch (u16(data + at)) {
    case 1:
        return in.holds(at, 6) && in.holds(at, 6 + 2 * uint64_t(u16(data + at + 4)));
    case 2:
        return in.holds(at, 4) && in.holds(at, 4 + 6 * uint64_t(u16(data + at + 2)));
    default:
        return true;
    }
}

// One pair-adjustment subtable, as stb reads it for any glyph pair.
bool pairAdjustmentInside(const unsigned char* data, const Span& in, uint64_t at)
{
    if (!in.holds(at, 4))
        return false;
    int64_t largest;
    if (!coverageInside(data, in, at + u16(data + at + 2), &largest))
        return false;
    const uint16_t format = u16(data + at);
    if (largest < 0 || (format != 1 && format != 2))
        return true;
    if (!in.holds(at, 8))
        return false;
    if (u16(data + at + 4) != 4 || u16(data + at + 6) != 0)
        return true;  // stb reads only plain x advances
    if (format == 1) {
        if (!in.holds(at, 10 + 2 * uint64_t(largest + 1)))
            return false;
        const uint32_t sets = u16(data + at + 8);
        // stb reads a pair set's offset and its count before it compares
        // the coverage index with the number of sets.
        for (int64_t i = 0; i <= largest; ++i) {
            const uint64_t set = at + u16(data + at + 10 + 2 * i);
            if (!in.holds(set, 2))
                return false;
            if (i < sets && !in.holds(set, 2 + 4 * uint64_t(u16(data + set))))
                return false;
        }
        return true;
    }
    if (!in.holds(at, 16))
        return false;
    return classesInside(data, in, at + u16(data + at + 8)) && classesInside(data, in, at + u16(data + at + 10)) &&
           in.holds(at, 16 + 2 * uint64_t(u16(data + at + 12)) * u16(data + at + 14));
}

// stb's GPOS path: version 1.0, every lookup's type, and the pair
// adjustments (type 2) in full.
bool gposInside(const unsigned char* data)
{
    const Span gpos = findTable(data, "GPOS");
    const uint64_t at = gpos.begin;
    if (!gpos.holds(at, 4))
        return false;
    if (u16(data + at) != 1 || u16(data + at + 2) != 0)
        return true;
    if (!gpos.holds(at, 10))
        return false;
    const uint64_t list = at + u16(data + at + 8);
    if (!gpos.holds(list, 2))
        return false;
    const uint32_t lookups = u16(data + list);
    if (!gpos.holds(list, 2 + 2 * uint64_t(lookups)))
        return false;
    for (uint32_t i = 0; i < lookups; ++i) {
        const uint64_t lookup = list + u16(data + list + 2 + 2 * i);
        if (!gpos.holds(lookup, 6))
            return false;
        if (u16(data + lookup) != 2)
            continue;
        const uint32_t subtables = u16(data + lookup + 4);
        if (!gpos.holds(lookup, 6 + 2 * uint64_t(subtables)))
            return false;
        for (uint32_t s = 0; s < subtables; ++s)
            if (!pairAdjustmentInside(data, gpos, lookup + u16(data + lookup + 6 + 2 * s)))
                return false;
    }
    return true;
}

}  // namespace

const char* trueTypeDirectoryRefusal(const unsigned char* data, int dataSize)
{
    if (!data || dataSize < 12)
        return "it is too short to be a font";
    const uint32_t tag = u32(data);
    if (tag == 0x4F54544Fu /*OTTO*/)
        return "its outlines are CFF, not TrueType";
    if (tag == 0x74746366u /*ttcf*/)
        return "it is a collection of fonts, not one font";
    if (tag != 0x00010000u && tag != 0x74727565u /*true*/)
        return "it is not a TrueType font";
    const int tables = u16(data + 4);
    if (12 + 16 * tables > dataSize)
        return "its table directory runs past the end of the file";
    for (int i = 0; i < tables; ++i) {
        const unsigned char* record = data + 12 + 16 * i;
        if (uint64_t(u32(record + 8)) + u32(record + 12) > uint64_t(dataSize))
            return "a table runs past the end of the file";
    }
    if (!findTable(data, "glyf").present() && (findTable(data, "CFF ").present() || findTable(data, "CFF2").present()))
        return "its outlines are CFF, not TrueType";
    // The tables stb needs, at the sizes of the fields it reads from them.
    static const struct {
        const char* tag;
        uint64_t size;
        const char* refusal;
    } needed[] = {
        {"cmap", 4, "its cmap table is missing or too short"}, {"glyf", 0, "its glyf table is missing"},
        {"head", 54, "its head table is missing or too short"}, {"hhea", 36, "its hhea table is missing or too short"},
        {"hmtx", 0, "its hmtx table is missing"},              {"loca", 0, "its loca table is missing"},
        {"maxp", 6, "its maxp table is missing or too short"},
    };
    for (const auto& table : needed) {
        const Span span = findTable(data, table.tag);
        if (!span.present() || !span.holds(span.begin, table.size))
            return table.refusal;
    }
    const Span cmap = findTable(data, "cmap");
    const uint32_t encodings = u16(data + cmap.begin + 2);
    if (!cmap.holds(cmap.begin, 4 + 8 * uint64_t(encodings)))
        return "its cmap table lists more character maps than it holds";
    // stb takes a Unicode map only: Windows' BMP or full repertoire, or any
    // of the Unicode platform's.
    for (uint32_t i = 0; i < encodings; ++i) {
        const unsigned char* record = data + cmap.begin + 4 + 8 * uint64_t(i);
        const uint16_t platform = u16(record), encoding = u16(record + 2);
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
            return nullptr;
    }
    return "it has no Unicode character map";
}

const char* trueTypeTablesRefusal(stbtt_fontinfo* font)
{
    const unsigned char* data = font->data;
    if (font->numGlyphs < 1)
        return "it has no glyphs";
    const uint32_t glyphs = static_cast<uint32_t>(font->numGlyphs);
    if (const char* refusal = metricsRefusal(data, glyphs))
        return refusal;
    if (const char* refusal = characterMapRefusal(data, static_cast<uint32_t>(font->index_map)))
        return refusal;
    // stb draws every glyph of an unknown "loca" format as empty
    if (font->indexToLocFormat < 2) {
        if (const char* refusal = OutlineWalk(data, glyphs, font->indexToLocFormat).refusal())
            return refusal;
    }
    if (font->gpos && !gposInside(data))
        font->gpos = 0;
    if (font->kern && !kernInside(data))
        font->kern = 0;
    return nullptr;
}

bool trueTypeOutlineInsideBox(const stbtt_fontinfo* font, int glyph)
{
    int x0, y0, x1, y1;
    if (!stbtt_GetGlyphBox(font, glyph, &x0, &y0, &x1, &y1))
        return true;
    stbtt_vertex* vertices = nullptr;
    const int count = stbtt_GetGlyphShape(font, glyph, &vertices);
    const auto inside = [&](int x, int y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
    bool allInside = true;
    for (int i = 0; i < count && allInside; ++i) {
        const stbtt_vertex& v = vertices[i];
        allInside = inside(v.x, v.y) && (v.type != STBTT_vcurve || inside(v.cx, v.cy));
    }
    stbtt_FreeShape(font, vertices);
    return allInside;
}
