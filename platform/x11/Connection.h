// The X connection of the calling thread. Every thread that shows windows
// (the trainer's dialog thread beside its render thread) talks to the server
// through a connection of its own, so no Xlib call ever crosses threads.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// The calling thread's connection, opened on first use with $DISPLAY (see
// openDisplay) and closed when the thread ends (or by closeThreadDisplay).
// Null when no display can be opened; the next call tries again. The first call makes
// Xlib thread-aware and installs an error handler that reports protocol
// errors on stderr instead of ending the process (code that expects an
// error may still install its own for a moment).
Display* threadDisplay();

// Closes the calling thread's connection now. Windows made on it must be
// gone already.
void closeThreadDisplay();

// Runs `release` on this thread just before its connection closes, so that
// objects made on the connection (input methods, contexts) go first.
void atThreadDisplayClose(void (*release)(void* data), void* data);
// Forgets the callbacks registered with `data` (its owner went first).
void cancelThreadDisplayClose(void* data);

// The atom of a name on the given connection, cached per connection.
Atom atom(Display* display, const char* name);

}  // namespace x11
