// On a display of its own: an updater window that is already open is
// raised instead of a second updater being started.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/LogCapture.h"
#include "support/PrivateXServer.h"
#include "support/TempFolder.h"
#include "support/Wait.h"
#include "windows/Updater.h"
#include "x11/Connection.h"

namespace {

// Closes the thread's X11 display at scope exit, even on an early ASSERT return. It is declared
// after `server`, so it is destroyed before the PrivateXServer.
struct ThreadDisplayGuard {
    ~ThreadDisplayGuard() { x11::closeThreadDisplay(); }
};

// XQueryTree lists the root's children from bottom to top of the stacking order, so the last one
// is topmost. Returns 0 when the root has no children.
Window topmostChild(Display* display)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    const Window top = count ? children[count - 1] : 0;
    if (children)
        XFree(children);
    return top;
}

Window mappedWindow(Display* display, const char* title)
{
    // XSync makes sure the server has mapped the window before the caller inspects the stacking
    // order.
    const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 80, 60, 0, 0, 0);
    XStoreName(display, w, title);
    XMapWindow(display, w);
    XSync(display, False);
    return w;
}

TEST(UpdaterWindow, AnOpenUpdaterIsRaisedAndNoSecondOneStarts)
{
    PrivateXServer server;
    // Baseline count of child processes, which noChildLeft checks against after each updater
    // check.
    const int servers = unreapedChildren();
    ThreadDisplayGuard closeFirst;
    TempFolder folder;
    startFreshLog();
    struct Case {
        const char* title;
        bool scenes;
        const char* script;
    };
    for (const Case& c : {Case{"Tremaven Updater 3.2", false, "Updater.exe"},
                          Case{"Tremaven Scenes Updater", true, "Scenes/Updater.exe"}}) {
        SCOPED_TRACE(c.title);
        // If run, the script writes started.txt. The test looks for it in the script's own folder.
        folder.write(c.script, "#!/bin/sh\necho started > started.txt\n");
        ::chmod((folder.path() / c.script).c_str(), 0755);
        Display* display = XOpenDisplay(nullptr);
        const Window updater = mappedWindow(display, c.title);
        const Window other = mappedWindow(display, "Something else");
        // Precondition: another window sits above the updater, so a raise can be observed.
        ASSERT_EQ(topmostChild(display), other);

        if (c.scenes)
            runScenesUpdaterCheck();
        else
            runUpdaterCheck("");
        XSync(display, False);
        // waitUntil polls, because the raise can reach the server after the check returns.
        waitUntil([&] { return topmostChild(display) == updater; });
        EXPECT_EQ(topmostChild(display), updater);
        ASSERT_TRUE(noChildLeft(servers));
        const auto record = std::filesystem::path(c.script).parent_path() / "started.txt";
        EXPECT_FALSE(std::filesystem::exists(folder.path() / record)) << "a second updater started";
        XCloseDisplay(display);
    }
    finishLog();
}

}  // namespace
