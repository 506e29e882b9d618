// The trainer's hit test: a pixel is sampled at its centre against the
// polygon under the nonzero winding rule, so left and top edges are inside,
// right and bottom edges outside, and shapes sharing an edge never both hold
// a pixel. The zone manager then picks the first active zone of the frame.
#include <climits>

#include <gtest/gtest.h>

#include "PlaybackTestSupport.h"
#include "model/ZoneShape.h"

namespace {

std::shared_ptr<ZoneShape> shapeOf(const std::vector<ZonePoint>& points, bool active = true)
{
    auto shape = ZoneShape::create();
    shape->points = points;
    shape->active = active;
    return shape;
}

struct Probe {
    int x, y;
    bool inside;
};

}  // namespace

TEST(ZoneShapeHitTest, PolygonsHoldTheirPixels)
{
    struct Case {
        const char* what;
        std::vector<ZonePoint> points;
        std::vector<Probe> probes;
    };
    const std::vector<ZonePoint> square = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    const Case cases[] = {
        {"square: left and top edges in, right and bottom out",
         square,
         {{15, 15, true}, {10, 15, true}, {15, 10, true}, {10, 10, true}, {19, 19, true},
          {20, 15, false}, {15, 20, false}, {20, 20, false}, {9, 15, false}, {15, 9, false}, {19, 20, false}}},
        {"the same square drawn the other way round",
         {{10, 10}, {10, 20}, {20, 20}, {20, 10}},
         {{10, 10, true}, {19, 19, true}, {20, 15, false}, {15, 20, false}}},
        {"concave L: the notch is outside",
         {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}},
         {{2, 7, true}, {7, 2, true}, {4, 9, true}, {9, 4, true}, {7, 7, false}, {5, 7, false}, {7, 5, false},
          {5, 5, false}, {4, 4, true}}},
        {"self-intersecting star: the centre is wound twice and inside",
         {{100, 0}, {159, 181}, {5, 69}, {195, 69}, {41, 181}},
         {{100, 100, true}, {100, 30, true}, {20, 72, true}, {150, 170, true}, {100, 170, false},
          {10, 10, false}, {180, 120, false}}},
        {"triangle: a centre on the slanted edge counts as just right of it",
         {{0, 0}, {10, 0}, {0, 10}},
         {{4, 4, true}, {0, 8, true}, {8, 0, true}, {4, 5, false}, {5, 4, false}, {0, 9, false}, {9, 0, false}}},
        {"two points never hit",
         {{0, 0}, {10, 10}},
         {{0, 0, false}, {5, 5, false}}},
        {"no points never hit", {}, {{0, 0, false}}},
        {"a square spanning the whole int range",
         {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}},
         {{0, 0, true}, {INT_MIN, INT_MIN, true}, {INT_MAX - 1, INT_MAX - 1, true}, {INT_MAX, 0, false},
          {0, INT_MAX, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shape = shapeOf(c.points);
        for (const Probe& p : c.probes)
            EXPECT_EQ(shape->hitTest(p.x, p.y), p.inside) << "at " << p.x << "," << p.y;
    }
}

TEST(ZoneShapeHitTest, ShapesSharingEdgesHoldEachPixelOnce)
{
    // A square cut along both diagonals' directions into four triangles, and a
    // second square beside it: every pixel of the area lies in exactly one.
    const std::vector<std::vector<ZonePoint>> tiles = {
        {{0, 0}, {12, 0}, {0, 12}},
        {{12, 0}, {12, 12}, {0, 12}},
        {{12, 0}, {24, 12}, {12, 12}},
        {{12, 0}, {24, 0}, {24, 12}},
        {{0, 12}, {24, 12}, {24, 17}, {0, 17}},
    };
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 24; ++x) {
            int holders = 0;
            for (const auto& tile : tiles)
                holders += shapeOf(tile)->hitTest(x, y) ? 1 : 0;
            EXPECT_EQ(holders, 1) << "pixel " << x << "," << y;
        }
    }
}

class ZoneManagerHitTest : public PlaybackTest {};

TEST_F(ZoneManagerHitTest, TheFirstActiveZoneOfTheFrameWins)
{
    const std::vector<ZonePoint> big = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const std::vector<ZonePoint> small = {{40, 40}, {60, 40}, {60, 60}, {40, 60}};
    writeZones("S", "V.ogv",
               ZoneFile()
                   .zone("Off", {small, small}, false)      // inactive: no hit area
                   .zone("Brief", {{}, small})              // frame 0 without points
                   .zone("Wide", {big, big, big})
                   .zone("Hidden", {small, small, small}));  // always behind Wide
    const auto zones = ZoneManager::load("Scenes/S/V");
    ASSERT_TRUE(zones);
    struct Case {
        int x, y, frame;
        const char* hit;  // "" for a miss
    };
    const Case cases[] = {
        {50, 50, 0, "Wide"}, {50, 50, 1, "Brief"}, {50, 50, 2, "Wide"}, {10, 10, 1, "Wide"},
        {100, 50, 2, ""},    {50, 50, 3, ""},      {50, 50, -1, ""},
    };
    for (const Case& c : cases) {
        std::string name = "untouched";
        const bool hit = zones->hitTest(c.x, c.y, c.frame, name);
        EXPECT_EQ(hit, *c.hit != 0) << c.x << "," << c.y << " at frame " << c.frame;
        EXPECT_EQ(name, hit ? c.hit : "untouched");
    }
}
