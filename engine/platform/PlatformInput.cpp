// From the engine's platform events to key, character, mouse, touch and
// resize dispatches, with the rules of the engine window: no input before
// the first frame, the system keys (Alt, F10 and anything pressed with Alt)
// kept from the game, shift from the event's own modifier state, and
// touches made from the left button only when no one took the mouse event.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <iterator>
#include <utf8cpp/utf8.h>

#include "game/Game.h"
#include "platform/Platform.h"
#include "platform/PlatformEvent.h"
#include "x11/Keys.h"

namespace gameplay {

namespace {

// Virtual keys beyond the shared table's.
namespace vk {
// NumPad9 and F12 are the upper ends of the ranges that translateKey tests from x11::vk::NumPad0
// and x11::vk::F1, so keypad digits and F1 to F12 are mapped by their offset from the first key.
constexpr unsigned Clear = 0x0C, Snapshot = 0x2C, Print = 0x2A, LeftWin = 0x5B, RightWin = 0x5C, Apps = 0x5D,
                   F10 = 0x79, F12 = 0x7B, NumLock = 0x90, Scroll = 0x91, BrowserSearch = 0xAA, Oem1 = 0xBA,
                   OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE, Oem2 = 0xBF, Oem3 = 0xC0,
                   Oem4 = 0xDB, Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE, LeftShift = 0xA0, RightShift = 0xA1,
                   LeftControl = 0xA2, RightControl = 0xA3, LeftMenu = 0xA4, RightMenu = 0xA5, NumPad9 = 0x69;
}  // namespace vk

// Shift and Caps Lock cancel each other, as an exclusive-or of the two bits: modifiers 0x02 (Caps
// Lock alone) gives true, and 0x03 (both) gives false. Caps Lock therefore also shifts digits and
// punctuation in translateKey.
bool shifted(unsigned modifiers)
{
    return ((modifiers & MODIFIER_SHIFT) != 0) != ((modifiers & MODIFIER_CAPS_LOCK) != 0);
}

// The characters a key press types. The window system gives Delete a
// character (127) that the engine never sends; the four control keys
// always type their character, whatever the input method makes of them.
std::u32string charactersOf(const PlatformEvent& event, unsigned virtualKey)
{
    // Delete is checked before the text is read, so its character never becomes a KEY_CHAR.
    if (virtualKey == x11::vk::Delete)
        return {};
    std::u32string characters;
    std::string valid;
    // Malformed UTF-8 sequences become U+FFFD here, so the unchecked decode on the next line sees
    // only well-formed input.
    utf8::replace_invalid(event.text.begin(), event.text.end(), std::back_inserter(valid), 0xFFFD);
    utf8::unchecked::utf8to32(valid.begin(), valid.end(), std::back_inserter(characters));
    // This fallback applies only when the event carried no text. Return with empty text yields
    // "\r", while a key whose text is non-empty keeps its own characters.
    if (characters.empty()) {
        switch (virtualKey) {
        case x11::vk::Back: return U"\b";
        case x11::vk::Tab: return U"\t";
        case x11::vk::Return: return U"\r";
        case x11::vk::Escape: return U"\x1b";
        default: break;
        }
    }
    return characters;
}

}  // namespace

// Keypad keysyms arrive as their navigation symbols. For example, XK_KP_End with modifiers 0x10
// gives NumPad0 + 1, but with 0x11 (Shift held) it gives End. Keys not listed fall through to
// x11::virtualKey.
unsigned virtualKeyOf(unsigned long keysym, unsigned modifiers)
{
    // The keypad types digits with Num Lock on, unless Shift is held.
    const bool digits = (modifiers & MODIFIER_NUM_LOCK) && !(modifiers & MODIFIER_SHIFT);
    switch (keysym) {
    case XK_KP_Insert: return digits ? x11::vk::NumPad0 : x11::vk::Insert;
    case XK_KP_End: return digits ? x11::vk::NumPad0 + 1 : x11::vk::End;
    case XK_KP_Down: return digits ? x11::vk::NumPad0 + 2 : x11::vk::Down;
    case XK_KP_Next: return digits ? x11::vk::NumPad0 + 3 : x11::vk::Next;
    case XK_KP_Left: return digits ? x11::vk::NumPad0 + 4 : x11::vk::Left;
    // Keypad 5 has no navigation meaning, so without digits it becomes Clear. translateKey does
    // not list Clear, so the key arrives as KEY_NONE.
    case XK_KP_Begin: return digits ? x11::vk::NumPad0 + 5 : vk::Clear;
    case XK_KP_Right: return digits ? x11::vk::NumPad0 + 6 : x11::vk::Right;
    case XK_KP_Home: return digits ? x11::vk::NumPad0 + 7 : x11::vk::Home;
    case XK_KP_Up: return digits ? x11::vk::NumPad0 + 8 : x11::vk::Up;
    case XK_KP_Prior: return digits ? vk::NumPad9 : x11::vk::Prior;
    case XK_KP_Delete: return digits ? x11::vk::Decimal : x11::vk::Delete;
    case XK_Print: return vk::Snapshot;
    case XK_Super_L: return vk::LeftWin;
    case XK_Super_R: return vk::RightWin;
    case XK_Menu: return vk::Apps;
    case XK_Num_Lock: return vk::NumLock;
    case XK_Scroll_Lock: return vk::Scroll;
    case XF86XK_Search: return vk::BrowserSearch;
    // Punctuation keysyms become OEM virtual keys so that translateKey can choose the character of
    // either shift state from its fixed pairs.
    case XK_semicolon: return vk::Oem1;
    case XK_equal: return vk::OemPlus;
    case XK_comma: return vk::OemComma;
    case XK_minus: return vk::OemMinus;
    case XK_period: return vk::OemPeriod;
    case XK_slash: return vk::Oem2;
    case XK_grave: return vk::Oem3;
    case XK_bracketleft: return vk::Oem4;
    case XK_backslash: return vk::Oem5;
    case XK_bracketright: return vk::Oem6;
    case XK_apostrophe: return vk::Oem7;
    default: return x11::virtualKey((KeySym)keysym);
    }
}

// An unshifted letter is lowered by offset: 'A' gives 'a', and shifted 'A' stays 'A'. A shifted
// digit indexes the table by its offset from '0', so shifted '2' gives '@'.
int translateKey(unsigned virtualKey, bool shift)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return shift ? (int)virtualKey : (int)(virtualKey - 'A' + 'a');
    if (virtualKey >= '0' && virtualKey <= '9') {
        static const char shiftedDigits[] = ")!@#$%^&*(";
        return shift ? shiftedDigits[virtualKey - '0'] : (int)virtualKey;
    }
    // Keypad digits map by offset, so NumPad0 + 3 gives KEY_KP_0 + 3.
    if (virtualKey >= x11::vk::NumPad0 && virtualKey <= vk::NumPad9)
        return Keyboard::KEY_KP_0 + (int)(virtualKey - x11::vk::NumPad0);
    // F10 lies in this range, but deliverPlatformEvent filters it out before translation.
    if (virtualKey >= x11::vk::F1 && virtualKey <= vk::F12)
        return Keyboard::KEY_F1 + (int)(virtualKey - x11::vk::F1);

