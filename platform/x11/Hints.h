// Window-manager hints in the forms that EWMH and ICCCM window managers
// understand: class, title, decorations, close protocol, ownership and
// modality, and the work area used for centring.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace x11 {

enum class WindowType { Normal, Dialog, DropDown, Tooltip };

// WM_CLASS with the given name as both instance and class.
void setClassHint(Display* display, Window window, const std::string& className);

// WM_NAME and _NET_WM_NAME (UTF-8).
void setTitle(Display* display, Window window, const std::string& utf8Title);

void setWindowType(Display* display, Window window, WindowType type);

// No frame from the window manager (_MOTIF_WM_HINTS); the program draws it.
void setUndecorated(Display* display, Window window);

// Ask for WM_DELETE_WINDOW instead of being killed on the manager's close.
void enableDeleteProtocol(Display* display, Window window);
bool isDeleteRequest(Display* display, const XEvent& event);

void setTransientFor(Display* display, Window window, Window owner);

// _NET_WM_STATE_MODAL (and _NET_WM_STATE_SKIP_TASKBAR when asked). Before
// the window is mapped the property is written; afterwards the manager is
// asked through a client message, as EWMH requires.
void setModal(Display* display, Window window, bool modal);
void setSkipTaskbar(Display* display, Window window, bool skip);

// Asks the manager to move the window with the pointer from the given
// root position (_NET_WM_MOVERESIZE), for caption dragging of undecorated
// windows. False when the manager does not support it.
bool beginMove(Display* display, Window window, int rootX, int rootY);

// Asks the manager to raise and focus a mapped window (_NET_ACTIVE_WINDOW).
void activate(Display* display, Window window);

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

// The work area of the screen (_NET_WORKAREA), else the whole root window.
Area workArea(Display* display);

enum class PointerShape { Arrow, IBeam, Hand, Wait, SizeWE, SizeNS };
void setCursor(Display* display, Window window, PointerShape shape);

}  // namespace x11
