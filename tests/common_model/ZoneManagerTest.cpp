// The zone manager and its two files: the exact ".xml" and ".bin" contents,
// saving and loading again, how the two files are matched, index checks,
// saves that fail, and a save that waits for another editor's.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "ZoneManager.h"
#include "support/HeldChild.h"

namespace {

// Everything the manager's zones hold, as one comparable text.
std::string describe(const ZoneManager& manager)
{
    std::string text = "size " + std::to_string(manager.width) + "x" + std::to_string(manager.height) + "\n";
    for (const auto& zone : manager.zones) {
        text += "zone [" + zone->name + "] frames " + std::to_string(zone->shapes.size()) + "\n";
        for (const auto& shape : zone->shapes) {
            text += shape ? (shape->active ? "  on" : "  off") : "  empty";
            if (shape)
                for (const auto& p : shape->points)
                    text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
            text += "\n";
        }
    }
    return text;
}

// The pair as an editor reads it, with one zone of its own added.
std::shared_ptr<ZoneManager> readWithZone(const std::string& name)
{
    auto manager = ZoneManager::load("Scenes/S/Target", 0, false);
    if (manager) {
        auto zone = Zone::create(0);
        zone->name = name;
        manager->addZone(zone);
    }
    return manager;
}

}  // namespace

class ZoneManagerTest : public ModelTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder.path() / "Scenes/S");
        currentVideoPath = "Scenes/S/Target.ogv";
    }
    void useDisplay(int displayWidth, int displayHeight, int videoWidth, int videoHeight)
    {
        display = std::make_shared<FixedZoneDisplay>(displayWidth, displayHeight, videoWidth, videoHeight);
        setZoneDisplay(display);
    }
    std::shared_ptr<ZoneManager> twoNamedZones()
    {
        auto manager = ZoneManager::create();
        manager->width = 1280;
        manager->height = 720;
        for (const char* name : {"Zone 1", "Zone 2"}) {
            auto zone = Zone::create(0);
            zone->name = name;
            manager->addZone(zone);
        }
        return manager;
    }
    std::shared_ptr<FixedZoneDisplay> display;
};

TEST_F(ZoneManagerTest, XmlFileListsSizeAndZoneNames)
{
    ASSERT_TRUE(twoNamedZones()->writeXml("Scenes/S/Target"));
    EXPECT_EQ(folder.read("Scenes/S/Target-ZoneInfo.xml"), goldenFile("Target-ZoneInfo.xml"));

    auto loaded = ZoneManager::load("Scenes/S/Target", 0, false);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(describe(*loaded), "size 1280x720\nzone [Zone 1] frames 0\nzone [Zone 2] frames 0\n");
}

TEST_F(ZoneManagerTest, BinaryFileOfOneZoneHasTheKnownBytes)
{
    useDisplay(1280, 720, 1280, 720);
    auto manager = ZoneManager::create();
    auto zone = Zone::create(2);
    zone->name = "A";
    zone->shapes[0] = ZoneShape::create();
    zone->shapes[0]->points = {{10, 20}};
    manager->addZone(zone);
    ASSERT_TRUE(manager->writeBinary("OneZone"));
    EXPECT_EQ(folder.read("OneZone-ZoneInfo.bin"), goldenFile("OneZone-ZoneInfo.bin"));
}

TEST_F(ZoneManagerTest, SavedZonesLoadBackUnchanged)
{
    useDisplay(1280, 720, 1920, 1080);
    auto manager = ZoneManager::create();
    manager->width = 1280;
    manager->height = 720;
    setZoneManager(manager);
    for (const char* name : {"Head & <Neck>", "  \"Torso\"", ""}) {
        auto zone = Zone::create(6);
        zone->name = name;
        manager->addZone(zone);
    }
    manager->addPoint(0, 0, 639, 1);
    manager->addPoint(0, 0, 1279, 719);
    manager->addPoint(0, 0, 2, 3);
    manager->setZoneActive(0, 4, false);
    manager->addPoint(1, 3, 400, 200);
    manager->setZoneActive(2, 5, false);
    ASSERT_TRUE(manager->save());

    auto loaded = ZoneManager::load("Scenes/S/Target", 6, true);
    ASSERT_TRUE(loaded);
    // Empty slots come back as empty active shapes.
    for (const auto& zone : manager->zones)
        for (auto& shape : zone->shapes)
            if (!shape)
                shape = ZoneShape::create();
    EXPECT_EQ(describe(*loaded), describe(*manager));
    EXPECT_EQ(takeLog().find("Error:"), std::string::npos);
}

