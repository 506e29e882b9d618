/*
 * Finds other programs' top-level windows by class and title, measures monitors, raises a window
 * and sets its icon, all on the calling thread's own X connection from threadDisplay. Window
 * searches run through find, which walks the tree below the root with findInTree and tests each
 * window's class and then its title. The screen queries start from primaryIndex, so secondary and
 * trainer rectangles are placed against the same primary monitor.
 */
#include "x11/Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>

#include "x11/Connection.h"
#include "x11/Hints.h"
#include "x11/Monitors.h"

namespace x11 {
namespace {

std::string windowTitle(Display* display, Window window)
{
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // Reads up to 1024 longs of the UTF-8 name; anything not 8-bit data is ignored and the older
    // name property is tried.
    if (XGetWindowProperty(display, window, atom(display, "_NET_WM_NAME"), 0, 1024, False,
                           atom(display, "UTF8_STRING"), &type, &format, &count, &after, &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    if (!title.empty())
        return title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

std::string windowClass(Display* display, Window window)
{
    XClassHint hint{};
    std::string out;
    // Only res_class is compared; res_name is fetched by the same call and freed with it.
    if (XGetClassHint(display, window, &hint)) {
        if (hint.res_class)
            out = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return out;
}

// Walks the window tree below the root (managers put frames around the
// programs' windows) and returns the first window `match` accepts.
Window findInTree(Display* display, Window parent, const std::function<bool(Window)>& match, int depth)
{
    Window root, parentOut, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return 0;
    Window found = 0;
    // Every child at this level is tested before any subtree, so a shallow match wins over a
    // deeper one.
    for (unsigned int i = 0; i < count && !found; ++i)
        if (match(children[i]))
            found = children[i];
    // Recursion stops below depth 3: the root's children and three levels under them are searched.
    for (unsigned int i = 0; i < count && !found && depth < 3; ++i)
        found = findInTree(display, children[i], match, depth + 1);
    if (children)
        XFree(children);
    return found;
}

unsigned long find(const std::string& className, const std::function<bool(const std::string&)>& titleMatches)
{
    Display* display = threadDisplay();
    if (!display)
        return 0;
    // A missing display or no match both give 0, which callers such as raiseWindow treat as no
    // window.
    return findInTree(
        display, DefaultRootWindow(display),
        [&](Window w) {
            // An empty class name accepts any class, so only the title decides.
            if (!className.empty() && windowClass(display, w) != className)
                return false;
            return titleMatches(windowTitle(display, w));
        },
        0);
}

// The flagged primary monitor; a server that flags none (Xvfb) has the one
// at the screen's origin as the one programs start on.
size_t primaryIndex(const std::vector<Monitor>& all)
{
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].primary)
            return i;
    // Checked only when no monitor is flagged primary; with neither, the first monitor is used.
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].x == 0 && all[i].y == 0)
            return i;
    return 0;
}

}  // namespace

bool primaryScreen(ScreenRect& out)
{
    Display* display = threadDisplay();
    if (!display)
        return false;
    const std::vector<Monitor> all = monitors(display);
    const Monitor& m = all[primaryIndex(all)];
    out = ScreenRect{m.x, m.y, m.width, m.height};
    return true;
}

bool secondaryMonitor(ScreenRect& out)
{
    Display* display = threadDisplay();
    if (!display)
        return false;
    const std::vector<Monitor> all = monitors(display);
    const size_t primary = primaryIndex(all);
    for (size_t i = 0; i < all.size(); ++i)
        if (i != primary) {
            out = ScreenRect{all[i].x, all[i].y, all[i].width, all[i].height};
            return true;
        }
    return false;
}

bool trainerScreen(bool secondary, ScreenRect& out)
{
    ScreenRect primary;
    if (!primaryScreen(primary))
        return false;
    // Coordinates are relative to the primary monitor's origin; without a second monitor, or when
    // none is asked for, the primary itself is used.
    out = ScreenRect{0, 0, primary.width, primary.height};
    ScreenRect other;
    if (secondary && secondaryMonitor(other))
        out = ScreenRect{other.x - primary.x, other.y - primary.y, other.width, other.height};
    return true;
}

unsigned long findWindow(const std::string& className, const std::string& title)
{
    return find(className, [&](const std::string& t) { return t == title; });
}

unsigned long findWindowWithTitlePart(const std::string& className, const std::string& titlePart)
{
    return find(className, [&](const std::string& t) { return t.find(titlePart) != std::string::npos; });
}

void raiseWindow(unsigned long window)
{
    Display* display = threadDisplay();
    if (!display || !window)
        return;
    activate(display, Window(window));
    XFlush(display);
}

bool setWindowIcon(unsigned long window, int width, int height, const std::vector<uint32_t>& argb)
{
    Display* display = threadDisplay();
    // The pixel count must match exactly: a 16x16 icon needs 256 values.
    if (!display || !window || width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height))
        return false;
    // format-32 properties travel as longs on the client side
    std::vector<long> data;
    data.reserve(argb.size() + 2);
    // _NET_WM_ICON holds width, height, then the pixels, so a 2x2 icon sends 6 values.
    data.push_back(width);
    data.push_back(height);
    for (uint32_t p : argb)
        data.push_back(long(p));
    XChangeProperty(display, Window(window), atom(display, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    XFlush(display);
    return true;
}

}  // namespace x11
