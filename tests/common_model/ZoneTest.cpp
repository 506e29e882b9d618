// Zones: frame checks, edits on one frame or carried forward, points added
// and deleted on every frame, and the zone chunk written and read with
// padding and cutting.

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "Zone.h"

namespace {

// Hands readBinary the bytes of a string as unsigned char without copying them.
const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The body of a zone chunk (after tag and size).
std::string chunkBody(const std::string& chunk) { return chunk.substr(8); }

}  // namespace

// Every test starts with a 1280 × 720 manager and a display whose shown and video sizes match, so
// stored and shown coordinates are equal. Tests that need no display install nullptr themselves.
class ZoneTest : public ModelTest {
protected:
    void SetUp() override
    {
        manager = ZoneManager::create();
        manager->width = 1280;
        manager->height = 720;
        setZoneManager(manager);
        setZoneDisplay(display);
    }
    std::shared_ptr<ZoneManager> manager;
    // Built together with the fixture object, so it already exists when SetUp installs it.
    std::shared_ptr<FixedZoneDisplay> display = std::make_shared<FixedZoneDisplay>(1280, 720, 1280, 720);
};

TEST_F(ZoneTest, ANewZoneIsActiveEverywhereAndHoldsNothingToDrawOrSelect)
{
    // create leaves every slot null, as the setActive test shows. A null slot reads as active,
    // draws nothing, offers nothing to select and logs no error.
    auto zone = Zone::create(100);
    ASSERT_EQ(zone->shapes.size(), 100u);
    RecordingPainter painter;
    for (int frame : {0, 50, 99}) {
        EXPECT_TRUE(zone->isActive(frame));
        zone->draw(painter, frame, 0, 0);
        EXPECT_FALSE(zone->selectPoint(frame, 0, 0));
    }
    EXPECT_TRUE(painter.calls.empty());
    EXPECT_EQ(zone->selectedPoint, -1);
    EXPECT_EQ(takeLog().find("Error:"), std::string::npos);
}

TEST_F(ZoneTest, SetActiveCarriesForwardOnlyWithProgressChanges)
{
    auto zone = Zone::create(100);
    // setActive creates an inactive shape in every slot from frame 10 to the end. Frames 0-9 keep
    // their null slots, which still read as active.
    zone->setActive(10, false);
    for (int f = 0; f < 100; ++f) {
        EXPECT_EQ(bool(zone->shapes[size_t(f)]), f >= 10) << f;
        EXPECT_EQ(zone->isActive(f), f < 10) << f;
    }
    // With progressChanges off, only the frame given changes, so frames 10-19 and 21-99 stay
    // inactive.
    manager->progressChanges = false;
    zone->setActive(20, true);
    for (int f = 10; f < 100; ++f)
        EXPECT_EQ(zone->isActive(f), f == 20) << f;
}

TEST_F(ZoneTest, AddPointInsertsAfterTheSelectionInEveryFrameAndSelectsIt)
{
    auto zone = Zone::create(100);
    // With nothing selected (-1), the point is appended: each null slot gets a new shape, and the
    // new index 0 becomes the selection.
    zone->addPoint(7, 30, 40);
    EXPECT_EQ(zone->selectedPoint, 0);
    for (const auto& shape : zone->shapes) {
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->points, (std::vector<ZonePoint>{{30, 40}}));
    }

    // Frames 0-2 with four points, frame 3 with two, frame 4 empty; point 2 selected.
    auto mixed = Zone::create(5);
    for (int f = 0; f < 3; ++f)
        mixed->shapes[size_t(f)] = ZoneShape::create();
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 4; ++i)
            mixed->shapes[size_t(f)]->points.push_back({i, f});
    mixed->shapes[3] = ZoneShape::create();
    mixed->shapes[3]->points = {{0, 3}, {1, 3}};
    mixed->selectedPoint = 2;
    // Every frame inserts after the selected index 2. Frames 0-2 get the point at index 3. Frame 3
    // holds only two points, so index 2 is refused there. Frame 4 gets a new empty shape in which
    // index 2 also cannot be inserted. The selection follows the result in the frame passed, frame
    // 1.
    mixed->addPoint(1, 99, 99);
    EXPECT_EQ(mixed->selectedPoint, 3);
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(mixed->shapes[size_t(f)]->points[3], (ZonePoint{99, 99})) << f;
    EXPECT_EQ(mixed->shapes[3]->pointCount(), 2);
    ASSERT_TRUE(mixed->shapes[4]);
    EXPECT_EQ(mixed->shapes[4]->pointCount(), 0);

    // On frame 3 nothing is inserted, so the selection stays.
    mixed->selectedPoint = 2;
    // The insert is refused in frame 3, the frame passed, so the selection is not moved.
    mixed->addPoint(3, 50, 50);
    EXPECT_EQ(mixed->selectedPoint, 2);
}

