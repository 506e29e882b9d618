// gtest first: Xlib defines macros (None, Bool) that clash with it
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "support/PrivateXServer.h"
#include "x11/Connection.h"
#include "x11/Desktop.h"

namespace {

// The calling thread's connection goes before the private server does.
struct ThreadDisplayGuard {
    ~ThreadDisplayGuard() { x11::closeThreadDisplay(); }
};

// A mapped top-level window with a class and a title, on a connection of
// its own (as another program's window would be).
struct OtherWindow {
    Display* display;
    Window window;
    OtherWindow(const char* className, const char* title)
    {
        // Each window gets its own connection, apart from the one the x11 calls use on this
        // thread.
        display = XOpenDisplay(nullptr);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 40, 0, 0, 0);
        // The instance and class names both take className; the casts only fit XClassHint's
        // non-const fields.
        XClassHint hint{const_cast<char*>(className), const_cast<char*>(className)};
        XSetClassHint(display, window, &hint);
        XStoreName(display, window, title);
        XMapWindow(display, window);
        // The window, its hint, title and mapping reach the server before the test looks for it
        // from another connection.
        XSync(display, False);
    }
    ~OtherWindow()
    {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
};

TEST(Desktop, WindowsAreFoundByClassAndTitle)
{
    PrivateXServer server;
    // Declared after server, so it is destroyed first: locals go in reverse order of declaration.
    ThreadDisplayGuard closeFirst;
    OtherWindow game("gameplay", "Tremaven");
    OtherWindow updater("#32770", "Tremaven Updater 2.1");
    OtherWindow decoy("other", "Tremaven");

    EXPECT_EQ(x11::findWindow("gameplay", "Tremaven"), game.window);
    // A title one character short is not found, so titles must match in full.
    EXPECT_EQ(x11::findWindow("gameplay", "Tremave"), 0u) << "exact titles only";
    EXPECT_EQ(x11::findWindow("gameplay", "Tremaven Updater 2.1"), 0u) << "class must match";
    EXPECT_EQ(x11::findWindowWithTitlePart("#32770", "Tremaven Updater"), updater.window);
    EXPECT_EQ(x11::findWindowWithTitlePart("#32770", "Tremaven Scenes Updater"), 0u);
    // An empty class matches windows of any class once the title part fits.
    EXPECT_NE(x11::findWindowWithTitlePart("", "Tremaven"), 0u);
}

TEST(Desktop, IconPropertyHoldsSizeThenPixels)
{
    PrivateXServer server;
    ThreadDisplayGuard closeFirst;
    OtherWindow target("gameplay", "icon");
    // Six pixels: 3×3 would need nine, so only the 3×2 call below is accepted.
    const std::vector<uint32_t> pixels = {0xFF0000FF, 0x80FFFFFF, 0x00000000, 0xFF112233, 0x01020304, 0xFFFFFFFF};
    EXPECT_FALSE(x11::setWindowIcon(target.window, 3, 3, pixels)) << "size does not match the pixels";
    ASSERT_TRUE(x11::setWindowIcon(target.window, 3, 2, pixels));

    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for up to 64 values, more than the eight this icon holds.
    ASSERT_EQ(XGetWindowProperty(target.display, target.window, XInternAtom(target.display, "_NET_WM_ICON", False), 0,
                                 64, False, XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    // Eight values: width and height, then the six pixels.
    ASSERT_EQ(count, 8u);
    // Xlib hands back 32-bit property items in longs, one per value.
    const long* values = reinterpret_cast<const long*>(data);
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[1], 2);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(uint32_t(values[2 + i]), pixels[i]) << i;
    XFree(data);
}

TEST(Desktop, PrimaryScreenAndTheFirstOtherMonitor)
{
    PrivateXServer server;
    ThreadDisplayGuard closeFirst;
    // Starts with made-up values, so the checks below show that primaryScreen wrote over them.
    x11::ScreenRect rect{1, 2, 3, 4};
    ASSERT_TRUE(x11::primaryScreen(rect));
    EXPECT_EQ(rect.width, 1920);
    EXPECT_EQ(rect.height, 1080);

    x11::ScreenRect unchanged{1, 2, 3, 4};
    // A failed lookup leaves the rectangle as it was given.
    EXPECT_FALSE(x11::secondaryMonitor(unchanged)) << "one monitor only";
    EXPECT_EQ(unchanged.x, 1);
    EXPECT_EQ(unchanged.width, 3);
    // with one display, the secondary-monitor word keeps the primary screen
    x11::ScreenRect single;
    ASSERT_TRUE(x11::trainerScreen(true, single));
    EXPECT_EQ(single.x, 0);
    EXPECT_EQ(single.y, 0);
    EXPECT_EQ(single.width, 1920);
    EXPECT_EQ(single.height, 1080);

    // a second monitor over the right part of the screen
    Display* display = XOpenDisplay(nullptr);
    // Zero outputs: a virtual monitor that is not tied to any real output.
    XRRMonitorInfo* monitor = XRRAllocateMonitor(display, 0);
    monitor->name = XInternAtom(display, "second", False);
    monitor->primary = False;
    monitor->x = 1280;
    monitor->y = 0;
    monitor->width = 640;
    monitor->height = 480;
    monitor->mwidth = 170;
    monitor->mheight = 127;
    // The monitor is defined at x 1280 on the 1920-wide screen, so it covers the screen's right
    // part.
    XRRSetMonitor(display, DefaultRootWindow(display), monitor);
    XSync(display, False);
    XRRFreeMonitors(monitor);

    x11::ScreenRect second;
    const bool found = x11::secondaryMonitor(second);
    XCloseDisplay(display);
    // If the server drops the monitor, the remaining checks cannot run.
    if (!found)
        GTEST_SKIP() << "this X server keeps no virtual monitors";
    x11::ScreenRect primaryOnly, onSecond;
    // Passing false keeps the primary screen even when a second monitor exists.
    ASSERT_TRUE(x11::trainerScreen(false, primaryOnly));
    EXPECT_EQ(primaryOnly.x, 0);
    EXPECT_EQ(primaryOnly.width, 1920);
    ASSERT_TRUE(x11::trainerScreen(true, onSecond));
    EXPECT_EQ(onSecond.x, 1280);
    EXPECT_EQ(onSecond.width, 640);
    EXPECT_EQ(onSecond.height, 480);
    EXPECT_EQ(second.x, 1280);
    EXPECT_EQ(second.y, 0);
    EXPECT_EQ(second.width, 640);
    EXPECT_EQ(second.height, 480);
}

}  // namespace
