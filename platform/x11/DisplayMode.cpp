/*
 * Switches the primary monitor's RandR mode on a connection of this file's own and puts the old
 * mode back later. switchDisplayMode opens that connection once and saves the CRTC's mode,
 * position, rotation and outputs, plus the screen's pixel and millimetre size, into the file-wide
 * SavedMode before the first successful switch. applyMode then moves the CRTC and resizes the
 * screen to the box around all lit CRTCs. restoreDisplayMode replays the saved values through
 * applyMode, closes the connection and clears the record. hasDisplayMode and refreshRate only
 * read, on the caller's display.
 */
#include "x11/DisplayMode.h"

#include "x11/OpenDisplay.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <vector>

namespace x11 {

namespace {

// What restore needs: connection is set from the first switch attempt that opened a display until
// restoreDisplayMode, and switched marks that crtc no longer shows mode.
struct SavedMode {
    Display* connection = nullptr;
    bool switched = false;
    RRCrtc crtc = None;
    RRMode mode = None;
    int x = 0, y = 0;
    Rotation rotation = RR_Rotate_0;
    std::vector<RROutput> outputs;
    int screenWidth = 0, screenHeight = 0, screenWidthMm = 0, screenHeightMm = 0;
};

// The only instance, shared by switch, restore and isDisplayModeSwitched without locking.
SavedMode saved;

// Requests the server refuses become a failed switch, not the end of the
// process: Xlib's default handler exits on any error.
int requestFailed = 0;
// Installed only between applyMode's two XSync calls, so it sees errors from that block's
// requests; returning 0 lets Xlib carry on.
int noteError(Display*, XErrorEvent*)
{
    requestFailed = 1;
    return 0;
}

struct Monitor {
    RROutput output = None;
    RRCrtc crtc = None;
};

// Requires RandR 1.2 or later for the per-CRTC and per-output requests below; a server that
// reports 1.1 makes every public call give up.
bool hasRandR(Display* display)
{
    int event = 0, error = 0, major = 0, minor = 0;
    return XRRQueryExtension(display, &event, &error) && XRRQueryVersion(display, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 2));
}

// Tries the output flagged primary first, then every output in server order, so the primary may be
// looked at twice. The first one that is connected and driven by a CRTC wins; output None in the
// result means no lit monitor was found.
Monitor primaryMonitor(Display* display, XRRScreenResources* resources)
{
    std::vector<RROutput> candidates;
    if (RROutput primary = XRRGetOutputPrimary(display, DefaultRootWindow(display)))
        candidates.push_back(primary);
    candidates.insert(candidates.end(), resources->outputs, resources->outputs + resources->noutput);
    for (RROutput output : candidates) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
        if (!info)
            continue;
        const bool lit = info->connection == RR_Connected && info->crtc != None;
        const Monitor monitor{output, info->crtc};
        XRRFreeOutputInfo(info);
        if (lit)
            return monitor;
    }
    return {};
}

// Goes through this output's own mode list in order and looks each id up in the screen's mode
// table for its size, skipping interlaced modes. The first match wins; None when none matches or
// the output info cannot be read.
RRMode findMode(Display* display, XRRScreenResources* resources, RROutput output, int width, int height)
{
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
    if (!info)
        return None;
    RRMode found = None;
    for (int i = 0; i < info->nmode && found == None; ++i) {
        for (int j = 0; j < resources->nmode; ++j) {
            const XRRModeInfo& mode = resources->modes[j];
            if (mode.id == info->modes[i] && (int)mode.width == width && (int)mode.height == height &&
                !(mode.modeFlags & RR_Interlace)) {
                found = mode.id;
                break;
            }
        }
    }
    XRRFreeOutputInfo(info);
    return found;
}

// The screen must hold every lit monitor; as the xrandr tool does, it is
// made exactly the box around them.
void boundingBox(Display* display, XRRScreenResources* resources, RRCrtc changed, int changedWidth,
                 int changedHeight, int* width, int* height)
{
    *width = 0;
    *height = 0;
    // Takes the right and bottom edge of each lit CRTC, the changed one counted at its new size.
    // Example: 1920x1080 at (0,0) and 1280x1024 at (1920,0), with the first changed to 800x600,
    // give 3200x1024.
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (!crtc)
            continue;
        if (crtc->mode != None) {
            const bool isChanged = resources->crtcs[i] == changed;
            *width = std::max(*width, crtc->x + (isChanged ? changedWidth : (int)crtc->width));
            *height = std::max(*height, crtc->y + (isChanged ? changedHeight : (int)crtc->height));
        }
        XRRFreeCrtcInfo(crtc);
    }
}

