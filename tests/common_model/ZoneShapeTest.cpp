// Zone shapes: the scale conversions, finding and inserting points, setting
// them within the video control, moving the whole shape, drawing, and the
// frame record.
#include <cfloat>
#include <climits>
#include <limits>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "ZoneScale.h"
#include "ZoneShape.h"

namespace {

std::shared_ptr<ZoneShape> shapeWith(std::initializer_list<ZonePoint> points)
{
    auto shape = ZoneShape::create();
    for (const auto& p : points)
        shape->insertPoint(-1, p.x, p.y);
    return shape;
}

}  // namespace

// Each row takes a stored video coordinate to its shown value and then back through the inverse
// scale. Every row fits multiplying, adding one half and truncating toward zero. For example, 959
// × 1280/1920 + 0.5 = 639.83 gives 639, and 639 × 1.5 + 0.5 = 959. The coordinate 1 shows as 1 but
// writes back as 2, so a round trip can move a coordinate by one. A zero or negative size on
// either side turns every coordinate into 0.
TEST(ZoneScaleTest, ConversionsRoundAsStoredFilesExpect)
{
    struct Case {
        int display, video, stored, shown, writtenBack;
    };
    const Case cases[] = {
        {1280, 1920, 959, 639, 959},  // 1920 x 1080 shown at 1280 x 720
        {1280, 1920, 1, 1, 2},
        {1280, 1920, 0, 0, 0},
        {1280, 1920, 1919, 1279, 1919},
        {720, 1080, 1079, 719, 1079},
        {1280, 1280, 10, 10, 10},
        {1024, 1280, 640, 512, 640},
        {1280, 1920, -3, -1, -1},  // truncation toward zero
        {0, 1920, 959, 0, 0},      // a scale of 0 makes every coordinate 0
        {1280, 0, 959, 0, 0},
        {-5, 1920, 959, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.display << "/" << c.video << " " << c.stored);
        // The display size goes first and the video size second, giving display ÷ video. For
        // example, 1024/1280 = 0.8 maps 640 to 512 (512.5 truncated), and 1.25 maps 512 back to
        // 640.
        const float scale = zoneScale(c.display, c.video);
        const int shown = scaleCoordinate(c.stored, scale);
        EXPECT_EQ(shown, c.shown);
        // The written-back value goes through inverseZoneScale of the same float, not through a
        // fresh zoneScale with the sizes swapped.
        EXPECT_EQ(scaleCoordinate(shown, inverseZoneScale(scale)), c.writtenBack);
    }
}

