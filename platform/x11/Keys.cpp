/*
 * Translates X key symbols into the Windows-style virtual-key numbers in vk. Ranges of letters,
 * digits, function keys and keypad digits are mapped by arithmetic, and single keys are mapped by
 * a switch. The event overload looks up the key's symbol and hands it to the symbol overload.
 */
#include "x11/Keys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace x11 {

unsigned virtualKey(KeySym s)
{
    // Lower-case letters fold to upper case: XK_c - XK_a + 'A' gives 'C' (0x43).
    if (s >= XK_a && s <= XK_z)
        return static_cast<unsigned>(s - XK_a + 'A');
    // Upper-case letter and digit symbols already equal their ASCII codes, which are their virtual
    // keys.
    if (s >= XK_A && s <= XK_Z)
        return static_cast<unsigned>(s);
    if (s >= XK_0 && s <= XK_9)
        return static_cast<unsigned>(s);
    // Function keys keep their offset: XK_F3 gives F1 + 2 = 0x72.
    if (s >= XK_F1 && s <= XK_F24)
        return static_cast<unsigned>(vk::F1 + (s - XK_F1));
    // Keypad digits map the same way: XK_KP_7 gives NumPad0 + 7 = 0x67.
    if (s >= XK_KP_0 && s <= XK_KP_9)
        return static_cast<unsigned>(vk::NumPad0 + (s - XK_KP_0));
    // The keypad's navigation and editing keys share the virtual keys of the main block's keys.
    switch (s) {
    case XK_BackSpace: return vk::Back;
    case XK_Tab: case XK_ISO_Left_Tab: return vk::Tab;
    case XK_Return: case XK_KP_Enter: return vk::Return;
    case XK_Shift_L: case XK_Shift_R: return vk::Shift;
    case XK_Control_L: case XK_Control_R: return vk::Control;
    case XK_Alt_L: case XK_Alt_R: return vk::Menu;
    case XK_Pause: return vk::Pause;
    case XK_Caps_Lock: return vk::Capital;
    case XK_Escape: return vk::Escape;
    case XK_space: return vk::Space;
    case XK_Prior: case XK_KP_Prior: return vk::Prior;
    case XK_Next: case XK_KP_Next: return vk::Next;
    case XK_End: case XK_KP_End: return vk::End;
    case XK_Home: case XK_KP_Home: return vk::Home;
    case XK_Left: case XK_KP_Left: return vk::Left;
    case XK_Up: case XK_KP_Up: return vk::Up;
    case XK_Right: case XK_KP_Right: return vk::Right;
    case XK_Down: case XK_KP_Down: return vk::Down;
    case XK_Insert: case XK_KP_Insert: return vk::Insert;
    case XK_Delete: case XK_KP_Delete: return vk::Delete;
    case XK_KP_Multiply: return vk::Multiply;
    case XK_KP_Add: return vk::Add;
    case XK_KP_Subtract: return vk::Subtract;
    case XK_KP_Decimal: return vk::Decimal;
    case XK_KP_Divide: return vk::Divide;
    // Any other symbol, NoSymbol included, gives 0.
    default: return 0;
    }
}

unsigned virtualKey(XKeyEvent& event)
{
    // Group 0 and level 0 are fixed, so neither Shift nor the active layout group changes the
    // symbol looked up.
    const KeySym symbol = XkbKeycodeToKeysym(event.display, static_cast<KeyCode>(event.keycode), 0, 0);
    return virtualKey(symbol);
}

}  // namespace x11