TEST_F(ZoneManagerTest, ChunksMatchTheXmlZonesByOrderAndOtherTagsAreSkipped)
{
    useDisplay(100, 100, 100, 100);
    folder.write("Scenes/S/Target-ZoneInfo.xml",
                 "<ZoneInfo><VideoWidth>640</VideoWidth><VideoHeight>abc</VideoHeight><Colour/>"
                 "<Zone><Name>X1</Name><Shape/></Zone><Zone><Name>X2</Name></Zone></ZoneInfo>");
    std::string bin;
    appendU32(bin, 0x12345678);  // another tag first
    appendU32(bin, 3);
    bin += "xyz";
    for (const char* name : {"B1", "B2", "B3"}) {
        const size_t size = beginZoneChunk(bin, name, 1);
        appendFrameRecordHeader(bin, 1, true);
        appendU32(bin, 7);
        appendU32(bin, 8);
        ASSERT_TRUE(finishZoneChunk(bin, size));
    }
    folder.write("Scenes/S/Target-ZoneInfo.bin", bin);

    auto loaded = ZoneManager::load("Scenes/S/Target", 2, true);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(describe(*loaded),
              "size 640x0\n"
              "zone [B1] frames 2\n  on 7,8\n  on 7,8\n"
              "zone [B2] frames 2\n  on 7,8\n  on 7,8\n"
              "zone [B3] frames 2\n  on 7,8\n  on 7,8\n");
    const std::string log = takeLog();
    EXPECT_NE(log.find("convertStringToInt"), std::string::npos) << log;
    EXPECT_NE(log.find("Unknown zone node type"), std::string::npos) << log;
    EXPECT_EQ(log.find("Colour"), std::string::npos) << log;  // skipped silently at the top level
}

TEST_F(ZoneManagerTest, WhichFilesMustExist)
{
    EXPECT_FALSE(ZoneManager::load("", 0, false));
    // No files at all: the names are simply empty; the frames need the ".bin" file.
    auto none = ZoneManager::load("Scenes/S/Target", 0, false);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->zones.empty());
    folder.write("Scenes/S/Target-ZoneInfo.xml", "<ZoneInfo><Zone><Name>Only</Name></Zone></ZoneInfo>");
    auto names = ZoneManager::load("Scenes/S/Target", 10, false);
    ASSERT_TRUE(names);
    EXPECT_EQ(describe(*names), "size 0x0\nzone [Only] frames 0\n");
    EXPECT_FALSE(ZoneManager::load("Scenes/S/Target", 10, true));
    EXPECT_EQ(takeLog().find("Error:"), std::string::npos);

    // A ".xml" file that is not XML counts as missing.
    folder.write("Scenes/S/Target-ZoneInfo.xml", "<ZoneInfo><Zone>");
    auto broken = ZoneManager::load("Scenes/S/Target", 0, false);
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->zones.empty());
}

