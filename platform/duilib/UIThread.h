// The per-thread side of the toolkit: the backend, the message queue, the
// windows by id, control timers, and controls waiting for the end of a
// dispatch to be destroyed. Internal to the toolkit.
#pragma once

#include "Backend.h"
#include "UIBase.h"

#include <vector>

namespace DuiLib {

class Control;
class PaintManager;
class WindowImplBase;

namespace detail {

struct QueuedMessage {
    unsigned windowId = 0;
    Message msg;
    uint64_t serial = 0;  // order of posting, for what one pass of the pump takes
};

// The thread's backend, made on first use.
Backend& backend();

unsigned registerWindow(WindowImplBase* window);
void unregisterWindow(unsigned id);
WindowImplBase* windowById(unsigned id);
// The windows of this thread, in creation order.
std::vector<WindowImplBase*> windows();

// Takes the next message, blocking (running timers, paints and the backend)
// until one comes. False when input has ended.
bool getMessage(QueuedMessage& out);
void dispatch(const QueuedMessage& queued);
// True when a pass of processPendingMessages would find work: a message
// queued ahead of any Quit, or a timer due by `dueBy` (the backend's clock).
// Tests pump until it is false, so what handlers post is taken too.
bool workPending(uint64_t dueBy);

void addTimer(PaintManager* manager, Control* control, unsigned id, unsigned periodMs);
bool removeTimer(Control* control, unsigned id);
void removeTimers(Control* control);
bool hasTimer(Control* control, unsigned id);

void deferDelete(Control* control);

}  // namespace detail
}  // namespace DuiLib
