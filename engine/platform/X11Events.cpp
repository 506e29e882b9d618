/*
 * Opens the X input method and context for the engine window and drains the connection's event
 * queue into PlatformEvent values. Without openX11Input, typed text comes from Latin-1 lookups and
 * Num Lock is never reported; closeX11Input undoes it. readX11Events skips events the input method
 * consumes and events for other windows, except keyboard mapping changes. It reduces key, button,
 * motion, resize, expose and close events to one value each, and updates the window's size, mapped
 * flag and Num Lock mask in place. Helpers turn X state bits into engine modifier flags and key
 * events into UTF-8 text.
 */
#include "platform/X11Events.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

#include "x11/Connection.h"
#include "x11/Hints.h"

namespace gameplay {

namespace {

// Num Lock has no fixed X mask bit, so it is tested against the mask found at open or after a
// mapping change; a zero mask means Num Lock is never reported.
unsigned modifiersOf(const X11Window& window, unsigned state)
{
    unsigned modifiers = 0;
    if (state & ShiftMask)
        modifiers |= MODIFIER_SHIFT;
    if (state & LockMask)
        modifiers |= MODIFIER_CAPS_LOCK;
    if (state & ControlMask)
        modifiers |= MODIFIER_CONTROL;
    if (state & Mod1Mask)
        modifiers |= MODIFIER_ALT;
    if (window.numLockMask && (state & window.numLockMask))
        modifiers |= MODIFIER_NUM_LOCK;
    if (state & Button1Mask)
        modifiers |= MODIFIER_LEFT_BUTTON;
    if (state & Button2Mask)
        modifiers |= MODIFIER_MIDDLE_BUTTON;
    if (state & Button3Mask)
        modifiers |= MODIFIER_RIGHT_BUTTON;
    return modifiers;
}

// Each byte is a Latin-1 code point. Bytes below 0x80 pass through, and the others become two
// UTF-8 bytes: 0xE9 gives 0xC3 (0xC0 | 3) then 0xA9 (0x80 | 0x29).
std::string latin1ToUtf8(const char* bytes, int length)
{
    std::string text;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = (unsigned char)bytes[i];
        if (c < 0x80) {
            text += (char)c;
        } else {
            text += (char)(0xC0 | (c >> 6));
            text += (char)(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// With an input context the method hands back UTF-8 directly. When the text does not fit in 64
// bytes, the first call reports the needed length, and the lookup is repeated into a buffer of
// exactly that size. Only XLookupChars and XLookupBoth carry text, so keysym-only or empty lookups
// give an empty string.
std::string typedText(X11Window& window, XKeyEvent& key)
{
    char buffer[64];
    if (window.inputContext) {
        KeySym symbol = NoSymbol;
        Status status = 0;
        int length = Xutf8LookupString(window.inputContext, &key, buffer, sizeof(buffer), &symbol, &status);
        if (status == XBufferOverflow) {
            std::string text((size_t)length, '\0');
            length = Xutf8LookupString(window.inputContext, &key, text.data(), length, &symbol, &status);
            // A zero or negative length gives empty text.
            text.resize(length > 0 ? (size_t)length : 0);
            return status == XLookupChars || status == XLookupBoth ? text : std::string();
        }
        if (status == XLookupChars || status == XLookupBoth)
            return std::string(buffer, length > 0 ? (size_t)length : 0);
        return std::string();
    }
    // Without an input method the lookup yields Latin-1 bytes, at most 64 of them.
    const int length = XLookupString(&key, buffer, sizeof(buffer), nullptr, nullptr);
    return latin1ToUtf8(buffer, length);
}

// Whether the next queued event is the press that auto-repeat sends right
// after this release.
bool isRepeatRelease(Display* display, const XKeyEvent& release)
{
    // When nothing is queued, even after reading what the connection already holds, the release is
    // a real one.
    if (!XEventsQueued(display, QueuedAfterReading))
        return false;
    XEvent next;
    XPeekEvent(display, &next);
    // An auto-repeat release and its press share keycode and server time. Peeking leaves the press
    // queued, so it is still reported.
    return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
}

}  // namespace

void openX11Input(X11Window& window)
{
    Display* display = window.display;
    Bool supported = False;
    // Asks the server not to send releases between repeated presses; when it refuses,
    // readX11Events drops them by peeking instead.
    XkbSetDetectableAutoRepeat(display, True, &supported);
    window.detectableAutoRepeat = supported;
    // The Num Lock modifier bit varies between keyboard maps, so it is looked up, and looked up
    // again on MappingNotify.
    window.numLockMask = XkbKeysymToModifiers(display, XK_Num_Lock);

    // An empty modifier string selects the input method named by the XMODIFIERS environment
    // variable.
    XSetLocaleModifiers("");
    window.inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
    if (window.inputMethod) {
        // No preedit or status area: the method only hands back finished text.
        window.inputContext = XCreateIC(window.inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                        XNClientWindow, window.window, XNFocusWindow, window.window, nullptr);
        if (window.inputContext) {
            long filterMask = 0;
            // The input method may need events the window does not yet select. They are added to
            // its current mask so XFilterEvent gets to see them.
            XGetICValues(window.inputContext, XNFilterEvents, &filterMask, nullptr);
            XWindowAttributes attributes;
            XGetWindowAttributes(display, window.window, &attributes);
            XSelectInput(display, window.window, attributes.your_event_mask | filterMask);
            XSetICFocus(window.inputContext);
        } else {
            // A method without a context is of no use, and closing it makes typedText use Latin-1
            // lookups.
            XCloseIM(window.inputMethod);
            window.inputMethod = nullptr;
        }
    }
}

// The context is destroyed before the method it belongs to. Nulling both makes a second call do
// nothing.
void closeX11Input(X11Window& window)
{
    if (window.inputContext)
        XDestroyIC(window.inputContext);
    if (window.inputMethod)
        XCloseIM(window.inputMethod);
    window.inputContext = nullptr;
    window.inputMethod = nullptr;
}

void readX11Events(X11Window& window, std::vector<PlatformEvent>& events)
{
    Display* display = window.display;
    // XPending returns zero once the queue is empty, so the loop drains what is there without
    // blocking.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        // Events the input method takes, such as the keys of a composed character, produce nothing
        // here.
        if (XFilterEvent(&event, None))
            continue;
        // MappingNotify carries no window of ours but changes the keyboard map for all of them.
        if (event.xany.window != window.window && event.type != MappingNotify)
            continue;

        PlatformEvent out;
        switch (event.type) {
        case KeyPress:
        case KeyRelease: {
            XKeyEvent& key = event.xkey;
            // Repeat releases are dropped only when the server could not be asked to suppress
            // them.
            if (event.type == KeyRelease && !window.detectableAutoRepeat && isRepeatRelease(display, key))
                continue;
            out.type = event.type == KeyPress ? PlatformEvent::KEY_PRESS : PlatformEvent::KEY_RELEASE;
            out.modifiers = modifiersOf(window, key.state);
            // Group 0, level 0 is the unshifted keysym, so Shift+A still reports the a key; the
            // shifted character is in the text.
            out.keysym = XkbKeycodeToKeysym(display, (KeyCode)key.keycode, 0, 0);
            if (event.type == KeyPress)
                out.text = typedText(window, key);
            break;
        }
        case ButtonPress:
        case ButtonRelease:
            out.type = event.type == ButtonPress ? PlatformEvent::BUTTON_PRESS : PlatformEvent::BUTTON_RELEASE;
            out.modifiers = modifiersOf(window, event.xbutton.state);
            out.x = event.xbutton.x;
            out.y = event.xbutton.y;
            out.button = event.xbutton.button;
            break;
        case MotionNotify:
            out.type = PlatformEvent::MOTION;
            out.modifiers = modifiersOf(window, event.xmotion.state);
            out.x = event.xmotion.x;
            out.y = event.xmotion.y;
            break;
        case ConfigureNotify: {
            const unsigned width = (unsigned)event.xconfigure.width;
            const unsigned height = (unsigned)event.xconfigure.height;
            // ConfigureNotify also comes for moves and restacking; only a change of size becomes a
            // RESIZE.
            if (width == window.width && height == window.height)
                continue;
            window.width = width;
            window.height = height;
            out.type = PlatformEvent::RESIZE;
            out.width = width;
            out.height = height;
            break;
        }
        case Expose:
            // the last of a series stands for all of it
            if (event.xexpose.count != 0)
                continue;
            out.type = PlatformEvent::EXPOSE;
            break;
        // The map state is recorded but not reported.
        case MapNotify:
            window.mapped = true;
            continue;
        case UnmapNotify:
            window.mapped = false;
            continue;
        case ClientMessage:
            // Client messages other than a delete request are ignored.
            if (!x11::isDeleteRequest(display, event))
                continue;
            out.type = PlatformEvent::CLOSE;
            break;
        case MappingNotify:
            // Refreshes Xlib's keycode tables and finds Num Lock again, since its bit may have
            // moved.
            XRefreshKeyboardMapping(&event.xmapping);
            window.numLockMask = XkbKeysymToModifiers(display, XK_Num_Lock);
            continue;
        default:
            continue;
        }
        // Only the cases that break out of the switch produce an event; every `continue` adds
        // nothing.
        events.push_back(std::move(out));
    }
}

}  // namespace gameplay