// The screen's size now; Xlib's own copy is only as new as the last
// configuration event this connection read.
void currentScreenSize(Display* display, int* width, int* height)
{
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    // A round trip to the server, so the size is current even right after this connection's own
    // resize.
    XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &w, &h, &border, &depth);
    *width = (int)w;
    *height = (int)h;
}

void setScreenSize(Display* display, int width, int height)
{
    const Window root = DefaultRootWindow(display);
    int currentWidth = 0, currentHeight = 0;
    currentScreenSize(display, &currentWidth, &currentHeight);
    // An equal size sends no request, so the physical size is not recomputed needlessly.
    if (width == currentWidth && height == currentHeight)
        return;
    // Keep the physical size in step with the pixels, so the DPI holds; a
    // server that reports no physical size (Xvfb) is taken as 96 DPI, since
    // the request refuses zero.
    int widthMm = saved.screenWidth ? saved.screenWidthMm * width / saved.screenWidth : 0;
    int heightMm = saved.screenHeight ? saved.screenHeightMm * height / saved.screenHeight : 0;
    // Example: a saved 1920 px over 508 mm at a new width of 1024 gives 270 mm (integer division);
    // without saved millimetres, 800 px gives 800 × 25.4 / 96 + 0.5 = 212.17, cut to 212 mm.
    if (widthMm <= 0 || heightMm <= 0) {
        widthMm = std::max(1, (int)(width * 25.4 / 96.0 + 0.5));
        heightMm = std::max(1, (int)(height * 25.4 / 96.0 + 0.5));
    }
    XRRSetScreenSize(display, root, width, height, widthMm, heightMm);
}

// Moves `crtc` to `mode` and fits the screen around the monitors, growing
// it before the change and shrinking it after, as the server requires.
bool applyMode(Display* display, XRRScreenResources* resources, RRCrtc crtc, RRMode mode, int x, int y,
               Rotation rotation, RROutput* outputs, int outputCount, int modeWidth, int modeHeight)
{
    // Flushes earlier requests so any errors they cause reach the previous handler, not noteError.
    XSync(display, False);
    requestFailed = 0;
    XErrorHandler previous = XSetErrorHandler(noteError);
    int width = 0, height = 0;
    boundingBox(display, resources, crtc, modeWidth, modeHeight, &width, &height);
    int currentWidth = 0, currentHeight = 0;
    currentScreenSize(display, &currentWidth, &currentHeight);
    // The CRTC's new rectangle must fit in the screen when it is set, so the screen first becomes
    // the larger of its current size and the new box in each direction.
    const int grownWidth = std::max(width, currentWidth);
    const int grownHeight = std::max(height, currentHeight);
    setScreenSize(display, grownWidth, grownHeight);
    const Status status =
        XRRSetCrtcConfig(display, resources, crtc, CurrentTime, x, y, mode, rotation, outputs, outputCount);
    // Shrinks to the box only after success; a zero box (no lit CRTC, or a restore whose mode size
    // is unknown) leaves the grown size.
    if (status == RRSetConfigSuccess && width > 0 && height > 0)
        setScreenSize(display, width, height);
    // This sync makes errors from the block's requests arrive while noteError is still installed.
    XSync(display, False);
    XSetErrorHandler(previous);
    return status == RRSetConfigSuccess && !requestFailed;
}

// Overload that finds a mode by id; null when the id is not in this resource table.
const XRRModeInfo* findMode(XRRScreenResources* resources, RRMode mode)
{
    for (int j = 0; j < resources->nmode; ++j)
        if (resources->modes[j].id == mode)
            return &resources->modes[j];
    return nullptr;
}

int modeSize(XRRScreenResources* resources, RRMode mode, bool width)
{
    const XRRModeInfo* info = findMode(resources, mode);
    return info ? (int)(width ? info->width : info->height) : 0;
}

// Vertical rate = dot clock / (hTotal × lines). Example: 148500000 / (2200 × 1125) = 60 Hz. Double
// scan draws each line twice; interlace halves the lines per field, doubling the rate. Missing
// timings give 0.
double modeRate(XRRScreenResources* resources, RRMode mode)
{
    const XRRModeInfo* info = findMode(resources, mode);
    if (!info)
        return 0;
    double lines = info->vTotal;
    if (info->modeFlags & RR_DoubleScan)
        lines *= 2;
    if (info->modeFlags & RR_Interlace)
        lines /= 2;
    if (info->hTotal == 0 || lines <= 0 || info->dotClock == 0)
        return 0;
    return (double)info->dotClock / ((double)info->hTotal * lines);
}

}  // namespace

