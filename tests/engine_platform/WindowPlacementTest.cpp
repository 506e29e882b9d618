// Where the engine window goes among several monitors: the configured
// corner counts from the primary monitor's, which on X need not be the
// screen's origin.
#include <gtest/gtest.h>

#include "platform/WindowPlacement.h"

using namespace gameplay;

namespace {

WindowParams window(int left, int top, int width, int height, int screenWidth = 0, int screenHeight = 0)
{
    WindowParams params;
    params.left = left;
    params.top = top;
    params.right = left + width;
    params.bottom = top + height;
    params.screenWidth = screenWidth;
    params.screenHeight = screenHeight;
    return params;
}

struct PlacementCase {
    const char* name;
    WindowParams params;
    std::vector<MonitorArea> monitors;  // primary first
    WindowPosition expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacement, CountsFromThePrimaryMonitorsCorner)
{
    const PlacementCase& c = GetParam();
    const WindowPosition position = placeWindow(c.params, c.monitors);
    EXPECT_EQ(position.x, c.expected.x);
    EXPECT_EQ(position.y, c.expected.y);
}

const MonitorArea atOrigin{0, 0, 1920, 1080};
const MonitorArea toTheRight{1920, 0, 1920, 1080};

const PlacementCase placementCases[] = {
    {"CentredOnAPrimaryAtTheOrigin", window(0, 0, 1280, 720), {atOrigin, toTheRight}, {320, 180}},
    {"CentredOnAPrimaryToTheRight", window(0, 0, 1280, 720), {toTheRight, atOrigin}, {2240, 180}},
    {"CentredOnAPrimaryBelow", window(0, 0, 1280, 720), {{0, 1080, 1920, 1080}, atOrigin}, {320, 1260}},
    {"FullScreenOnAPrimaryAtTheOrigin", window(0, 0, 1920, 1080), {atOrigin, toTheRight}, {0, 0}},
    {"FullScreenOnAPrimaryToTheRight", window(0, 0, 1920, 1080), {toTheRight, atOrigin}, {1920, 0}},
    // After the mode switch the screen is the mode; the monitor keeps its corner.
    {"FullScreenModeOnAPrimaryToTheRight", window(0, 0, 1024, 768, 1024, 768),
     {{1920, 0, 1024, 768}, atOrigin}, {1920, 0}},
    // A program that shows the window on the other monitor passes its
    // corner (counted from the primary's) and its size.
    {"OnTheMonitorLeftOfThePrimary", window(-1920, 0, 1920, 1080, 1920, 1080), {toTheRight, atOrigin}, {0, 0}},
    {"OnTheMonitorRightOfThePrimary", window(1920, 0, 1920, 1080, 1920, 1080), {atOrigin, toTheRight}, {1920, 0}},
    {"ConfiguredCornerAndScreen", window(100, 50, 200, 100, 800, 600), {toTheRight, atOrigin}, {2320, 300}},
    // Larger than its screen: it overhangs both sides alike.
    {"LargerThanTheScreen", window(0, 0, 2001, 1081), {toTheRight, atOrigin}, {1880, 0}},
};

INSTANTIATE_TEST_SUITE_P(Monitors, WindowPlacement, ::testing::ValuesIn(placementCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