// truncateToInt saturates instead of overflowing: NaN gives 0, values past either end of int give
// INT_MAX or INT_MIN, and in-range values truncate toward zero. scaleCoordinate keeps that
// saturation for a finite scale but returns 0 for an infinite or NaN one. inverseZoneScale returns
// 0 wherever the reciprocal would not be finite.
TEST(ZoneScaleTest, ValuesOutsideTheIntRangeNeverReachTheConversion)
{
    EXPECT_EQ(truncateToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(truncateToInt(std::numeric_limits<float>::infinity()), INT_MAX);
    EXPECT_EQ(truncateToInt(-std::numeric_limits<float>::infinity()), INT_MIN);
    EXPECT_EQ(truncateToInt(3e9f), INT_MAX);
    EXPECT_EQ(truncateToInt(-3e9f), INT_MIN);
    EXPECT_EQ(truncateToInt(-2.7f), -2);
    EXPECT_EQ(scaleCoordinate(INT_MAX, 1.5f), INT_MAX);
    EXPECT_EQ(scaleCoordinate(INT_MIN, 1.5f), INT_MIN);
    EXPECT_EQ(scaleCoordinate(100, std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(scaleCoordinate(100, std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(inverseZoneScale(0.0f), 0.0f);
    EXPECT_EQ(inverseZoneScale(FLT_MIN / 4), 0.0f);  // 1 / a denormal is infinite
}

class ZoneShapeTest : public ModelTest {};

// Each handle is a half-open square from the point minus 8 up to the point plus 7. So 92 and 107
// hit point 0 at x 100, but 108 does not. Points are tried in index order before the centre, and
// the centre handle answers with pointCount, 3 here.
TEST_F(ZoneShapeTest, FindPointUsesHalfOpenHandlesLowerIndexFirstThenTheCentre)
{
    auto shape = shapeWith({{100, 100}, {110, 100}, {100, 200}});
    RecordingPainter painter;
    // draw stores the truncated mean of the points: (100+110+100)/3 = 103 and (100+100+200)/3 =
    // 133.33, giving 133.
    shape->draw(painter, 0, 0, -1);  // sets the centre to (103, 133)
    ASSERT_EQ(shape->centre, (ZonePoint{103, 133}));
    struct Case {
        int x, y, found;
    };
    const Case cases[] = {
        {100, 100, 0}, {92, 92, 0},   {107, 107, 0}, {108, 100, 1},  // 108 is past point 0 but inside point 1
        {117, 100, 1}, {118, 100, -1}, {100, 108, -1}, {92, 200, 2},  {100, 208, -1},
        {103, 133, 3}, {95, 125, 3},  {111, 133, -1}, {0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape->findPoint(c.x, c.y), c.found) << c.x << "," << c.y;

    // Two points: no centre handle, even on the stale centre.
    auto line = shapeWith({{0, 0}, {40, 0}});
    // The stored centre lies on point 1, so the lookup below finds point 1 by index order. Once
    // point 1 moves away, the same position finds nothing, so a two-point shape offers no centre
    // handle.
    line->draw(painter, 0, 0, -1);
    EXPECT_EQ(line->centre, (ZonePoint{40, 0}));  // the plain sum
    EXPECT_EQ(line->findPoint(40, 0), 1);
    line->points[1] = {400, 0};
    EXPECT_EQ(line->findPoint(40, 0), -1);
}

// The index names the point to insert after. -1 appends, even to an empty shape. Indices 0 to n-1
// insert behind that point and return its new index. n, anything larger, or anything below -1
// returns -1 and leaves the points alone.
TEST_F(ZoneShapeTest, InsertPointBoundaries)
{
    struct Case {
        int pointsBefore, index, result;
        std::vector<int> xs;  // x of every point after the call
    };
    const Case cases[] = {
        {0, -1, 0, {9}},         {0, 0, -1, {}},          {3, -1, 3, {0, 1, 2, 9}}, {3, 0, 1, {0, 9, 1, 2}},
        {3, 1, 2, {0, 1, 9, 2}}, {3, 2, 3, {0, 1, 2, 9}}, {3, 3, -1, {0, 1, 2}},    {3, 7, -1, {0, 1, 2}},
        {3, -2, -1, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointsBefore << " points, after " << c.index);
        auto shape = ZoneShape::create();
        for (int i = 0; i < c.pointsBefore; ++i)
            shape->insertPoint(-1, i, 0);
        EXPECT_EQ(shape->insertPoint(c.index, 9, 0), c.result);
        std::vector<int> xs;
        for (const auto& p : shape->points)
            xs.push_back(p.x);
        EXPECT_EQ(xs, c.xs);
        // recordSize stays equal to an 8-byte header plus 8 bytes per point, including after a
        // refused insert.
        EXPECT_EQ(shape->recordSize, 8u + 8u * shape->points.size());
    }
}

TEST_F(ZoneShapeTest, SetPointClampsToTheZoneManagersSizeAndRefusesBadIndices)
{
    auto manager = ZoneManager::create();
    manager->width = 1280;
    manager->height = 720;
    // setPoint clamps x to 0..1279 and y to 0..719 from the manager installed here, so -5 becomes
    // 0 and 900 becomes 719.
    setZoneManager(manager);
    auto shape = shapeWith({{1, 1}, {2, 2}});
    shape->setPoint(0, -5, 900);
    EXPECT_EQ(shape->points[0], (ZonePoint{0, 719}));
    shape->setPoint(1, 1280, -1);
    EXPECT_EQ(shape->points[1], (ZonePoint{1279, 0}));
    // Drains the log so the counts below see only the bad-index calls.
    takeLog();

    // Each bad index logs exactly one check: below 0, equal to pointCount, or far beyond it. None
    // of them touches the two points.
    for (int bad : {-1, 2, 100}) {
        shape->setPoint(bad, 5, 5);
        EXPECT_EQ(countChecks(takeLog(), "ZoneShape.cpp", "Invalid point index"), 1);
    }
    EXPECT_EQ(shape->points[0], (ZonePoint{0, 719}));
    EXPECT_EQ(shape->points[1], (ZonePoint{1279, 0}));
}

TEST_F(ZoneShapeTest, MovingTheCentreHandleMovesEveryPointUnclamped)
{
    auto manager = ZoneManager::create();
    manager->width = 100;
    manager->height = 100;
    setZoneManager(manager);
    auto shape = shapeWith({{10, 10}, {90, 10}, {50, 90}});
    RecordingPainter painter;
    // The centre is (10+90+50)/3 = 50 and (10+10+90)/3 = 36.67, truncated to 36.
    shape->draw(painter, 0, 0, -1);  // centre (50, 36)
    PointOffset offset;
    // Index 3 equals pointCount, so it is the centre handle. movePoint returns true and reports
    // the offset from the stored centre, (80−50, 36−36) = (30, 0). It shifts every point by that
    // offset without clamping, which leaves x 120 past the width of 100.
    EXPECT_TRUE(shape->movePoint(3, 80, 36, offset));
    EXPECT_EQ(offset.dx, 30);
    EXPECT_EQ(offset.dy, 0);
    EXPECT_EQ(shape->points, (std::vector<ZonePoint>{{40, 10}, {120, 10}, {80, 90}}));
    EXPECT_EQ(shape->centre, (ZonePoint{50, 36}));  // until the next drawing

    // A point index sets (and clamps) that point only.
    offset = {7, 7};
    // For a real point, movePoint clamps that point to the manager (150 becomes 99), returns false
    // and never writes the offset.
    EXPECT_FALSE(shape->movePoint(1, 150, 50, offset));
    EXPECT_EQ(shape->points[1], (ZonePoint{99, 50}));
    EXPECT_EQ(offset.dx, 7);
}

TEST_F(ZoneShapeTest, DrawingPaintsEdgesCentreAndNumberedHandles)
{
    auto display = std::make_shared<FixedZoneDisplay>(1280, 720, 1280, 720);
    setZoneDisplay(display);
    auto triangle = shapeWith({{10, 10}, {40, 10}, {10, 41}});
    RecordingPainter painter;
    // Every coordinate is the point plus the (100, 200) offset. Edges come first, each point to
    // the next and the last back to the first. The centre handle follows at (10+40+10)/3 = 20 and
    // (10+10+41)/3 = 20. Then each point gets its handle and its 1-based number.
    triangle->draw(painter, 100, 200, 1);
    // Handle boxes span the point ±8. The selected point (index 1) gets #FFFF00 in place of
    // #FFFFFF as its second colour, and so does the edge leaving it. A one-digit label box spans
    // ±3 across and ±6 down.
    EXPECT_EQ(painter.calls, (std::vector<std::string>{
                                 "line 110,210-140,210 #FF0000",
                                 "line 140,210-110,241 #FFFF00",  // the edge leaving the selected point
                                 "line 110,241-110,210 #FF0000",
                                 "ellipse (112,212,128,228) #FA0000 #FFFFFF",  // centre (20, 20)
                                 "ellipse (102,202,118,218) #FA0000 #FFFFFF",
                                 "text 1 (107,204,113,216) #000000",  // 7 x 12 box, halves truncated
                                 "ellipse (132,202,148,218) #FA0000 #FFFF00",
                                 "text 2 (137,204,143,216) #000000",
                                 "ellipse (102,233,118,249) #FA0000 #FFFFFF",
                                 "text 3 (107,235,113,247) #000000",
                             }));
    // Labels are drawn with the font of the installed display.
    EXPECT_EQ(painter.lastFont, &display->font);

    // Inactive, with the centre handle selected and a two-digit label.
    auto many = ZoneShape::create();
    for (int i = 0; i < 10; ++i)
        many->points.push_back({i * 20, 0});
    many->active = false;
    painter.calls.clear();
    // The selected index 10 equals pointCount, so the centre handle gets the #FFFF00 colour. An
    // inactive shape draws its edges in #C00000 instead of #FF0000.
    many->draw(painter, 0, 0, 10);
    EXPECT_EQ(painter.calls[0], "line 0,0-20,0 #C00000");
    EXPECT_EQ(painter.calls[9], "line 180,0-0,0 #C00000");
    // The centre x is (0+20+…+180)/10 = 900/10 = 90, so the box runs from 82 to 98.
    EXPECT_EQ(painter.calls[10], "ellipse (82,-8,98,8) #FA0000 #FFFF00");
    // The two-digit label at x 180 gets 13/2 = 6 on each side, giving 174..186.
    EXPECT_EQ(painter.calls.back(), "text 10 (174,-6,186,6) #000000");  // 13 x 12 box

    // Two points: one edge, two handles, no centre handle.
    auto line = shapeWith({{0, 0}, {30, 0}});
    painter.calls.clear();
    line->draw(painter, 0, 0, -1);
    // Five calls in all: one edge with no wrap-back, then a handle and a number for each of the
    // two points.
    ASSERT_EQ(painter.calls.size(), 5u);
    EXPECT_EQ(painter.calls[0], "line 0,0-30,0 #FF0000");
    // rfind from position 0 only tests the prefix, so the colours are not compared here.
    EXPECT_EQ(painter.calls[1].rfind("ellipse (-8,-8,8,8)", 0), 0u);
}

TEST_F(ZoneShapeTest, FrameRecordHoldsVideoPixels)
{
    // Shapes keep shown coordinates while the record keeps video ones. Here the display is shown
    // at 1280 with a video of 1920, a factor of 1.5 on writing.
    auto display = std::make_shared<FixedZoneDisplay>(1280, 720, 1920, 1080);
    setZoneDisplay(display);
    std::string out;
    ASSERT_TRUE(ZoneShape::create()->writeBinary(out));
    // An empty active shape writes only its header: the record size 8 and the active flag 1, each
    // as four little-endian bytes.
    EXPECT_EQ(out, std::string("\x08\0\0\0\x01\0\0\0", 8));

    auto shape = shapeWith({{639, 1}});
    shape->active = false;
    out.clear();
    ASSERT_TRUE(shape->writeBinary(out));
    // The inactive shape writes size 16 and flag 0. Its point (639, 1) becomes (959, 2): 639 × 1.5
    // + 0.5 = 959 and 1 × 1.5 + 0.5 = 2.
    EXPECT_EQ(out, std::string("\x10\0\0\0\0\0\0\0\xBF\x03\0\0\x02\0\0\0", 16));  // (959, 2)

    // Read back through the same scale: 959 shows as 639 again, 2 as 1.
    ZoneChunk chunk;
    std::string body;
    // The body is a 32-bit name length of 2, the name "A" with its NUL, a frame count of 1, and
    // then the record just written.
    appendU32(body, 2);
    body += std::string("A\0", 2);
    appendU32(body, 1);
    body += out;
    ASSERT_TRUE(parseZoneChunk(reinterpret_cast<const unsigned char*>(body.data()), body.size(), chunk));
    uint32_t recordSize = 0;
    // create reports through recordSize how many bytes of the record it used.
    auto back = ZoneShape::create(chunk.records[0], recordSize);
    ASSERT_TRUE(back);
    EXPECT_EQ(recordSize, 16u);
    EXPECT_EQ(back->points, (std::vector<ZonePoint>{{639, 1}}));
    EXPECT_FALSE(back->active);

    // Without a zone display points cannot be converted.
    setZoneDisplay(nullptr);
    // Both directions need the display's scale, so both fail and the output string stays
    // untouched.
    EXPECT_FALSE(ZoneShape::create(chunk.records[0], recordSize));
    out.clear();
    EXPECT_FALSE(shape->writeBinary(out));
    EXPECT_TRUE(out.empty());
}
