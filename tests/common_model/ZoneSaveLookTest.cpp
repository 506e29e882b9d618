// A save of a video's zone pair over what another program saved since the
// pair was read: the look at the files and the writing are one step against
// every other writer of the pair.
#include <filesystem>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "ZoneManager.h"
#include "support/HeldChild.h"

namespace {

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

class ZoneSaveLookTest : public ModelTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder.path() / "Scenes/S");
        currentVideoPath = "Scenes/S/Target.ogv";
        display = std::make_shared<FixedZoneDisplay>(100, 100, 100, 100);
        setZoneDisplay(display);
    }
    std::shared_ptr<FixedZoneDisplay> display;
};

// Two editors read the pair; the first saves, and the second's save comes
// while the first one's runs: it waits for the pair, looks only once the
// first save has ended, finds the pair changed and writes nothing.
TEST_F(ZoneSaveLookTest, ASaveThatWaitsForAnotherLooksAfterItAndWritesNothing)
{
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