    switch (virtualKey) {
    case x11::vk::Back:
    case 127: return Keyboard::KEY_BACKSPACE;
    // Tab with the shift state (Shift xor Caps Lock) is reported as KEY_BACK_TAB.
    case x11::vk::Tab: return shift ? Keyboard::KEY_BACK_TAB : Keyboard::KEY_TAB;
    case x11::vk::Return: return Keyboard::KEY_RETURN;
    case x11::vk::Shift:
    case vk::LeftShift:
    case vk::RightShift: return Keyboard::KEY_SHIFT;
    case x11::vk::Control:
    case vk::LeftControl:
    case vk::RightControl: return Keyboard::KEY_CTRL;
    case x11::vk::Menu:
    case vk::LeftMenu:
    case vk::RightMenu: return Keyboard::KEY_ALT;
    case x11::vk::Pause: return Keyboard::KEY_PAUSE;
    case x11::vk::Capital: return Keyboard::KEY_CAPS_LOCK;
    case x11::vk::Escape: return Keyboard::KEY_ESCAPE;
    case x11::vk::Space: return Keyboard::KEY_SPACE;
    case x11::vk::Prior: return Keyboard::KEY_PG_UP;
    case x11::vk::Next: return Keyboard::KEY_PG_DOWN;
    case x11::vk::End: return Keyboard::KEY_END;
    case x11::vk::Home: return Keyboard::KEY_HOME;
    case x11::vk::Left: return Keyboard::KEY_LEFT_ARROW;
    case x11::vk::Up: return Keyboard::KEY_UP_ARROW;
    case x11::vk::Right: return Keyboard::KEY_RIGHT_ARROW;
    case x11::vk::Down: return Keyboard::KEY_DOWN_ARROW;
    case vk::Print: return Keyboard::KEY_PRINT;
    case x11::vk::Insert: return Keyboard::KEY_INSERT;
    case x11::vk::Delete: return Keyboard::KEY_DELETE;
    case vk::LeftWin:
    // Both Windows keys report the same engine key.
    case vk::RightWin: return Keyboard::KEY_HYPER;
    case vk::Apps: return Keyboard::KEY_MENU;
    case x11::vk::Multiply: return Keyboard::KEY_KP_MULTIPLY;
    case x11::vk::Add: return Keyboard::KEY_KP_PLUS;
    case x11::vk::Subtract: return Keyboard::KEY_KP_MINUS;
    case x11::vk::Decimal: return Keyboard::KEY_KP_PERIOD;
    case x11::vk::Divide: return Keyboard::KEY_KP_DIVIDE;
    case vk::NumLock: return Keyboard::KEY_NUM_LOCK;
    case vk::Scroll: return Keyboard::KEY_SCROLL_LOCK;
    case vk::BrowserSearch: return Keyboard::KEY_SEARCH;
    // Because the shift state here is the xor with Caps Lock, Caps Lock alone turns the semicolon
    // key into ':'.
    case vk::Oem1: return shift ? ':' : ';';
    case vk::OemPlus: return shift ? '+' : '=';
    case vk::OemComma: return shift ? '<' : ',';
    case vk::OemMinus: return shift ? '_' : '-';
    case vk::OemPeriod: return shift ? '>' : '.';
    case vk::Oem2: return shift ? '?' : '/';
    case vk::Oem3: return shift ? '~' : '`';
    case vk::Oem4: return shift ? '{' : '[';
    case vk::Oem5: return shift ? '|' : '\\';
    case vk::Oem6: return shift ? '}' : ']';
    case vk::Oem7: return shift ? '"' : '\'';
    // Unknown keys are not dropped: they are still dispatched as KEY_NONE presses and releases.
    default: return Keyboard::KEY_NONE;
    }
}

