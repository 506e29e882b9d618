// Where the video is drawn on the screens the trainer meets, and how shots
// map from window pixels to video pixels and markers back.
#include <cstdlib>

#include <gtest/gtest.h>

#include "video/VideoLayout.h"

namespace {

struct LayoutCase {
    int windowWidth, windowHeight;
    float x, y, width, height;  // the letterbox
    float windowX, windowY;     // a window point ...
    PixelPoint video;           // ... and the video pixel it maps to
};

}  // namespace

TEST(VideoLayoutTest, LetterboxesAt1280x720AndMapsShotsAtOneScale)
{
    const LayoutCase cases[] = {
        // the whole window; its centre, its top-left, its last pixel
        {1920, 1080, 0, 0, 1920, 1080, 960, 540, {640, 360}},
        {1920, 1080, 0, 0, 1920, 1080, 0, 0, {0, 0}},
        {1920, 1080, 0, 0, 1920, 1080, 1919, 1079, {1279, 719}},
        // 152 pixels above and below; a click in the top bar lies above the video
        {1280, 1024, 0, 152, 1280, 720, 640, 512, {640, 360}},
        {1280, 1024, 0, 152, 1280, 720, 0, 152, {0, 0}},
        {1280, 1024, 0, 152, 1280, 720, 640, 100, {640, -52}},
        {1280, 1024, 0, 152, 1280, 720, 640, 900, {640, 748}},
        // single precision keeps the centre and the corner exact
        {1024, 768, 0, 96, 1024, 576, 512, 384, {640, 360}},
        {1024, 768, 0, 96, 1024, 576, 0, 96, {0, 0}},
        {1024, 768, 0, 96, 1024, 576, 512, 50, {640, -57}},
        // a third of a pixel at each side
        {1366, 768, 1.0f / 3, 0, 1365 + 1.0f / 3, 768, 684, 385, {640, 360}},
        {1366, 768, 1.0f / 3, 0, 1365 + 1.0f / 3, 768, 1365, 767, {1278, 719}},
        {1366, 768, 1.0f / 3, 0, 1365 + 1.0f / 3, 768, 1366, 385, {1279, 360}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowWidth << "x" << c.windowHeight << " at " << c.windowX << ","
                                        << c.windowY);
        const gameplay::Rectangle box = letterbox(c.windowWidth, c.windowHeight, 1280, 720);
        EXPECT_NEAR(box.x, c.x, 1e-3);
        EXPECT_NEAR(box.y, c.y, 1e-3);
        EXPECT_NEAR(box.width, c.width, 1e-3);
        EXPECT_NEAR(box.height, c.height, 1e-3);
        EXPECT_EQ(windowToVideo(box, 1280, c.windowX, c.windowY), c.video);
    }
}

TEST(VideoLayoutTest, MarkersLandWhereTheirPixelIsDrawn)
{
    struct Case {
        int windowWidth, windowHeight;
        PixelPoint video, window;
    };
    const Case cases[] = {
        {1920, 1080, {640, 360}, {960, 540}},
        {1280, 1024, {0, 0}, {0, 152}},
        {1280, 1024, {1280, 720}, {1280, 872}},
        {1024, 768, {640, 360}, {512, 384}},
        {1024, 768, {1280, 720}, {1024, 672}},
        {1366, 768, {0, 0}, {0, 0}},
        {1366, 768, {1280, 720}, {1365, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowWidth << "x" << c.windowHeight);
        const gameplay::Rectangle box = letterbox(c.windowWidth, c.windowHeight, 1280, 720);
        EXPECT_EQ(videoToWindow(box, 1280, c.video.x, c.video.y), c.window);
    }
}

// A video smaller than the texture fills a letterbox of its own aspect, and
// each of its pixels is hit where it is drawn, so zones drawn on it in the
// editor (in its own pixels) match the picture. (The mapping drops the
// window point's fraction first, which at scales below 2 may land on the
// neighbouring pixel.)
TEST(VideoLayoutTest, ASmallerVideoFillsItsLetterboxAndMapsThroughItsOwnWidth)
{
    struct Case {
        int windowWidth, windowHeight, videoWidth, videoHeight;
    };
    const Case cases[] = {{1920, 1080, 350, 198}, {1024, 768, 350, 198}, {1280, 1024, 640, 480},
                          {1366, 768, 1280, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.videoWidth << "x" << c.videoHeight << " in " << c.windowWidth << "x"
                                        << c.windowHeight);
        const gameplay::Rectangle box = letterbox(c.windowWidth, c.windowHeight, c.videoWidth, c.videoHeight);
        // One side fills the window, the other stays inside it, centred.
        EXPECT_TRUE(std::abs(box.width - float(c.windowWidth)) < 1e-3f ||
                    std::abs(box.height - float(c.windowHeight)) < 1e-3f);
        EXPECT_LE(box.width, float(c.windowWidth) + 1e-3f);
        EXPECT_LE(box.height, float(c.windowHeight) + 1e-3f);
        EXPECT_NEAR(box.x * 2 + box.width, float(c.windowWidth), 1e-3);
        EXPECT_NEAR(box.y * 2 + box.height, float(c.windowHeight), 1e-3);
        EXPECT_NEAR(box.width / box.height, float(c.videoWidth) / float(c.videoHeight), 1e-2);
        const float scale = box.width / float(c.videoWidth);
        const int tolerance = scale >= 2 ? 0 : 1;
        for (int y = 0; y < c.videoHeight; y += 7) {
            for (int x = 0; x < c.videoWidth; x += 7) {
                // the middle of the drawn pixel
                const float wx = box.x + (float(x) + 0.5f) * scale, wy = box.y + (float(y) + 0.5f) * scale;
                const PixelPoint p = windowToVideo(box, c.videoWidth, wx, wy);
                ASSERT_LE(std::abs(p.x - x), tolerance) << wx << "," << wy;
                ASSERT_LE(std::abs(p.y - y), tolerance) << wx << "," << wy;
            }
        }
    }
}

TEST(VideoLayoutTest, AWindowOfNoSizeDrawsNothingAndHitsNothing)
{
    const gameplay::Rectangle box = letterbox(0, 0, 1280, 720);
    EXPECT_EQ(box.width, 0);
    EXPECT_EQ(box.height, 0);
    EXPECT_EQ(windowToVideo(box, 1280, 10, 10), (PixelPoint{-1, -1}));
}