TEST_F(ZoneManagerTest, IndexChecksLogAndChangeNothing)
{
    auto manager = twoNamedZones();
    auto third = Zone::create(3);
    third->name = "Zone 3";
    manager->addZone(third);
    manager->removeZone(0);
    EXPECT_EQ(manager->getZoneName(0), "Zone 2");
    EXPECT_EQ(manager->getZoneName(1), "Zone 3");
    manager->setZoneName(1, "Renamed");
    EXPECT_EQ(manager->zones[1]->name, "Renamed");
    takeLog();

    EXPECT_EQ(manager->getZoneName(5), "");
    manager->setZoneName(-1, "x");
    manager->removeZone(2);
    std::string log = takeLog();
    EXPECT_EQ(countChecks(log, "ZoneManager.cpp", "Invalid zone index"), 3) << log;

    EXPECT_TRUE(manager->isZoneActive(2, 0));
    EXPECT_FALSE(manager->selectPoint(-1, 0, 0, 0));
    manager->setZoneActive(2, 0, false);
    manager->movePoint(2, 0, 1, 1);
    manager->addPoint(2, 0, 1, 1);
    manager->deletePoint(2, 0, 1, 1);
    log = takeLog();
    EXPECT_EQ(countChecks(log, "ZoneManager.cpp", "Zone index is invalid"), 6) << log;
    EXPECT_EQ(manager->zones.size(), 2u);
    EXPECT_EQ(manager->zones[1]->shapes.size(), 3u);
    EXPECT_FALSE(manager->zones[1]->shapes[0]);
}

TEST_F(ZoneManagerTest, AFailedSaveIsReportedAndLeavesBothOldFiles)
{
    folder.write("Scenes/S/Target-ZoneInfo.xml", "old xml");
    folder.write("Scenes/S/Target-ZoneInfo.bin", "old bin");
    auto manager = twoNamedZones();
    auto zone = Zone::create(1);
    zone->addPoint(0, 5, 5);
    manager->addZone(zone);
    auto unchanged = [&] {
        return folder.read("Scenes/S/Target-ZoneInfo.xml") == "old xml" &&
               folder.read("Scenes/S/Target-ZoneInfo.bin") == "old bin";
    };

    // Points cannot be converted without the zone-editing window: nothing is written.
    EXPECT_FALSE(manager->save());
    EXPECT_TRUE(unchanged());
    EXPECT_NE(takeLog().find("Unable to save zone binary file"), std::string::npos);

    // A write that fails part-way (as on a full disk).
    useDisplay(100, 100, 100, 100);
    const bool saved = withFileSizeLimit(16, [&] { return manager->save(); });
    EXPECT_FALSE(saved);
    EXPECT_TRUE(unchanged());
    const std::string log = takeLog();
    EXPECT_NE(log.find("Unable to save zone info file Scenes/S/Target-ZoneInfo.xml (" + std::string(std::strerror(EFBIG)) + ")"),
              std::string::npos)
        << log;

    // A video path that would put the files somewhere else.
    for (const std::string bad : {"", "Scenes/S/", "Scenes/S/..", "Scenes/S/bad\x01.ogv"}) {
        currentVideoPath = bad;
        EXPECT_FALSE(manager->save()) << bad;
        EXPECT_NE(takeLog().find("Invalid video path"), std::string::npos) << bad;
    }
    EXPECT_TRUE(unchanged());

    currentVideoPath = "Scenes/S/Target.ogv";
    EXPECT_TRUE(manager->save());
    EXPECT_FALSE(unchanged());
}

