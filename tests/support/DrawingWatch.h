// The drawing operations that reach a window, as the X server reports them
// (DAMAGE, raw rectangles) to a connection of the test's own: each
// operation's damaged area, its rectangles joined, in the order drawn. Tells
// a picture that reached the screen whole from one put in pieces, and lets
// a look at parts of the window know whether they showed a picture in
// between that no look saw.
// Include after gtest: Xlib's macros would break its headers.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <deque>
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
    explicit DrawingWatch(Window window) : display_(XOpenDisplay(nullptr)), window_(window)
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
        XSync(display_, False);
        read();
        std::vector<DrawnArea> done;
        for (const Drawn& d : drawn_)
            done.push_back(d.area);
        drawn_.clear();
        return done;
    }

    // Parts of the window as the server holds them now, all read at one
    // moment (the server serves no other client meanwhile): an image each,
    // null where the server gave none (the caller destroys them). They are
    // read on this connection, so the server's reports come in order with
    // them: `met` is how many operations met a part since the previous look
    // or call of operations(). Each of them but the last replaced a picture
    // of the parts that no look saw.
    std::vector<XImage*> look(const std::vector<DrawnArea>& parts, int& met)
    {
        met = 0;
        std::vector<XImage*> images;
        if (!damage_)
            return std::vector<XImage*>(parts.size(), nullptr);
        // A report carries the number of the last request of ours the server
        // had done when it drew: below the grab's number, it drew before the
        // parts were read. Reports that came after wait for the next look.
        const unsigned long request = NextRequest(display_);
        XGrabServer(display_);
        for (const DrawnArea& part : parts)
            images.push_back(XGetImage(display_, window_, part.left, part.top, unsigned(part.right - part.left),
                                       unsigned(part.bottom - part.top), AllPlanes, ZPixmap));
        XUngrabServer(display_);
        XFlush(display_);
        read();
        while (!drawn_.empty() && drawn_.front().serial < request) {
            met += std::any_of(parts.begin(), parts.end(),
                               [&](const DrawnArea& part) { return drawn_.front().area.meets(part); });
            drawn_.pop_front();
        }
        return images;
    }

    // Waits, at most `limit`, until an operation is reported that no look
    // or call of operations() has taken; whether one was. A test that looks
    // at the window only when it was drawn leaves the server to the program.
    bool waitDrawing(std::chrono::milliseconds limit)
    {
        if (!damage_)
            return false;
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            read();
            if (!drawn_.empty())
                return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, int(left));
        }
    }

private:
    struct Drawn {
        DrawnArea area;
        unsigned long serial;
    };

    // Takes in the reports that have come, joining each operation's
    // rectangles.
    void read()
    {
        while (XEventsQueued(display_, QueuedAfterReading) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != eventBase_ + XDamageNotify)
                continue;
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            const DrawnArea box{notify.area.x, notify.area.y, notify.area.x + notify.area.width,
                                notify.area.y + notify.area.height};
            current_ = !open_ ? box
                              : DrawnArea{std::min(current_.left, box.left), std::min(current_.top, box.top),
                                          std::max(current_.right, box.right), std::max(current_.bottom, box.bottom)};
            open_ = true;
            if (!notify.more) {  // the operation's last rectangle
                drawn_.push_back({current_, notify.serial});
                open_ = false;
            }
        }
    }

    Display* display_;
    Window window_;
    int eventBase_ = 0;
    Damage damage_ = 0;
    std::deque<Drawn> drawn_;  // operations not yet handed out, oldest first
    DrawnArea current_;
    bool open_ = false;
};
