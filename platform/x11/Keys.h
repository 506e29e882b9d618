// Key translation from X key symbols to the virtual-key numbering that the
// engine and the window toolkit both use (the Windows numbering: letters
// and digits are their upper-case ASCII codes, VK_LEFT is 0x25, ...).
#pragma once

#include <X11/Xlib.h>

namespace x11 {

namespace vk {
constexpr unsigned Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
                   Pause = 0x13, Capital = 0x14, Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22,
                   End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D,
                   Delete = 0x2E, F1 = 0x70, NumPad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D,
                   Decimal = 0x6E, Divide = 0x6F;
}  // namespace vk

// The virtual key of a key symbol; 0 for keys without one.
unsigned virtualKey(KeySym symbol);

// The virtual key of a key event, from its unshifted symbol, so that
// Shift+a and a both give 'A' as on Windows.
unsigned virtualKey(XKeyEvent& event);

}  // namespace x11
