// The drawing operations that reach a window, as the X server reports them
// (DAMAGE, raw rectangles) to a connection of the test's own: each
// operation's damaged area, its rectangles joined, in the order drawn. Tells
// a picture that reached the screen whole from one put in pieces.
// Include after gtest: Xlib's macros would break its headers.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <ostream>
#include <vector>

struct DrawnArea {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded
    bool operator==(const DrawnArea&) const = default;
    bool meets(const DrawnArea& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    bool covers(const DrawnArea& o) const
    {
        return left <= o.left && top <= o.top && right >= o.right && bottom >= o.bottom;
    }
};

inline std::ostream& operator<<(std::ostream& out, const DrawnArea& a)
{
    return out << "(" << a.left << "," << a.top << ")-(" << a.right << "," << a.bottom << ")";
}

class DrawingWatch {
public:
    explicit DrawingWatch(Window window) : display_(XOpenDisplay(nullptr))
    {
        int errorBase = 0;
        if (!display_ || !XDamageQueryExtension(display_, &eventBase_, &errorBase))
            return;
        damage_ = XDamageCreate(display_, window, XDamageReportRawRectangles);
        operations();  // the server reports the whole window once at the start
    }
    ~DrawingWatch()
    {
        if (damage_)
            XDamageDestroy(display_, damage_);
        if (display_)
            XCloseDisplay(display_);
    }
    DrawingWatch(const DrawingWatch&) = delete;
    DrawingWatch& operator=(const DrawingWatch&) = delete;

    bool watching() const { return damage_ != 0; }

    // What was drawn since the last call. Synchronise the drawing connection
    // first, so that its requests are done and their reports sent.
    std::vector<DrawnArea> operations()
    {
        std::vector<DrawnArea> done;
        XSync(display_, False);
        DrawnArea current;
        bool open = false;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != eventBase_ + XDamageNotify)
                continue;
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            const DrawnArea box{notify.area.x, notify.area.y, notify.area.x + notify.area.width,
                                notify.area.y + notify.area.height};
            current = !open ? box
                            : DrawnArea{std::min(current.left, box.left), std::min(current.top, box.top),
                                        std::max(current.right, box.right), std::max(current.bottom, box.bottom)};
            open = true;
            if (!notify.more) {  // the operation's last rectangle
                done.push_back(current);
                open = false;
            }
        }
        return done;
    }

private:
    Display* display_;
    int eventBase_ = 0;
    Damage damage_ = 0;
};
