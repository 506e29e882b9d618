// Small values every part of the window toolkit shares: geometry, colours,
// wide text, the window messages that backends produce and tests inject,
// virtual-key numbers, and the notification a control sends its window.
// No backend types appear here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace DuiLib {

class Control;

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int cx = 0, cy = 0;
    bool operator==(const Size&) const = default;
};

// Left, top inclusive; right, bottom exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Rect intersect(const Rect& o) const;
    Rect unite(const Rect& o) const;
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect deflate(const Rect& by) const { return {left + by.left, top + by.top, right - by.right, bottom - by.bottom}; }
    Point centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
    bool operator==(const Rect&) const = default;
};

// 0xAARRGGBB. Alpha 0 with any colour bits counts as opaque, as skins
// often write six digits.
using Color = uint32_t;

// UTF-8 <-> wide text; invalid UTF-8 becomes U+FFFD.
std::wstring fromUtf8(std::string_view text);
std::string toUtf8(std::wstring_view text);

// ---- attribute values ------------------------------------------------------

// "#FF102030", "0xFF102030" or "FF102030".
Color parseColor(std::wstring_view value);
// "l,t,r,b" (missing parts 0); negative values allowed.
Rect parseRect(std::wstring_view value);
Size parseSize(std::wstring_view value);
int parseInt(std::wstring_view value);
bool parseBool(std::wstring_view value);

// ---- messages ----------------------------------------------------------------

// Virtual-key numbers (the Windows numbering; letters and digits are their
// upper-case ASCII codes).
namespace Key {
constexpr unsigned Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
                   Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24,
                   Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E;
}  // namespace Key

enum Modifier : unsigned { ModShift = 1, ModControl = 2, ModAlt = 4 };

enum class MessageType {
    Create,           // the native window exists and the skin is loaded
    Close,            // asks the window to close; code = close code
    Destroy,          // the window is being destroyed
    EraseBackground,  // before painting; answer 1 to skip (nothing is erased either way)
    Paint,
    Size,             // size = new client size
    MouseMove,
    LeftButtonDown,
    LeftButtonUp,
    LeftButtonDoubleClick,
    RightButtonDown,
    RightButtonUp,
    MouseWheel,       // wheel: +1 away from the user, -1 towards
    MouseLeave,
    KeyDown,          // key, modifiers
    KeyUp,
    Char,             // character: one UTF-32 character (8, 9, 13, 27 for the control keys)
    SetFocus,         // the window got the keyboard focus
    KillFocus,        // the window lost it
    Timer,            // internal: a control timer is due
    Quit,             // ends a message loop; code = exit code
};

struct Message {
    MessageType type = MessageType::MouseMove;
    Point pt;                // mouse messages: client coordinates
    unsigned key = 0;        // KeyDown, KeyUp: virtual key
    unsigned modifiers = 0;  // Modifier bits held at the time of the message
    wchar_t character = 0;   // Char
    int wheel = 0;           // MouseWheel
    int code = 0;            // Close, Quit
    Size size;               // Size
    unsigned timerId = 0;    // Timer
    Control* timerControl = nullptr;
    // Mouse messages: the extra-information word of the input. Real mouse
    // input carries 0; injected input may carry a marker.
    uintptr_t extraInfo = 0;
};

bool isInputMessage(MessageType type);

// ---- notifications -------------------------------------------------------------

// What a control tells its window: "click", "itemselect", "selectchanged",
// "killfocus", "setfocus", "textchanged", "return", "itemactivate" (a
// double click on a list item), "windowinit". Sent
// synchronously; the sender stays alive until the dispatch that sent it ends.
struct Notification {
    std::wstring type;
    Control* sender = nullptr;
    Point pt;
    uintptr_t wParam = 0;  // itemselect: the new index; selectchanged: the new state
    intptr_t lParam = 0;   // itemselect: the old index
};

}  // namespace DuiLib
