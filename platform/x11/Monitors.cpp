/*
 * Lists the monitors from RandR's monitor list, or the whole default screen as one primary monitor
 * when RandR gives none, then moves the primary ones to the front.
 */
#include "x11/Monitors.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace x11 {

std::vector<Monitor> monitors(Display* display)
{
    std::vector<Monitor> out;
    const Window root = DefaultRootWindow(display);
    int eventBase = 0, errorBase = 0;
    // True asks RandR for active monitors only.
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        int count = 0;
        XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
        for (int i = 0; info && i < count; ++i)
            out.push_back(Monitor{info[i].x, info[i].y, info[i].width, info[i].height, info[i].primary != 0});
        if (info)
            XRRFreeMonitors(info);
    }
    // Also reached when the extension is absent or the list is empty.
    if (out.empty()) {
        const int screen = DefaultScreen(display);
        out.push_back(Monitor{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen), true});
    }
    // stable_partition keeps RandR's order among the non-primary monitors.
    std::stable_partition(out.begin(), out.end(), [](const Monitor& m) { return m.primary; });
    return out;
}

}  // namespace x11