void deliverPlatformEvent(const PlatformEvent& event)
{
    Game* game = Game::getInstance();
    // Everything is dropped here, resizes included, until the game reports itself initialized.
    if (!game || !game->isInitialized())
        return;

    switch (event.type) {
    case PlatformEvent::KEY_PRESS:
    case PlatformEvent::KEY_RELEASE: {
        // The keypad reading uses the modifiers carried by this event, so a press and its release
        // can map to different virtual keys if Num Lock or Shift changed between them.
        const unsigned virtualKey = virtualKeyOf(event.keysym, event.modifiers);
        // Alt, F10 and keys pressed with Alt are the system's (its menu),
        // never the game's.
        if ((event.modifiers & MODIFIER_ALT) || virtualKey == x11::vk::Menu || virtualKey == vk::F10)
            return;
        // Every key that passes the system-key filter reaches the window-message dispatch first,
        // before translation, even if it ends up as KEY_NONE.
        Platform::dispatchWindowMessageEvent(event);
        const int key = translateKey(virtualKey, shifted(event.modifiers));
        // A release dispatches only the key code; characters are sent for presses alone.
        if (event.type == PlatformEvent::KEY_RELEASE) {
            Platform::dispatchKeyEvent(Keyboard::KEY_RELEASE, key);
            return;
        }
        Platform::dispatchKeyEvent(Keyboard::KEY_PRESS, key);
        // The press comes first, then one KEY_CHAR per code point of the typed text. For example,
        // the text "é" gives a single KEY_CHAR of 0xE9.
        for (char32_t character : charactersOf(event, virtualKey))
            Platform::dispatchKeyEvent(Keyboard::KEY_CHAR, (int)character);
        return;
    }
    case PlatformEvent::BUTTON_PRESS:
        switch (event.button) {
        case BUTTON_LEFT:
            // A touch press with index 0 is sent only when dispatchMouseEvent returns false for
            // the left-button press.
            if (!Platform::dispatchMouseEvent(Mouse::MOUSE_PRESS_LEFT_BUTTON, event.x, event.y, 0))
                Platform::dispatchTouchEvent(Touch::TOUCH_PRESS, event.x, event.y, 0, true);
            return;
        case BUTTON_MIDDLE:
            Platform::dispatchMouseEvent(Mouse::MOUSE_PRESS_MIDDLE_BUTTON, event.x, event.y, 0);
            return;
        case BUTTON_RIGHT:
            Platform::dispatchMouseEvent(Mouse::MOUSE_PRESS_RIGHT_BUTTON, event.x, event.y, 0);
            return;
        case BUTTON_WHEEL_UP:
            // Each wheel notch is one event: +1 for button 4 and -1 for button 5.
            Platform::dispatchMouseEvent(Mouse::MOUSE_WHEEL, event.x, event.y, 1);
            return;
        case BUTTON_WHEEL_DOWN:
            Platform::dispatchMouseEvent(Mouse::MOUSE_WHEEL, event.x, event.y, -1);
            return;
        default: return;
        }
    case PlatformEvent::BUTTON_RELEASE:
        switch (event.button) {
        case BUTTON_LEFT:
            if (!Platform::dispatchMouseEvent(Mouse::MOUSE_RELEASE_LEFT_BUTTON, event.x, event.y, 0))
                Platform::dispatchTouchEvent(Touch::TOUCH_RELEASE, event.x, event.y, 0, true);
            return;
        case BUTTON_MIDDLE:
            Platform::dispatchMouseEvent(Mouse::MOUSE_RELEASE_MIDDLE_BUTTON, event.x, event.y, 0);
            return;
        case BUTTON_RIGHT:
            Platform::dispatchMouseEvent(Mouse::MOUSE_RELEASE_RIGHT_BUTTON, event.x, event.y, 0);
            return;
        default: return;  // the wheel's releases carry nothing
        }
    case PlatformEvent::MOTION:
        // A move becomes a touch move only when the mouse move was not taken and the left button
        // was already down, as the modifiers report the state before the event.
        if (!Platform::dispatchMouseEvent(Mouse::MOUSE_MOVE, event.x, event.y, 0) &&
            (event.modifiers & MODIFIER_LEFT_BUTTON))
            Platform::dispatchTouchEvent(Touch::TOUCH_MOVE, event.x, event.y, 0, true);
        return;
    case PlatformEvent::RESIZE:
        Platform::dispatchResizeEvent(event.width, event.height);
        return;
    // Both types are accepted without any dispatch; the loop acts on CLOSE elsewhere.
    case PlatformEvent::CLOSE:
    case PlatformEvent::EXPOSE:
        return;
    }
}

// A motion is dropped only when the very next event is also a motion, so a button or key between
// moves keeps both sides. For example, [M1, M2, press, M3, M4] becomes [M2, press, M4].
void mergeMoves(std::vector<PlatformEvent>& events)
{
    std::vector<PlatformEvent> merged;
    merged.reserve(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].type == PlatformEvent::MOTION && i + 1 < events.size() &&
            events[i + 1].type == PlatformEvent::MOTION)
            continue;
        // Kept events are moved out of the input, whose moved-from elements are then discarded by
        // the swap.
        merged.push_back(std::move(events[i]));
    }
    events.swap(merged);
}

}  // namespace gameplay