// The files pair zones by order alone: a save that fails after the ".xml"
// could be written (a disk with room for it and not for the ".bin"), or
// where the ".bin" cannot take its place (a folder stands there, refused
// before anything is written), must leave the old pair, or a removed zone's
// neighbour would take its shapes. The line says which file failed and why,
// in the words the settings files use.
TEST_F(ZoneManagerTest, ASaveThatFailsAfterTheXmlLeavesTheOldPair)
{
    struct Case {
        const char* name;
        rlim_t limit;         // files cannot grow past this while saving
        bool binIsFolder;     // a folder holding a file stands in the ".bin" file's place
        std::string reason;
    };
    const Case cases[] = {
        {"room for the .xml and not the .bin", 8192, false, std::strerror(EFBIG)},
        {"the .bin name taken by a folder", RLIM_INFINITY, true, "a folder stands in its place"},
    };
    const int frames = 400;
    useDisplay(100, 100, 100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("Scenes/S");
        std::filesystem::create_directories("Scenes/S");
        // The old pair: two zones, each with its own shape.
        auto old = ZoneManager::create();
        setZoneManager(old);
        for (const char* name : {"Head", "Torso"}) {
            auto zone = Zone::create(frames);
            zone->name = name;
            old->addZone(zone);
        }
        old->addPoint(0, 0, 10, 10);
        old->addPoint(1, 0, 90, 90);
        ASSERT_TRUE(old->save());
        const std::string oldXml = folder.read("Scenes/S/Target-ZoneInfo.xml");
        auto oldLoaded = ZoneManager::load("Scenes/S/Target", frames, true);
        ASSERT_TRUE(oldLoaded);
        const std::string oldPair = describe(*oldLoaded);
        if (c.binIsFolder) {
            std::filesystem::remove("Scenes/S/Target-ZoneInfo.bin");
            folder.write("Scenes/S/Target-ZoneInfo.bin/inside", "a file in the folder");
        }
        takeLog();

        // The edit: the first zone removed and the other drawn anew with
        // more points, so the new ".bin" is far larger than the new ".xml".
        auto edited = ZoneManager::create();
        setZoneManager(edited);
        auto torso = Zone::create(frames);
        torso->name = "Torso";
        edited->addZone(torso);
        for (int p = 0; p < 4; ++p)
            edited->addPoint(0, 0, 20 + 10 * p, 30);
        if (c.limit != RLIM_INFINITY) {
            std::string bin;
            ASSERT_TRUE(edited->binaryBytes(bin));
            ASSERT_LT(2 * edited->xmlText().size(), c.limit);
            ASSERT_GT(bin.size(), c.limit);
        }
        const bool saved = withFileSizeLimit(c.limit, [&] { return edited->save(); });

        EXPECT_FALSE(saved);
        EXPECT_EQ(folder.read("Scenes/S/Target-ZoneInfo.xml"), oldXml);
        auto names = ZoneManager::load("Scenes/S/Target", 0, false);
        ASSERT_TRUE(names);
        EXPECT_EQ(describe(*names), "size 0x0\nzone [Head] frames 0\nzone [Torso] frames 0\n");
        if (c.binIsFolder) {
            EXPECT_EQ(folder.read("Scenes/S/Target-ZoneInfo.bin/inside"), "a file in the folder");
        } else {
            auto loaded = ZoneManager::load("Scenes/S/Target", frames, true);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(describe(*loaded), oldPair);
        }
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("Scenes/S"))
            ++entries;
        EXPECT_EQ(entries, 2);  // nothing left behind
        const std::string log = takeLog();
        EXPECT_NE(log.find("Unable to save zone binary file Scenes/S/Target-ZoneInfo.bin (" + c.reason + ")"),
                  std::string::npos)
            << log;
    }
}

// Two editors read the pair; the first saves, and the second's save comes
// while the first one's runs: it waits for the pair, looks only once the
// first save has ended, finds the pair changed and writes nothing.
TEST_F(ZoneManagerTest, ASaveThatWaitsForAnotherLooksAfterItAndWritesNothing)
{
    useDisplay(100, 100, 100, 100);
    ASSERT_TRUE(ZoneManager::create()->save());
    auto first = readWithZone("First");
    auto second = readWithZone("Second");
    ASSERT_TRUE(first && second);

    // held before its record: the old pair in its place, the lock held
    HeldChild firstSave(
        [](std::string_view step, const std::string& path) {
            return step == "create" && path.starts_with("Scenes/S/Target-ZoneInfo.xml.saving.");
        },
        [&first] { return first->save() ? 0 : 1; });
    ASSERT_EQ(firstSave.waitUntilHeld(), "create");
    HeldChild secondSave([](std::string_view step, const std::string&) { return step == "wait for lock"; },
                         [&second] { return second->save() ? 0 : second->changedByAnother() ? 2 : 1; });
    EXPECT_EQ(secondSave.waitUntilHeld(), "wait for lock") << "the second save did not wait for the first";
    EXPECT_EQ(firstSave.release(), 0);
    EXPECT_EQ(secondSave.release(), 2) << "the second save did not find the first one's pair";

    auto saved = ZoneManager::load("Scenes/S/Target", 0, false);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->zones.size(), 1u);
    EXPECT_EQ(saved->zones[0]->name, "First");
}