// Reads the caller's display through the Current resources, which report what the server already
// knows without probing outputs.
bool hasDisplayMode(Display* display, int width, int height)
{
    if (!display || !hasRandR(display))
        return false;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources)
        return false;
    const Monitor monitor = primaryMonitor(display, resources);
    const bool found =
        monitor.output != None && findMode(display, resources, monitor.output, width, height) != None;
    XRRFreeScreenResources(resources);
    return found;
}

bool switchDisplayMode(Display* display, int width, int height)
{
    if (!display || !hasRandR(display))
        return false;
    // Opened once with the caller's display name and kept until restoreDisplayMode; when the open
    // fails nothing is saved.
    if (!saved.connection) {
        saved.connection = openDisplay(DisplayString(display));
        if (!saved.connection)
            return false;
    }
    Display* connection = saved.connection;
    const Window root = DefaultRootWindow(connection);
    XRRScreenResources* resources = XRRGetScreenResources(connection, root);
    if (!resources)
        return false;

    bool switched = false;
    const Monitor monitor = primaryMonitor(connection, resources);
    const RRMode mode =
        monitor.output != None ? findMode(connection, resources, monitor.output, width, height) : None;
    // CRTC info is fetched only when a matching mode exists; otherwise the call returns false
    // without touching saved.
    XRRCrtcInfo* crtc = mode != None ? XRRGetCrtcInfo(connection, resources, monitor.crtc) : nullptr;
    if (crtc) {
        // Filled while no switch has succeeded yet, so a later switch keeps the mode that was
        // shown before the first success; a failed attempt's values are overwritten by the next
        // one.
        if (!saved.switched) {
            const int screen = DefaultScreen(connection);
            saved.crtc = monitor.crtc;
            saved.mode = crtc->mode;
            saved.x = crtc->x;
            saved.y = crtc->y;
            saved.rotation = crtc->rotation;
            saved.outputs.assign(crtc->outputs, crtc->outputs + crtc->noutput);
            currentScreenSize(connection, &saved.screenWidth, &saved.screenHeight);
            saved.screenWidthMm = DisplayWidthMM(connection, screen);
            saved.screenHeightMm = DisplayHeightMM(connection, screen);
        }
        // Keeps the CRTC's position, rotation and outputs; only the mode and the screen size
        // change.
        switched = applyMode(connection, resources, monitor.crtc, mode, crtc->x, crtc->y, crtc->rotation,
                             crtc->outputs, crtc->noutput, width, height);
        if (switched)
            saved.switched = true;
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return switched;
}

void restoreDisplayMode()
{
    if (!saved.connection)
        return;
    Display* connection = saved.connection;
    // The result of applyMode is not checked; switched is cleared either way, so a later call does
    // not retry.
    if (saved.switched) {
        if (XRRScreenResources* resources = XRRGetScreenResources(connection, DefaultRootWindow(connection))) {
            // The mode size comes from fresh resources; an id no longer in the table gives 0 × 0,
            // which leaves the screen at its grown size.
            applyMode(connection, resources, saved.crtc, saved.mode, saved.x, saved.y, saved.rotation,
                      saved.outputs.data(), (int)saved.outputs.size(), modeSize(resources, saved.mode, true),
                      modeSize(resources, saved.mode, false));
            XRRFreeScreenResources(resources);
        }
        saved.switched = false;
    }
    XCloseDisplay(connection);
    // Resetting the record lets a later switch open a new connection and save afresh.
    saved = SavedMode();
}

bool isDisplayModeSwitched()
{
    return saved.switched;
}

double refreshRate(Display* display, int x, int y)
{
    if (!display || !hasRandR(display))
        return 0;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources)
        return 0;
    RRMode shown = None;
    // Half-open hit test, taking the first lit CRTC in server order: with CRTCs at (0,0) 1920x1080
    // and (1920,0), the point (1920,10) falls in the second.
    for (int i = 0; i < resources->ncrtc && shown == None; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (!crtc)
            continue;
        if (crtc->mode != None && x >= crtc->x && y >= crtc->y && x < crtc->x + (int)crtc->width &&
            y < crtc->y + (int)crtc->height)
            shown = crtc->mode;
        XRRFreeCrtcInfo(crtc);
    }
    // A point outside every CRTC falls back to the primary monitor's mode.
    if (shown == None) {
        const Monitor monitor = primaryMonitor(display, resources);
        if (XRRCrtcInfo* crtc = monitor.crtc != None ? XRRGetCrtcInfo(display, resources, monitor.crtc) : nullptr) {
            shown = crtc->mode;
            XRRFreeCrtcInfo(crtc);
        }
    }
    const double rate = shown != None ? modeRate(resources, shown) : 0;
    XRRFreeScreenResources(resources);
    return rate;
}

}  // namespace x11
