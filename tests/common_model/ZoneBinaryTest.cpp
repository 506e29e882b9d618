// The ".bin" reader against damaged files: every count, length and size is
// checked against the bytes that remain, so a corrupt file is refused with a
// log line and never read past its end (the sanitizer build checks that).
#include <climits>
#include <cstring>
#include <memory>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "ZoneManager.h"

namespace {

std::string u32(uint32_t value)
{
    std::string out;
    appendU32(out, value);
    return out;
}

std::string chunk(uint32_t tag, const std::string& body) { return u32(tag) + u32(uint32_t(body.size())) + body; }

// A well-formed zone body: name, frame count, and the records given.
std::string zoneBody(const std::string& name, uint32_t frames, const std::string& records)
{
    return u32(uint32_t(name.size() + 1)) + name + std::string(1, '\0') + u32(frames) + records;
}

std::string record(uint32_t size, uint32_t active, const std::string& rest = "") { return u32(size) + u32(active) + rest; }

}  // namespace

class ZoneBinaryTest : public ModelTest {
protected:
    void SetUp() override { setZoneDisplay(display); }
    std::shared_ptr<FixedZoneDisplay> display = std::make_shared<FixedZoneDisplay>(100, 100, 100, 100);
};

TEST_F(ZoneBinaryTest, DamagedFilesAreRefusedWithALogLine)
{
    const std::string good = record(16, 1, u32(1) + u32(2));
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"empty file", "", "Unable to load zone binary"},
        {"chunk head cut short", std::string("ENOZ\x10", 5), "Unable to read zone binary"},
        {"chunk larger than the file", u32(kZoneChunkTag) + u32(0xFFFFFFF0) + "abc", "Unable to read zone binary"},
        {"other chunk larger than the file", u32(0x41424344) + u32(100) + "abc", "Unable to read zone binary"},
        {"empty zone body", chunk(kZoneChunkTag, ""), "Unable to read zone binary"},
        {"name past the end", chunk(kZoneChunkTag, u32(0xFFFFFFF0) + "A"), "Unable to read zone binary"},
        {"name eats the frame count", chunk(kZoneChunkTag, u32(6) + "A" + std::string(1, '\0') + u32(1)),
         "Unable to read zone binary"},
        {"huge frame count", chunk(kZoneChunkTag, zoneBody("A", 0xFFFFFFFF, good)), "Unable to read zone binary"},
        {"one frame too many", chunk(kZoneChunkTag, zoneBody("A", 2, good)), "Unable to read zone binary"},
        {"record size below 8", chunk(kZoneChunkTag, zoneBody("A", 2, record(4, 1) + record(8, 1))),
         "Unable to read zone binary"},
        {"record size 0", chunk(kZoneChunkTag, zoneBody("A", 1, record(0, 1))), "Unable to read zone binary"},
        {"record past the chunk", chunk(kZoneChunkTag, zoneBody("A", 1, record(0x7FFFFFF8, 1, u32(1) + u32(2)))),
         "Unable to read zone binary"},
        {"second chunk broken after a good one",
         chunk(kZoneChunkTag, zoneBody("A", 1, good)) + chunk(kZoneChunkTag, zoneBody("B", 3, good)),
         "Unable to read zone binary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("Damaged-ZoneInfo.bin", c.bytes);
        EXPECT_FALSE(ZoneManager::load("Damaged", 10, true));
        const std::string log = takeLog();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

TEST_F(ZoneBinaryTest, EveryCutOfAGoodFileIsRefusedUnlessItEndsBetweenChunks)
{
    std::string file;
    auto manager = ZoneManager::create();
    for (const char* name : {"Left", "Right"}) {
        auto zone = Zone::create(3);
        zone->name = name;
        zone->addPoint(0, 10, 20);
        zone->addPoint(0, 30, 40);
        zone->setActive(2, false);
        manager->addZone(zone);
    }
    ASSERT_TRUE(manager->binaryBytes(file));
    const size_t firstChunkEnd = 8 + (file[4] & 0xFF);

    for (size_t length = 1; length <= file.size(); ++length) {
        SCOPED_TRACE(length);
        // An exactly sized copy, so that any read past the end is caught.
        std::unique_ptr<unsigned char[]> data(new unsigned char[length]);
        std::memcpy(data.get(), file.data(), length);
        auto reader = ZoneManager::create();
        reader->frameCount = 3;
        const bool whole = length == firstChunkEnd || length == file.size();
        EXPECT_EQ(reader->parseBinary(data.get(), length), whole);
        if (whole) {
            EXPECT_EQ(reader->zones.size(), length == file.size() ? 2u : 1u);
        }
    }
}

TEST_F(ZoneBinaryTest, CoordinatesAtTheEndsOfTheIntRangeReadDrawAndMoveWithoutOverflow)
{
    display->displayWidth = 1280;  // twice the video: stored values double
    display->videoWidth = 640;
    const std::string points = u32(0x7FFFFFFF) + u32(0x80000000) + u32(0x80000000) + u32(0x7FFFFFFF) + u32(5) + u32(5);
    const std::string file = chunk(kZoneChunkTag, zoneBody("Far", 1, record(32, 1, points)));
    auto manager = ZoneManager::create();
    manager->frameCount = 1;
    ASSERT_TRUE(manager->parseBinary(reinterpret_cast<const unsigned char*>(file.data()), file.size()));
    auto& shape = manager->zones[0]->shapes[0];
    EXPECT_EQ(shape->points,
              (std::vector<ZonePoint>{{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {10, 5}}));

    RecordingPainter painter;
    manager->zones[0]->draw(painter, 0, 1000, -1000);
    // Window positions stop at the ends of the range.
    EXPECT_EQ(painter.calls.front(), "line 2147483647,-2147483648--2147482648,2147482647 #FF0000");
    manager->zones[0]->selectedPoint = 3;  // the centre handle
    manager->zones[0]->movePoint(0, INT_MIN, INT_MAX);  // centre (3, 1): the offset stops at the range's ends
    EXPECT_EQ(shape->points[0], (ZonePoint{-1, -2}));
    EXPECT_EQ(shape->points[1], (ZonePoint{INT_MIN, INT_MAX}));
    std::string out;
    EXPECT_TRUE(manager->binaryBytes(out));
}

TEST_F(ZoneBinaryTest, AShortZonePaddedPastWhatAChunkHoldsIsRefusedBeforeAnythingIsMade)
{
    // One 16 MB record, to be repeated for a 1,000-frame video: 16 GB.
    const uint32_t points = (16u << 20) / kPointSize - 1;
    std::string huge = record(kFrameRecordHeaderSize + points * kPointSize, 1);
    huge.resize(kFrameRecordHeaderSize + size_t(points) * kPointSize, '\0');
    folder.write("Padded-ZoneInfo.bin", chunk(kZoneChunkTag, zoneBody("Door", 1, huge)));
    // The same zone for a video of its own length reads: the record is fine.
    ASSERT_TRUE(ZoneManager::load("Padded", 1, true));

    // In a child held to 3 GB more address space than it has, so a reader
    // that tries to pad fails there, not on the machine running the tests.
    takeLog();  // the child's log is the one read below
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(3) << 30);
        const rlimit tight{limit, limit};
        if (pages == 0 || setrlimit(RLIMIT_AS, &tight) != 0)
            _exit(3);
        const bool loaded = bool(ZoneManager::load("Padded", 1000, true));
        Log::releaseInstance();
        // Refused up front, not after filling memory until an allocation failed.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        _exit(loaded ? 1 : usage.ru_maxrss > 1024 * 1024 ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the reader died padding the zone";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string log = takeLog();
    EXPECT_NE(log.find("Unable to read zone binary Padded-ZoneInfo.bin"), std::string::npos) << log;
}