TEST_F(ZoneTest, MovingTheCentreCarriesTheSameOffsetToLaterFramesUnclamped)
{
    auto zone = Zone::create(10);
    zone->addPoint(0, 100, 100);
    zone->addPoint(0, 200, 100);
    // Each addPoint appends after the selection the previous call set, so every frame gets the
    // same triangle, with centre (450/3, 600/3).
    zone->addPoint(0, 150, 400);  // every frame: a triangle with centre (150, 200)
    zone->shapes[7]->points[0] = {0, 0};  // a later frame that differs
    RecordingPainter painter;
    // Drawing frame 5 stores its centre, which selectPoint then hits as index 3.
    zone->draw(painter, 5, 0, 0);
    ASSERT_TRUE(zone->selectPoint(5, 150, 200));
    ASSERT_EQ(zone->selectedPoint, 3);

    // The offset comes from frame 5's centre: (1250−150, 200−200) = (1100, 0). Frames 5-9 each get
    // that offset unclamped, including frame 7 whose points differ. Frames 0-4 are not touched.
    zone->movePoint(5, 1250, 200);  // offset (1100, 0) carries points past the 1280 width
    for (int f = 0; f < 10; ++f) {
        const int dx = f >= 5 ? 1100 : 0;
        const int x0 = f == 7 ? 0 : 100;
        EXPECT_EQ(zone->shapes[size_t(f)]->points,
                  (std::vector<ZonePoint>{{x0 + dx, f == 7 ? 0 : 100}, {200 + dx, 100}, {150 + dx, 400}}))
            << f;
    }
}

TEST_F(ZoneTest, MovingAPointSetsTheSameIndexInLaterFramesWhereItExists)
{
    auto zone = Zone::create(4);
    for (int f = 0; f < 4; ++f) {
        zone->shapes[size_t(f)] = ZoneShape::create();
        zone->shapes[size_t(f)]->points = {{10, 10}, {20, 20}};
    }
    zone->shapes[2]->points.clear();  // no point 1 there
    zone->selectedPoint = 1;
    takeLog();

    // Frames 1 and 3 get the point with x clamped to 1279, while frame 0 lies before the frame
    // passed. Frame 2 has no point 1, which gives the one log line from Zone.cpp.
    zone->movePoint(1, 2000, 30);
    EXPECT_EQ(zone->shapes[0]->points[1], (ZonePoint{20, 20}));
    EXPECT_EQ(zone->shapes[1]->points[1], (ZonePoint{1279, 30}));
    EXPECT_TRUE(zone->shapes[2]->points.empty());
    EXPECT_EQ(zone->shapes[3]->points[1], (ZonePoint{1279, 30}));
    EXPECT_EQ(countChecks(takeLog(), "Zone.cpp", "Invalid point index"), 1);

    manager->progressChanges = false;
    // With progressChanges off, only frame 1 takes the move.
    zone->movePoint(1, 40, 40);
    EXPECT_EQ(zone->shapes[1]->points[1], (ZonePoint{40, 40}));
    EXPECT_EQ(zone->shapes[3]->points[1], (ZonePoint{1279, 30}));
}

