// Shot markers from "Options/Options.ini": RRGGBB colours and the size.
#include <string>

#include <gtest/gtest.h>

#include "Settings.h"
#include "services/ShotAppearance.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

void expectColor(const ShotColor& color, float red, float green, float blue)
{
    EXPECT_FLOAT_EQ(color.red, red);
    EXPECT_FLOAT_EQ(color.green, green);
    EXPECT_FLOAT_EQ(color.blue, blue);
    EXPECT_FLOAT_EQ(color.alpha, 1.0f);
}

TEST(ShotAppearance, WithoutTheOptionsFileHitsAreRedAndMissesBlue)
{
    const ShotAppearance appearance = loadShotAppearance(nullptr);
    expectColor(appearance.hitColor, 1, 0, 0);
    expectColor(appearance.missColor, 0, 0, 1);
    EXPECT_EQ(appearance.size, 8);
}

TEST(ShotAppearance, ReadsColoursAndSizeFromTheOptionsFile)
{
    TempFolder folder;
    folder.write("Options/Options.ini", "[Options]\nShotHitColor = 00FF00\nShotSize = 12\n");
    ShotAppearance appearance = loadShotAppearance(Settings::create("Options/Options.ini"));
    expectColor(appearance.hitColor, 0, 1, 0);
    expectColor(appearance.missColor, 1, 0, 0);  // a missing key gives red
    EXPECT_EQ(appearance.size, 12);

    // The alpha byte of an eight-digit colour is ignored; a bad size is logged.
    folder.write("Options/Options.ini", "[Options]\nShotMissColor = 0x80FF8000\nShotSize = big\n");
    appearance = loadShotAppearance(Settings::create("Options/Options.ini"));
    expectColor(appearance.missColor, 1, 128 / 255.0f, 0);
    EXPECT_EQ(appearance.size, 8);
    expectLogged("GetInteger: Error invalid stol argument");
}

// The installation's file sets all three (how they look on the sample is
// the run tests'), each readable: none falls back to its default.
TEST(ShotAppearance, TheShippedOptionsFileIsReadWhole)
{
    startFreshLog();
    const auto settings = Settings::create(std::string(TREMAVEN_SOURCE_DIR) + "/data/Options/Options.ini");
    ASSERT_TRUE(settings);
    for (const char* key : {"ShotHitColor", "ShotMissColor", "ShotSize"})
        EXPECT_NE(settings->getReader()->Get("Options", key, ""), "") << key;
    const ShotAppearance appearance = loadShotAppearance(settings);
    expectLogged("");
    const auto same = [](const ShotColor& a, const ShotColor& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    };
    EXPECT_FALSE(same(appearance.hitColor, appearance.missColor));
}

}  // namespace
