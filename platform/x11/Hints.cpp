/*
 * Writes ICCCM and EWMH properties on a window and sends EWMH client messages to the root window
 * for the window manager. Atoms come from atom() in Connection.h. changeState both sends the
 * request and rewrites _NET_WM_STATE itself, so the state reads back at once. setCursor keeps one
 * font cursor per shape per thread, valid for one display at a time.
 */
#include "x11/Hints.h"

#include "x11/Connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <cstring>
#include <map>

namespace x11 {
namespace {

// Replaces the property with a single 32-bit atom.
void setAtomProperty(Display* display, Window window, const char* property, Atom value)
{
    XChangeProperty(display, window, atom(display, property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

// False also when the attributes cannot be read, so only the property is written then.
bool isMapped(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsUnmapped;
}

// EWMH: once mapped, state changes go through the root window.
void changeState(Display* display, Window window, const char* state, bool on)
{
    const Atom wmState = atom(display, "_NET_WM_STATE");
    const Atom value = atom(display, state);
    if (isMapped(display, window)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = wmState;
        event.xclient.format = 32;
        // l[0] is 1 to add and 0 to remove, l[1] the state, l[2] no second state, l[3] 1 for a
        // normal application as the source.
        event.xclient.data.l[0] = on ? 1 : 0;
        event.xclient.data.l[1] = static_cast<long>(value);
        event.xclient.data.l[3] = 1;
        // Sent to the root with the substructure masks, which the window manager selects there.
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    // Keep the property itself true as well, so it reads back before the
    // manager answers and works without a manager.
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most 16 existing entries and keeps at most 15 others, leaving a slot for the new
    // state; any existing copy of value is dropped, so turning it on never duplicates it and
    // turning it off removes it.
    Atom states[16];
    int n = 0;
    if (XGetWindowProperty(display, window, wmState, 0, 16, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success && data) {
        // Xlib hands 32-bit property items back as longs in memory.
        const long* existing = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count && n < 15; ++i)
            if (static_cast<Atom>(existing[i]) != value)
                states[n++] = static_cast<Atom>(existing[i]);
        XFree(data);
    }
    if (on)
        states[n++] = value;
    XChangeProperty(display, window, wmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), n);
}

}  // namespace

void setClassHint(Display* display, Window window, const std::string& className)
{
    XClassHint hint;
    // A copy because XClassHint holds non-const char pointers; the same text serves as instance
    // and class.
    std::string name = className;
    hint.res_name = name.data();
    hint.res_class = name.data();
    XSetClassHint(display, window, &hint);
}

void setTitle(Display* display, Window window, const std::string& utf8Title)
{
    // _NET_WM_NAME carries the UTF-8 bytes; XStoreName writes the same bytes to WM_NAME.
    XChangeProperty(display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8Title.data()),
                    static_cast<int>(utf8Title.size()));
    XStoreName(display, window, utf8Title.c_str());
}

void setWindowType(Display* display, Window window, WindowType type)
{
    const char* name = "_NET_WM_WINDOW_TYPE_NORMAL";
    switch (type) {
    case WindowType::Normal: break;
    case WindowType::Dialog: name = "_NET_WM_WINDOW_TYPE_DIALOG"; break;
    case WindowType::DropDown: name = "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"; break;
    case WindowType::Tooltip: name = "_NET_WM_WINDOW_TYPE_TOOLTIP"; break;
    }
    setAtomProperty(display, window, "_NET_WM_WINDOW_TYPE", atom(display, name));
}

void setUndecorated(Display* display, Window window)
{
    // flags, functions, decorations, input mode, status
    long hints[5] = {2, 0, 0, 0, 0};
    // Flags 2 marks only the decorations field as valid, and decorations 0 asks for none.
    const Atom motif = atom(display, "_MOTIF_WM_HINTS");
    XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
}

void enableDeleteProtocol(Display* display, Window window)
{
    Atom protocols[] = {atom(display, "WM_DELETE_WINDOW")};
    XSetWMProtocols(display, window, protocols, 1);
}

bool isDeleteRequest(Display* display, const XEvent& event)
{
    // A close request is a WM_PROTOCOLS client message whose first item is WM_DELETE_WINDOW.
    return event.type == ClientMessage && event.xclient.message_type == atom(display, "WM_PROTOCOLS") &&
           static_cast<Atom>(event.xclient.data.l[0]) == atom(display, "WM_DELETE_WINDOW");
}

void setTransientFor(Display* display, Window window, Window owner)
{
    XSetTransientForHint(display, window, owner);
}

void setModal(Display* display, Window window, bool modal)
{
    changeState(display, window, "_NET_WM_STATE_MODAL", modal);
}

void setSkipTaskbar(Display* display, Window window, bool skip)
{
    changeState(display, window, "_NET_WM_STATE_SKIP_TASKBAR", skip);
}

bool beginMove(Display* display, Window window, int rootX, int rootY)
{
    // Releases any pointer grab this client holds so the manager can take the pointer for the
    // move.
    XUngrabPointer(display, CurrentTime);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, "_NET_WM_MOVERESIZE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = rootX;
    event.xclient.data.l[1] = rootY;
    event.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
    // The button that drives the move, then source 1 for a normal application.
    event.xclient.data.l[3] = Button1;
    event.xclient.data.l[4] = 1;
    // True only means the event was sent.
    return XSendEvent(display, DefaultRootWindow(display), False,
                      SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0;
}

void activate(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    // Source 1 for a normal application with CurrentTime as the timestamp; XRaiseWindow follows so
    // the window is raised without a manager too.
    event.xclient.data.l[0] = 1;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XRaiseWindow(display, window);
}

Area workArea(Display* display)
{
    const int screen = DefaultScreen(display);
    Area area{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads only four values, the area of the first desktop.
    if (XGetWindowProperty(display, RootWindow(display, screen), atom(display, "_NET_WORKAREA"), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success && data) {
        if (count >= 4 && format == 32) {
            const long* v = reinterpret_cast<const long*>(data);
            // A non-positive size is ignored and the whole screen kept.
            if (v[2] > 0 && v[3] > 0)
                area = Area{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                            static_cast<int>(v[3])};
        }
        XFree(data);
    }
    return area;
}

void setCursor(Display* display, Window window, PointerShape shape)
{
    // Font cursors live as long as the connection; one per shape is enough.
    thread_local std::map<int, Cursor> cursors;
    thread_local Display* cursorDisplay = nullptr;
    // Cursor ids belong to one connection, so the cache starts over when another display is
    // passed.
    if (cursorDisplay != display) {
        cursors.clear();
        cursorDisplay = display;
    }
    unsigned glyph = XC_left_ptr;
    switch (shape) {
    case PointerShape::Arrow: break;
    case PointerShape::IBeam: glyph = XC_xterm; break;
    case PointerShape::Hand: glyph = XC_hand2; break;
    case PointerShape::Wait: glyph = XC_watch; break;
    case PointerShape::SizeWE: glyph = XC_sb_h_double_arrow; break;
    case PointerShape::SizeNS: glyph = XC_sb_v_double_arrow; break;
    }
    // operator[] inserts 0 for an unseen glyph, so each cursor is created once and reused.
    auto& cursor = cursors[static_cast<int>(glyph)];
    if (!cursor)
        cursor = XCreateFontCursor(display, glyph);
    XDefineCursor(display, window, cursor);
}

}  // namespace x11