TEST_F(ZoneTest, APointDragNeverMovesAShapeWhereItsIndexIsTheCentreHandle)
{
    // Frames 0-2: a square (point 3 exists). Frames 3-5: a triangle, where
    // index 3 is the centre handle; frames 3-4 were never drawn (centre 0, 0).
    auto zone = Zone::create(6);
    const std::vector<ZonePoint> square{{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    const std::vector<ZonePoint> triangle{{300, 300}, {400, 300}, {350, 400}};
    for (int f = 0; f < 6; ++f) {
        zone->shapes[size_t(f)] = ZoneShape::create();
        zone->shapes[size_t(f)]->points = f < 3 ? square : triangle;
    }
    RecordingPainter painter;
    zone->draw(painter, 5, 0, 0);  // frame 5 has a centre of its own
    // Frame 1 is a square, so the position (100, 200) selects its point 3.
    ASSERT_TRUE(zone->selectPoint(1, 100, 200));
    ASSERT_EQ(zone->selectedPoint, 3);
    takeLog();

    // Ten moves of one drag: the triangles stay, one line is logged.
    for (int i = 0; i < 10; ++i)
        zone->movePoint(1, 120 + i, 220);
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        std::vector<ZonePoint> expected = f < 3 ? square : triangle;
        if (f == 1 || f == 2)
            expected[3] = {129, 220};
        EXPECT_EQ(zone->shapes[size_t(f)]->points, expected);
    }
    EXPECT_EQ(countChecks(takeLog(), "", "Invalid point index"), 1);

    // The next drag (a new press) may say so once again.
    ASSERT_TRUE(zone->selectPoint(1, 129, 220));
    zone->movePoint(1, 130, 230);
    zone->movePoint(1, 131, 231);
    EXPECT_EQ(countChecks(takeLog(), "", "Invalid point index"), 1);
    EXPECT_EQ(zone->shapes[4]->points, triangle);
}

TEST_F(ZoneTest, DeleteRemovesThePointUnderTheMouseInEachFrameButNeverTheCentre)
{
    auto zone = Zone::create(3);
    zone->addPoint(0, 0, 0);
    zone->addPoint(0, 60, 0);
    zone->addPoint(0, 30, 60);
    zone->shapes[2]->points[2] = {300, 300};  // frame 2 has no point near (30, 60)
    RecordingPainter painter;
    // The centre is (0+60+30)/3 = 30 and (0+0+60)/3 = 20.
    zone->draw(painter, 0, 0, -1);  // centre (30, 20)
    zone->selectedPoint = 1;

    // Deleting at the centre handle removes nothing.
    zone->deletePoint(0, 30, 20);  // the centre handle
    EXPECT_EQ(zone->shapes[0]->pointCount(), 3);

    // (32, 58) lies inside the ±8 box of (30, 60), so point 2 goes from frames 0 and 1. Frame 2
    // has (300, 300) there and keeps it. recordSize drops to 8 + 2 × 8 = 24, and the selection
    // stays at 1.
    zone->deletePoint(0, 32, 58);
    EXPECT_EQ(zone->shapes[0]->points, (std::vector<ZonePoint>{{0, 0}, {60, 0}}));
    EXPECT_EQ(zone->shapes[1]->points, (std::vector<ZonePoint>{{0, 0}, {60, 0}}));
    EXPECT_EQ(zone->shapes[2]->pointCount(), 3);
    EXPECT_EQ(zone->shapes[0]->recordSize, 24u);
    EXPECT_EQ(zone->selectedPoint, 1);
}

TEST_F(ZoneTest, AZoneWithoutSlotsLogsEveryFrameOperationAndChangesNothing)
{
    // With no slots every frame index is out of range. isActive still answers true, the eight
    // calls below give eight log lines, and nothing changes.
    auto zone = Zone::create(0);
    RecordingPainter painter;
    EXPECT_TRUE(zone->isActive(0));
    zone->setActive(0, false);
    zone->draw(painter, 0, 0, 0);
    EXPECT_FALSE(zone->selectPoint(0, 0, 0));
    zone->checkFrame(0);
    zone->movePoint(0, 1, 1);
    zone->addPoint(0, 1, 1);
    zone->deletePoint(0, 1, 1);
    EXPECT_EQ(countChecks(takeLog(), "Zone.cpp", "Frame index is invalid"), 8);
    EXPECT_TRUE(zone->shapes.empty());
    EXPECT_EQ(zone->selectedPoint, -1);

    // With slots, a bad frame still adds the point everywhere but selects nothing.
    auto five = Zone::create(5);
    // Frame -1 is invalid, yet every slot still gets the point; only the selection is skipped.
    five->addPoint(-1, 4, 4);
    EXPECT_EQ(five->selectedPoint, -1);
    EXPECT_EQ(five->shapes[4]->points, (std::vector<ZonePoint>{{4, 4}}));
    EXPECT_EQ(countChecks(takeLog(), "", "Frame index is invalid"), 1);
}

TEST_F(ZoneTest, ChunkWithEmptyNameAndEmptySlotsReadsBackAsEmptyActiveShapes)
{
    // Null slots are written as empty active records (size 8, flag 1), so frames 0 and 2 read back
    // as empty active shapes.
    auto zone = Zone::create(3);
    zone->shapes[1] = ZoneShape::create();
    zone->shapes[1]->points = {{5, 6}};
    std::string chunk;
    ASSERT_TRUE(zone->writeBinary(chunk));
    EXPECT_EQ(chunk, std::string("ENOZ"
                                 "\x29\0\0\0"          // 0 + 9 + 8 + 16 + 8
                                 "\x01\0\0\0\0"        // the name: one NUL
                                 "\x03\0\0\0"          // three frames
                                 "\x08\0\0\0\x01\0\0\0"
                                 "\x10\0\0\0\x01\0\0\0\x05\0\0\0\x06\0\0\0"
                                 "\x08\0\0\0\x01\0\0\0",
                                 49));

    auto back = Zone::create(0);
    back->name = "old";
    const std::string body = chunkBody(chunk);
    // readBinary replaces both the name and the slots, and its last argument sets how many slots
    // result.
    ASSERT_TRUE(back->readBinary(bytes(body), body.size(), 3));
    EXPECT_EQ(back->name, "");
    ASSERT_EQ(back->shapes.size(), 3u);
    for (int f : {0, 2}) {
        ASSERT_TRUE(back->shapes[size_t(f)]);
        EXPECT_EQ(back->shapes[size_t(f)]->pointCount(), 0);
        EXPECT_TRUE(back->shapes[size_t(f)]->active);
    }
    EXPECT_EQ(back->shapes[1]->points, (std::vector<ZonePoint>{{5, 6}}));
}

TEST_F(ZoneTest, AStoredChunkIsPaddedWithCopiesOfItsLastFrameOrCut)
{
    auto stored = Zone::create(50);
    stored->name = "Door";
    for (int f = 0; f < 50; ++f) {
        stored->shapes[size_t(f)] = ZoneShape::create();
        stored->shapes[size_t(f)]->points = {{f, 2 * f}};
        stored->shapes[size_t(f)]->active = f % 2 == 0;
    }
    std::string chunk;
    ASSERT_TRUE(stored->writeBinary(chunk));
    const std::string body = chunkBody(chunk);

    struct Case {
        int videoFrames;
        size_t slots;
    };
    // The slot count follows the video's frame count. 100 pads frames 50-99 with copies of frame
    // 49, 30 drops frames 30-49, and 0 leaves no slots.
    for (const Case c : {Case{100, 100}, Case{30, 30}, Case{50, 50}, Case{0, 0}}) {
        SCOPED_TRACE(c.videoFrames);
        auto zone = Zone::create(c.videoFrames);
        ASSERT_TRUE(zone->readBinary(bytes(body), body.size(), c.videoFrames));
        EXPECT_EQ(zone->name, "Door");
        ASSERT_EQ(zone->shapes.size(), c.slots);
        for (size_t f = 0; f < c.slots; ++f) {
            const int source = f < 50 ? int(f) : 49;
            EXPECT_EQ(zone->shapes[f]->points, (std::vector<ZonePoint>{{source, 2 * source}})) << f;
            EXPECT_EQ(zone->shapes[f]->active, source % 2 == 0) << f;
        }
        // Padding copies are deep: editing one frame leaves the others.
        if (c.slots == 100) {
            EXPECT_NE(zone->shapes[60], zone->shapes[61]);
            zone->shapes[60]->points[0] = {0, 0};
            EXPECT_EQ(zone->shapes[61]->points[0], (ZonePoint{49, 98}));
        }
    }
}

TEST_F(ZoneTest, AChunkThatCannotBeReadLeavesTheZoneAsItWas)
{
    auto stored = Zone::create(2);
    stored->name = "Kept";
    stored->addPoint(0, 1, 1);
    std::string chunk;
    ASSERT_TRUE(stored->writeBinary(chunk));
    const std::string body = chunkBody(chunk);

    auto zone = Zone::create(4);
    zone->name = "Mine";
    // Dropping the final byte leaves the last record incomplete, so the read fails.
    ASSERT_FALSE(zone->readBinary(bytes(body), body.size() - 1, 2));  // last record cut short
    setZoneDisplay(nullptr);
    ASSERT_FALSE(zone->readBinary(bytes(body), body.size(), 2));  // no display to scale with
    // Neither failed read changed the name or the number of slots.
    EXPECT_EQ(zone->name, "Mine");
    EXPECT_EQ(zone->shapes.size(), 4u);
}
