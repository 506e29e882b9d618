// The CLIPBOARD selection: we offer our text as UTF-8 while we own it, and
// ask the owner for UTF-8 text otherwise (a bounded wait; large transfers in
// increments are not taken).
#include "X11Backend.h"

#include "UIBase.h"

#include "x11/Connection.h"

#include <X11/Xatom.h>

#include <chrono>
#include <poll.h>

namespace DuiLib {

void X11Backend::setClipboardText(const std::wstring& text)
{
    // The text is stored before anything else, so it is kept even without a display.
    clipboard_ = text;
    if (!display_)
        return;
    XSetSelectionOwner(display_, x11::atom(display_, "CLIPBOARD"), helper_, CurrentTime);
    // Ownership is read back rather than assumed, because the claim can fail when another client
    // has a later timestamp.
    ownsClipboard_ = XGetSelectionOwner(display_, x11::atom(display_, "CLIPBOARD")) == helper_;
    XFlush(display_);
}

std::wstring X11Backend::clipboardText()
{
    // While the helper owns the clipboard, the local copy is returned with no round trip.
    if (!display_ || ownsClipboard_)
        return clipboard_;
    const Atom clipboard = x11::atom(display_, "CLIPBOARD");
    if (XGetSelectionOwner(display_, clipboard) == None)
        return {};
    const Atom property = x11::atom(display_, "DUILIB_CLIPBOARD");
    // Asks the owner to convert the clipboard to UTF8_STRING into DUILIB_CLIPBOARD on the helper
    // window.
    XConvertSelection(display_, clipboard, x11::atom(display_, "UTF8_STRING"), property, helper_, CurrentTime);
    XFlush(display_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    XEvent event;
    for (;;) {
        // Only the helper's SelectionNotify is taken from the queue. Other events stay there for
        // the message loop.
        if (XCheckTypedWindowEvent(display_, helper_, SelectionNotify, &event))
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
        XPending(display_);  // reads what arrived into Xlib's queue
    }
    // A None property means the owner refused the conversion.
    if (event.xselection.property == None)
        return {};
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::wstring text;
    // Reads at most 1<<20 32-bit units and deletes the property. Only 8-bit data becomes text;
    // anything else gives an empty string.
    if (XGetWindowProperty(display_, helper_, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success && data) {
        if (format == 8)
            text = fromUtf8(std::string_view(reinterpret_cast<const char*>(data), count));
        XFree(data);
    }
    return text;
}

// A reply is always sent. Its property stays None to refuse a selection the helper does not own or
// a target it does not offer.
void X11Backend::serveSelection(const XSelectionRequestEvent& request)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    const Atom targets = x11::atom(display_, "TARGETS");
    const Atom utf8 = x11::atom(display_, "UTF8_STRING");
    // A requestor that names no property gets the reply stored under the target atom instead.
    const Atom property = request.property == None ? request.target : request.property;
    if (ownsClipboard_ && request.selection == x11::atom(display_, "CLIPBOARD")) {
        if (request.target == targets) {
            // TARGETS is answered with these four atoms, in 32-bit format.
            const Atom offered[] = {targets, utf8, XA_STRING, x11::atom(display_, "TEXT")};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 4);
            reply.property = property;
        } else if (request.target == utf8 || request.target == XA_STRING ||
                   request.target == x11::atom(display_, "TEXT")) {
            const std::string bytes = toUtf8(clipboard_);
            XChangeProperty(display_, request.requestor, property, request.target == XA_STRING ? XA_STRING : utf8, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
            reply.property = property;
        }
    }
    XSendEvent(display_, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
}

}  // namespace DuiLib
