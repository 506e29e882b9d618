// The trainer's reading of ".bin" zone files: points as stored, one shape per
// stored frame, and damaged files refused with a log line before anything is
// read past the data.
#include <fstream>

#include <gtest/gtest.h>

#include "FilesTogether.h"
#include "PlaybackTestSupport.h"
#include "support/HeldChild.h"

namespace {

std::string bytesOf(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

// The one-zone example of the format: zone "A" over two frames, the first
// active with the point (10, 20), the second active and empty.
const std::string oneZone = bytesOf({0x45, 0x4E, 0x4F, 0x5A, 34, 0, 0, 0, 2, 0, 0, 0, 'A', 0, 2, 0, 0, 0,
                                     16, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0});

std::string u32(uint32_t value)
{
    std::string out;
    appendU32(out, value);
    return out;
}

bool logHas(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

}  // namespace

class TrainerZoneBinaryTest : public PlaybackTest {
protected:
    std::shared_ptr<ZoneManager> loadFile(const std::string& bytes)
    {
        folder.write("Video-ZoneInfo.bin", bytes);
        return ZoneManager::load("Video");
    }
};

TEST_F(TrainerZoneBinaryTest, ReadsTheOneZoneExample)
{
    const auto zones = loadFile(oneZone);
    ASSERT_TRUE(zones);
    ASSERT_EQ(zones->zones.size(), 1u);
    const Zone& zone = *zones->zones[0];
    EXPECT_EQ(zone.name, "A");
    ASSERT_EQ(zone.shapes.size(), 2u);
    EXPECT_TRUE(zone.shapes[0]->active);
    EXPECT_EQ(zone.shapes[0]->points, (std::vector<ZonePoint>{{10, 20}}));
    EXPECT_TRUE(zone.shapes[1]->active);
    EXPECT_TRUE(zone.shapes[1]->points.empty());
    EXPECT_EQ(takeLog().find("zone binary"), std::string::npos);
}

TEST_F(TrainerZoneBinaryTest, KeepsPointsAsStoredAndFramesAsMany)
{
    // No scaling, no padding, no cut; any active word other than 1 is inactive.
    const std::string foreign = u32(0x41424344) + u32(3) + "xyz";
    const std::string bytes = foreign + oneZone +
                              ZoneFile()
                                  .zone("Wide", {{{-5, 2000000000}, {1279, 719}, {0, 0}}})
                                  .zone("", {{}, {}, {}}, false)
                                  .bytes;
    std::string twoWord = bytes;
    twoWord[twoWord.size() - 4] = 2;  // the last record's active word becomes 2
    const auto zones = loadFile(twoWord);
    ASSERT_TRUE(zones);
    ASSERT_EQ(zones->zones.size(), 3u);  // the foreign chunk is no zone
    EXPECT_EQ(zones->zones[0]->name, "A");
    EXPECT_EQ(zones->zones[1]->name, "Wide");
    EXPECT_EQ(zones->zones[1]->shapes[0]->points,
              (std::vector<ZonePoint>{{-5, 2000000000}, {1279, 719}, {0, 0}}));
    EXPECT_EQ(zones->zones[2]->name, "");
    ASSERT_EQ(zones->zones[2]->shapes.size(), 3u);
    EXPECT_FALSE(zones->zones[2]->shapes[2]->active);
}

TEST_F(TrainerZoneBinaryTest, DamagedFilesGiveNoZones)
{
    std::string recordSize4 = oneZone;
    recordSize4[18] = 4;  // the first record claims 4 bytes
    std::string lengthPastChunk = oneZone;
    lengthPastChunk[8] = 40;  // the name runs past the chunk
    std::string moreFrames = oneZone;
    moreFrames[14] = 3;  // a third record that is not there
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;  // nullptr: no message
    };
    const Case cases[] = {
        {"record size 4", recordSize4, "Unable to read zone binary"},
        {"truncated chunk", oneZone.substr(0, oneZone.size() - 3), "Unable to read zone binary"},
        {"truncated after a good chunk", oneZone + oneZone.substr(0, 10), "Unable to read zone binary"},
        {"chunk head cut short", oneZone + "ENOZ", "Unable to read zone binary"},
        {"name longer than the chunk", lengthPastChunk, "Unable to read zone binary"},
        {"frame count beyond the records", moreFrames, "Unable to read zone binary"},
        {"foreign chunk longer than the file", u32(0x41424344) + u32(1000) + oneZone, "Unable to read zone binary"},
        {"empty file", "", "Unable to load zone binary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(loadFile(c.bytes));
        const std::string log = takeLog();
        EXPECT_TRUE(logHas(log, c.logged)) << log;
    }
}

TEST_F(TrainerZoneBinaryTest, NoFileOrNoPathGivesNoZonesQuietly)
{
    EXPECT_FALSE(ZoneManager::load("Absent"));
    EXPECT_FALSE(ZoneManager::load(""));
    EXPECT_EQ(takeLog().find("zone binary"), std::string::npos);
}

TEST_F(TrainerZoneBinaryTest, ParseFailureAppendsNothing)
{
    auto zones = ZoneManager::create();
    ASSERT_TRUE(zones->parseBinary(reinterpret_cast<const unsigned char*>(oneZone.data()), oneZone.size()));
    const std::string damaged = oneZone + oneZone.substr(0, oneZone.size() - 1);
    EXPECT_FALSE(zones->parseBinary(reinterpret_cast<const unsigned char*>(damaged.data()), damaged.size()));
    EXPECT_EQ(zones->zones.size(), 1u);
}

// The trainer reads the pair without its lock: a save may rename its new
// .bin into place between the reader's look at the save's record (which
// names that new file beside the .bin) and its open. The reader then looks
// again and reads the pair the save leaves, never no zones.
TEST_F(TrainerZoneBinaryTest, AReadWhileASaveRenamesTheFileItNamedReadsTheNewPair)
{
    const std::vector<std::string> pair = zoneFilePaths("Video");
    const auto save = [&pair](const std::string& bin) {
        size_t failed = 0;
        return writeFilesTogether({{pair[0], "<ZoneInfo>\n</ZoneInfo>\n", true}, {pair[1], bin, false}}, failed);
    };
    ASSERT_TRUE(save(ZoneFile().square("Old", 0, 0, 10, 10, 2).bytes));
    // Held with its record standing and its .xml in place: a look names its new .bin.
    HeldChild writer([&pair](std::string_view step, const std::string& path) { return step == "rename" && path == pair[1]; },
                     [&save] { return save(ZoneFile().square("New", 20, 20, 30, 30, 2).bytes) ? 0 : 1; });
    ASSERT_EQ(writer.waitUntilHeld(), "rename");
    HeldChild reader([](std::string_view step, const std::string& path) {
        return step == "open" && path.find("-ZoneInfo.bin") != std::string::npos;
    },
                     [] {
                         const auto zones = ZoneManager::load("Video");
                         std::ofstream("read.txt") << (zones && zones->zones.size() == 1 ? zones->zones[0]->name
                                                                                           : std::string("no zones"));
                         return 0;
                     });
    ASSERT_EQ(reader.waitUntilHeld(), "open");

    EXPECT_EQ(writer.release(), 0);
    EXPECT_EQ(reader.release(), 0);
    EXPECT_EQ(folder.read("read.txt"), "New");
}
