// The test's own view of the X server, on a connection apart from the
// engine's: finding the engine window, its place, size and class, the
// primary monitor's mode, added RandR modes, and XTest input.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/XTest.h>

#include "support/PrivateXServer.h"
#include "x11/OpenDisplay.h"
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

// Mesa's driver keeps some allocations for the life of the process; once
// it is unloaded with the engine's connection the leak checker cannot name
// them and the system-library suppressions miss. Pinning the loaded
// drivers keeps them attributable. Call once a context has existed.
inline void keepGlDriversLoaded()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.find("_dri.so") != std::string::npos)
            dlopen(line.substr(slash).c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

class TestDisplay {
public:
    TestDisplay()
    {
        display_ = x11::openDisplay();
        if (!display_)
            throw std::runtime_error("TestDisplay: no X display (run under xvfb-run)");
    }
    ~TestDisplay() { XCloseDisplay(display_); }
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    Display* get() const { return display_; }

    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // The first top-level window whose WM_CLASS class is `className`; 0
    // when there is none.
    Window findByClass(const std::string& className) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                if (classOf(children[i]) == className)
                    found = children[i];
            }
            XFree(children);
        }
        return found;
    }

    std::string classOf(Window window) const
    {
        XClassHint hint{};
        if (!XGetClassHint(display_, window, &hint))
            return {};
        std::string name = hint.res_class ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
        return name;
    }

    std::string titleOf(Window window) const
    {
        char* name = nullptr;
        std::string title;
        if (XFetchName(display_, window, &name) && name) {
            title = name;
            XFree(name);
        }
        return title;
    }

    // Position on the root window and size of the client area.
    Geometry geometryOf(Window window) const
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, window, &attributes);
        Geometry g;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
        g.width = attributes.width;
        g.height = attributes.height;
        return g;
    }

    // The size of the mode the first lit output shows, and of the screen.
    Geometry monitorMode() const
    {
        Geometry g;
        XRRScreenResources* resources = XRRGetScreenResources(display_, DefaultRootWindow(display_));
        for (int i = 0; i < resources->noutput && g.width == 0; ++i) {
            XRROutputInfo* output = XRRGetOutputInfo(display_, resources, resources->outputs[i]);
            if (output->crtc) {
                XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, output->crtc);
                g.x = crtc->x;
                g.y = crtc->y;
                g.width = (int)crtc->width;
                g.height = (int)crtc->height;
                XRRFreeCrtcInfo(crtc);
            }
            XRRFreeOutputInfo(output);
        }
        XRRFreeScreenResources(resources);
        return g;
    }

    Geometry screenSize() const
    {
        Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(display_, DefaultRootWindow(display_), &root, &x, &y, &width, &height, &border, &depth);
        return Geometry{0, 0, (int)width, (int)height};
    }

    // Adds a mode of that size and refresh rate to every connected output.
    // The mode lives as long as this connection (or while a monitor shows
    // it).
    void addMode(int width, int height, int rate = 60)
    {
        XRRModeInfo mode{};
        mode.width = (unsigned)width;
        mode.height = (unsigned)height;
        mode.hTotal = (unsigned)width + 160;
        mode.vTotal = (unsigned)height + 30;
        mode.hSyncStart = (unsigned)width + 48;
        mode.hSyncEnd = (unsigned)width + 80;
        mode.vSyncStart = (unsigned)height + 3;
        mode.vSyncEnd = (unsigned)height + 8;
        mode.dotClock = (unsigned long)mode.hTotal * mode.vTotal * (unsigned long)rate;
        // Unique per process: a death test's child adds its own.
        std::string name = std::to_string(width) + "x" + std::to_string(height) + "_test" + std::to_string(getpid());
        mode.name = name.data();
        mode.nameLength = (unsigned)name.size();
        const Window root = DefaultRootWindow(display_);
        const RRMode id = XRRCreateMode(display_, root, &mode);
        XRRScreenResources* resources = XRRGetScreenResources(display_, root);
        for (int i = 0; i < resources->noutput; ++i) {
            XRROutputInfo* output = XRRGetOutputInfo(display_, resources, resources->outputs[i]);
            if (output->connection == RR_Connected)
                XRRAddOutputMode(display_, resources->outputs[i], id);
            XRRFreeOutputInfo(output);
        }
        XRRFreeScreenResources(resources);
        XSync(display_, False);
    }

    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    }
    void button(unsigned button, bool press) { XTestFakeButtonEvent(display_, button, press, CurrentTime); }
    void key(KeySym symbol, bool press)
    {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), press, CurrentTime);
    }
    void flush() { XSync(display_, False); }

    void sendClose(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom(display_, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XSync(display_, False);
    }

private:
    Display* display_ = nullptr;
};
