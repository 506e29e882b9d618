// The one place where X events become toolkit messages. Controls and windows
// see only Message values, the same ones the headless backend posts.
#include "X11Backend.h"

#include "x11/Connection.h"
#include "x11/Hints.h"
#include "x11/Keys.h"

#include <X11/keysym.h>

#include <cstdlib>

namespace DuiLib {
namespace {

// Only Shift, Control and Mod1 carry over, Mod1 taken as Alt; every other state bit, Caps Lock
// included, is dropped.
unsigned modifiersOf(unsigned state)
{
    unsigned m = 0;
    if (state & ShiftMask)
        m |= ModShift;
    if (state & ControlMask)
        m |= ModControl;
    if (state & Mod1Mask)
        m |= ModAlt;
    return m;
}

// The character of a key symbol: Latin-1 key symbols are their own code
// points and Unicode key symbols carry theirs.
std::wstring characterOf(KeySym symbol)
{
    // The Latin-1 range, e.g. symbol 0x41 gives L"A"; symbols below 0x20 give nothing here.
    if (symbol >= 0x20 && symbol <= 0xFF)
        return std::wstring(1, static_cast<wchar_t>(symbol));
    // A Unicode key symbol is 0x01000000 plus its code point, e.g. 0x010020AC gives U+20AC.
    if (symbol >= 0x01000100 && symbol <= 0x0110FFFF)
        return std::wstring(1, static_cast<wchar_t>(symbol - 0x01000000));
    // Function keys, arrows, modifiers and other named keys give no character.
    return {};
}

// Characters of a key press without an input method; the control keys give
// what Windows gives.
std::wstring charactersOf(XKeyEvent& event)
{
    char buffer[32];
    KeySym symbol = 0;
    // XLookupString fills `buffer` with the key's bytes and `symbol` with its key symbol; `n`
    // counts the bytes.
    const int n = XLookupString(&event, buffer, sizeof buffer, &symbol, nullptr);
    std::wstring text = characterOf(symbol);
    // A key whose symbol lies outside both ranges, such as BackSpace, still gives its single
    // control byte (below 0x20, or DEL 0x7F) as a character.
    if (text.empty() && n == 1 && (static_cast<unsigned char>(buffer[0]) < 0x20 || buffer[0] == 0x7F))
        text.assign(1, static_cast<wchar_t>(static_cast<unsigned char>(buffer[0])));
    return text;
}

}  // namespace

// Clipboard events come first, then the event's toolkit window is looked up; most cases fill `msg`
// and break to the one postMessage at the end, while the cases that return post nothing or post
// for themselves.
void X11Backend::translate(XEvent& event)
{
    // The input method may take key events to compose characters.
    if (XFilterEvent(&event, None))
        return;
    // Selection events are handled before the window lookup, since they name the clipboard helper
    // window.
    if (event.type == SelectionRequest) {
        serveSelection(event.xselectionrequest);
        return;
    }
    if (event.type == SelectionClear) {
        // Another client took the selection; only a clear for the helper window counts.
        if (event.xselectionclear.window == helper_)
            ownsClipboard_ = false;
        return;
    }
    // Events for windows not in windows_ are dropped.
    auto found = windows_.find(event.xany.window);
    if (found == windows_.end())
        return;
    X11Window* window = found->second;
    const unsigned id = window->id();
    Message msg;
    switch (event.type) {
    case Expose: {
        const XExposeEvent& e = event.xexpose;
        // X gives origin and extent; the window takes left, top, right, bottom, e.g. x=10, width=5
        // gives right 15.
        window->exposed({e.x, e.y, e.x + e.width, e.y + e.height});
        return;
    }
    case MapNotify:
        // Expose and MapNotify are handled by the window and post no message.
        window->mapped();
        return;
    case ConfigureNotify:
        // The window takes the new geometry before any handler sees the Size message.
        window->configured(event.xconfigure);
        msg.type = MessageType::Size;
        msg.size = {event.xconfigure.width, event.xconfigure.height};
        break;
    case ClientMessage:
        // Only the window manager's delete request becomes Close; every other client message is
        // dropped.
        if (!x11::isDeleteRequest(display_, event))
            return;
        msg.type = MessageType::Close;
        msg.code = 0;
        break;
    case FocusIn:
        // The input context's focus follows the window's, so composition goes to the focused
        // window.
        if (window->inputContext())
            XSetICFocus(window->inputContext());
        msg.type = MessageType::SetFocus;
        break;
    case FocusOut:
        if (window->inputContext())
            XUnsetICFocus(window->inputContext());
        msg.type = MessageType::KillFocus;
        break;
    case MotionNotify:
        msg.type = MessageType::MouseMove;
        msg.pt = {event.xmotion.x, event.xmotion.y};
        msg.modifiers = modifiersOf(event.xmotion.state);
        break;
    case LeaveNotify:
        // Crossings caused by grabs and ungrabs post no MouseLeave.
        if (event.xcrossing.mode != NotifyNormal)
            return;
        msg.type = MessageType::MouseLeave;
        msg.pt = {event.xcrossing.x, event.xcrossing.y};
        break;
    case ButtonPress:
    case ButtonRelease: {
        const XButtonEvent& b = event.xbutton;
        msg.pt = {b.x, b.y};
        msg.modifiers = modifiersOf(b.state);
        const bool press = event.type == ButtonPress;
        switch (b.button) {
        // Button1 is the left button and Button3 the right; Button2 falls to default and is
        // dropped.
        case Button1:
            msg.type = press ? MessageType::LeftButtonDown : MessageType::LeftButtonUp;
            if (press) {
                // A second press soon after, near the first, is a double click.
                const bool twice = b.window == lastClickWindow_ && b.time - lastClickTime_ < 400 &&
                                   std::abs(b.x - lastClickPos_.x) < 4 && std::abs(b.y - lastClickPos_.y) < 4;
                if (twice)
                    msg.type = MessageType::LeftButtonDoubleClick;
                // Clearing the time after a double click makes a third quick press start a new
                // pair instead of another double click.
                lastClickTime_ = twice ? 0 : b.time;
                lastClickPos_ = msg.pt;
                lastClickWindow_ = b.window;
            }
            break;
        case Button3:
            msg.type = press ? MessageType::RightButtonDown : MessageType::RightButtonUp;
            break;
        case Button4:
        case Button5:
            // Each wheel notch comes as a press and a release; only the press posts, +1 for
            // Button4 and -1 for Button5.
            if (!press)
                return;
            msg.type = MessageType::MouseWheel;
            msg.wheel = b.button == Button4 ? 1 : -1;
            break;
        default:
            return;
        }
        break;
    }
    case KeyPress:
    case KeyRelease: {
        XKeyEvent& k = event.xkey;
        msg.type = event.type == KeyPress ? MessageType::KeyDown : MessageType::KeyUp;
        // A key with no virtual key (0) posts no KeyDown or KeyUp, yet its characters are still
        // posted below.
        msg.key = x11::virtualKey(k);
        msg.modifiers = modifiersOf(k.state);
        // KeyDown is posted before its Char messages, the order Windows gives.
        if (msg.key)
            postMessage(id, msg);
        // Releases give no characters.
        if (event.type == KeyRelease)
            return;
        std::wstring text;
        if (XIC ic = window->inputContext()) {
            char buffer[64];
            KeySym symbol = 0;
            Status status = 0;
            // On XBufferOverflow or XLookupNone, `text` stays empty and no Char is posted.
            const int n = Xutf8LookupString(ic, &k, buffer, sizeof buffer - 1, &symbol, &status);
            if (status == XLookupChars || status == XLookupBoth)
                text = fromUtf8(std::string_view(buffer, static_cast<size_t>(n)));
            else if (status == XLookupKeySym)
                text = characterOf(symbol);  // a locale the method cannot encode
        } else {
            // Without an input context only Latin-1, Unicode key symbols and control bytes give
            // characters.
            text = charactersOf(k);
        }
        // One Char per wchar_t, each with the key's modifiers.
        for (wchar_t c : text) {
            Message ch;
            ch.type = MessageType::Char;
            ch.character = c;
            ch.modifiers = msg.modifiers;
            postMessage(id, ch);
        }
        return;
    }
    default:
        return;
    }
    // Reached only by the cases that break out of the switch.
    postMessage(id, msg);
}

}  // namespace DuiLib
