// The zone-editing window on a real X server (Xvfb): the skin the screen
// size chooses, a generated clip and a triangle zone, photographed from the
// screen; and frame steps, each of which reaches the screen whole. With
// TREMAVEN_SHOTS set the picture is kept in that folder.
// gtest first: Xlib's macros would break its headers.
#include <gtest/gtest.h>

#include "ZoneEditFixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdlib>

#include "duilib/Backend.h"
#include "support/DrawingWatch.h"
#include "x11/Connection.h"
#include "x11/OpenDisplay.h"

using namespace DuiLib;

namespace {

// The screen's pixels in r as RGB rows, and (optionally) as a PNG.
std::vector<uint8_t> grab(Display* d, const Rect& r, const std::string& png)
{
    std::vector<uint8_t> rgb(size_t(r.width()) * size_t(r.height()) * 3);
    XImage* image = XGetImage(d, DefaultRootWindow(d), r.left, r.top, unsigned(r.width()), unsigned(r.height()),
                              AllPlanes, ZPixmap);
    if (!image)
        return {};
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.width(), r.height());
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            const uint32_t p = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
            reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x] = p;
            uint8_t* out = &rgb[(size_t(y) * size_t(r.width()) + size_t(x)) * 3];
            out[0] = uint8_t(p >> 16);
            out[1] = uint8_t(p >> 8);
            out[2] = uint8_t(p);
        }
    cairo_surface_mark_dirty(s);
    if (!png.empty())
        cairo_surface_write_to_png(s, png.c_str());
    cairo_surface_destroy(s);
    XDestroyImage(image);
    return rgb;
}

}  // namespace

struct ZoneEditOnX11 : ZoneEditFixture {
    void SetUp() override
    {
        // The thread keeps the backend its first test chose: the X server
        // here, whichever test of the program runs first.
        if (!selectBackend(BackendKind::X11)) {
            ASSERT_NE(x11::threadDisplay(), nullptr);
        }
        std::filesystem::create_directories("UI/English");
        for (const char* skin : {"ZoneEdit.xml", "ZoneEditSmall.xml"})
            std::filesystem::copy_file(std::string(TREMAVEN_SOURCE_DIR "/data/UI/English/") + skin,
                                       std::string("UI/English/") + skin);
    }
};

TEST_F(ZoneEditOnX11, ShowsTheFrameAndZoneOnScreen)
{
    Display* d = x11::openDisplay();
    ASSERT_NE(d, nullptr);
    makeVideo(60, 640, 360);
    open();
    window->setWindowRect(window->windowRect().offset(-window->windowRect().left, -window->windowRect().top));
    // Two zones, the second with a triangle, shown at frame 24.
    click(L"ButtonAddZone");
    window->addZone();
    const int zone = window->selectedZoneIndex();
    for (const ZonePoint& p : std::vector<ZonePoint>{{260, 330}, {620, 300}, {480, 520}})
        zones().addPoint(zone, 0, p.x, p.y);
    window->gotoFrame(24);

    const Rect client = window->windowRect();
    const Rect video = window->videoControl()->pos().offset(client.left, client.top);
    const int expected = info.paintedNumber[24];
    int shown = -1;
    waitUntil(
        [&] {
            DuiLib::processPendingMessages();
            window->paintNow();
            XSync(d, False);
            const auto rgb = grab(d, video, "");
            shown = rgb.empty() ? -1 : testvideo::readFrameNumber(rgb.data(), video.width(), video.height(),
                                                                  video.width() * 3);
            return shown == expected;
        },
        kWaitBound, std::chrono::milliseconds(20));
    EXPECT_EQ(shown, expected);
    const char* shots = std::getenv("TREMAVEN_SHOTS");
    const std::string name = window->getDisplayWidth() == 1280 ? "ZoneEdit.png" : "ZoneEditSmall.png";
    grab(d, client, shots ? std::string(shots) + "/" + name : name);
    closeWindow();  // takes the quit its end posts, which would hold up a later test's messages
    XCloseDisplay(d);
}

TEST_F(ZoneEditOnX11, EachStepReachesTheScreenWhole)
{
    Display* d = x11::openDisplay();
    ASSERT_NE(d, nullptr);
    makeVideo(60, 640, 360);
    ASSERT_GE(info.keyframes.size(), 3u);
    open();
    window->setWindowRect(window->windowRect().offset(-window->windowRect().left, -window->windowRect().top));
    const Rect client = window->windowRect();
    const Rect r = window->videoControl()->pos();
    const Rect onScreen = r.offset(client.left, client.top);
    // The number the screen shows once the toolkit's drawing is done.
    auto shownNumber = [&] {
        DuiLib::processPendingMessages();
        XSync(x11::threadDisplay(), False);
        const auto rgb = grab(d, onScreen, "");
        return rgb.empty() ? -1 : testvideo::readFrameNumber(rgb.data(), onScreen.width(), onScreen.height(),
                                                             onScreen.width() * 3);
    };
    auto waitForFrame = [&](int frame) {
        const int expected = info.paintedNumber[size_t(frame)];
        return waitUntil([&] { return shownNumber() == expected; }, kWaitBound, std::chrono::milliseconds(20));
    };
    const int keyframe = info.keyframes[2];
    window->gotoFrame(keyframe);
    ASSERT_TRUE(waitForFrame(keyframe));

    DrawingWatch watch(static_cast<Window>(window->nativeHandle()));
    ASSERT_TRUE(watch.watching());
    const DrawnArea video{r.left, r.top, r.right, r.bottom};
    // Back across the keyframe and forward over it again, as the arrow keys
    // step.
    struct Step {
        unsigned key;
        int to;
    };
    const Step steps[] = {{Key::Left, keyframe - 1}, {Key::Left, keyframe - 2}, {Key::Right, keyframe - 1},
                          {Key::Right, keyframe},    {Key::Right, keyframe + 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.to);
        Message press;
        press.type = MessageType::KeyDown;
        press.key = step.key;
        postMessage(window->windowId(), press);
        EXPECT_TRUE(waitForFrame(step.to));
        // Every drawing on the video, the step's and the repaint timer's,
        // covers it whole: no moment shows part of one frame and part of
        // another.
        int onVideo = 0;
        for (const DrawnArea& drawn : watch.operations())
            if (drawn.meets(video)) {
                ++onVideo;
                EXPECT_TRUE(drawn.covers(video)) << drawn << " on the video at " << video;
            }
        EXPECT_GE(onVideo, 1);
    }
    closeWindow();  // takes the quit its end posts, which would hold up a later test's messages
    XCloseDisplay(d);
}
