/*
 * Runs the thread's message pump: a thread-local state holds the backend, a queue of posted
 * messages stamped with serials, the windows by id, control timers and controls whose deletion
 * waits. Messages go in through postMessage and enqueue. getMessage takes them out, and when the
 * queue is empty it fires due timers, paints the windows and then blocks in the backend until the
 * nearest timer is due. dispatch hands each message to its window by id. DispatchScope counts how
 * deeply dispatches are nested, so that deferDelete can hold controls until the outermost dispatch
 * ends. The backend is made on first use, so selectBackend counts only before that.
 */
#include "UIThread.h"

#include "UIControl.h"
#include "UIManager.h"
#include "UIRender.h"
#include "WindowImplBase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

namespace DuiLib {
namespace {

// due is the backend clock value at which the timer next fires; addTimer sets it to now plus the
// period.
struct TimerEntry {
    PaintManager* manager;
    Control* control;
    unsigned id;
    unsigned period;
    uint64_t due;
};

// nextId starts at 1, so window id 0 never names a window; Quit is posted to 0 and dispatch would
// find no window for it. depth is the number of nested DispatchScope objects.
struct ThreadState {
    std::unique_ptr<Backend> backend;
    bool headlessChosen = false;
    bool chosen = false;
    std::deque<detail::QueuedMessage> queue;
    std::map<unsigned, WindowImplBase*> windows;
    std::vector<TimerEntry> timers;
    std::vector<Control*> pendingDelete;
    int depth = 0;
    unsigned nextId = 1;
    uint64_t nextSerial = 1;
};

thread_local ThreadState state;

void enqueue(unsigned windowId, const Message& msg)
{
    state.queue.push_back({windowId, msg, state.nextSerial++});
}

// A timer whose manager has no window still moves its due time forward but posts nothing.
void fireTimers()
{
    if (state.timers.empty() || !state.backend)
        return;
    const uint64_t now = state.backend->now();
    for (TimerEntry& t : state.timers) {
        if (t.due > now)
            continue;
        // Missed periods are skipped: one message per firing.
        while (t.due <= now)
            t.due += std::max(1u, t.period);
        Message msg;
        msg.type = MessageType::Timer;
        msg.timerId = t.id;
        msg.timerControl = t.control;
        if (WindowImplBase* window = t.manager->window())
            enqueue(window->windowId(), msg);
    }
}

// Gives the backend's wait timeout: -1 when there are no timers, 0 when one is already due,
// otherwise the time to the nearest due time, capped at 1000000.
int nextTimeout()
{
    if (state.timers.empty())
        return -1;
    const uint64_t now = detail::backend().now();
    uint64_t next = UINT64_MAX;
    for (const TimerEntry& t : state.timers)
        next = std::min(next, t.due);
    return next <= now ? 0 : static_cast<int>(std::min<uint64_t>(next - now, 1000000));
}

void paintWindows()
{
    // The ids are copied first because painting can create or destroy windows and so change the
    // map. Each id is looked up again, which skips windows that have gone.
    std::vector<unsigned> ids;
    for (auto& [id, window] : state.windows)
        ids.push_back(id);
    for (unsigned id : ids)
        if (WindowImplBase* window = detail::windowById(id))
            window->paintNow();
}

}  // namespace

bool selectBackend(BackendKind kind)
{
    // Fails once backend() has made the backend; the choice then stays as it is.
    if (state.backend)
        return false;
    state.chosen = true;
    state.headlessChosen = kind == BackendKind::Headless;
    return true;
}

void postMessage(unsigned windowId, const Message& msg)
{
    enqueue(windowId, msg);
}

void postQuitMessage(int code)
{
    Message msg;
    msg.type = MessageType::Quit;
    msg.code = code;
    enqueue(0, msg);
}

// Returns the code of the first Quit it takes, or -1 when getMessage reports that input has ended.
int messageLoop()
{
    detail::QueuedMessage queued;
    while (detail::getMessage(queued)) {
        if (queued.msg.type == MessageType::Quit)
            return queued.msg.code;
        detail::dispatch(queued);
    }
    return -1;
}

void processPendingMessages()
{
    // One pass over what is pending now: what handlers post and timers that
    // fall due meanwhile wait for the next pass, so a paint slower than a
    // repaint timer cannot keep the pass going.
    detail::backend().poll();
    fireTimers();
    // Messages posted after this point have a serial of at least end, so they wait for the next
    // pass.
    const uint64_t end = state.nextSerial;
    // A modal loop inside a handler may take queued messages itself, so
    // the pass goes by serial, not by count.
    while (!state.queue.empty() && state.queue.front().serial < end) {
        // The Quit is left at the front of the queue, so a later getMessage still takes it.
        if (state.queue.front().msg.type == MessageType::Quit)
            return;
        // The message is copied before the pop because dispatch may push to or pop from the queue.
        const detail::QueuedMessage queued = state.queue.front();
        state.queue.pop_front();
        detail::dispatch(queued);
    }
    paintWindows();
}

Size screenSize()
{
    return detail::backend().screenSize();
}

void shutdownToolkit()
{
    releaseImageCache();
}

int dispatchDepth()
{
    return state.depth;
}

DispatchScope::DispatchScope()
{
    ++state.depth;
}

DispatchScope::~DispatchScope()
{
    // Only the outermost scope deletes; inner scopes leave pending controls alone, because outer
    // handlers may still be using them.
    if (--state.depth > 0)
        return;
    // Destroying a control may release more (its children are already
    // detached with it), so take the list whole each round.
    while (!state.pendingDelete.empty()) {
        std::vector<Control*> pending;
        pending.swap(state.pendingDelete);
        for (Control* c : pending)
            delete c;
    }
}

namespace detail {

Backend& backend()
{
    // An explicit selectBackend choice wins. Otherwise the environment variable picks headless
    // only when its value is exactly "headless". If the X11 backend cannot be made, the headless
    // backend is used instead; the warning is printed only when headless was not asked for.
    if (!state.backend) {
        bool headless = state.headlessChosen;
        if (!state.chosen) {
            const char* choice = std::getenv("TREMAVEN_TOOLKIT");
            headless = choice && std::strcmp(choice, "headless") == 0;
        }
        if (!headless)
            state.backend = createX11Backend();
        if (!state.backend) {
            if (!headless)
                std::fprintf(stderr, "DuiLib: no X display; windows are drawn off screen\n");
            state.backend = createHeadlessBackend();
        }
    }
    return *state.backend;
}

unsigned registerWindow(WindowImplBase* window)
{
    // Ids only increase, so a window that is gone is never mistaken for a newer one.
    const unsigned id = state.nextId++;
    state.windows[id] = window;
    return id;
}

void unregisterWindow(unsigned id)
{
    state.windows.erase(id);
}

WindowImplBase* windowById(unsigned id)
{
    auto found = state.windows.find(id);
    return found == state.windows.end() ? nullptr : found->second;
}

std::vector<WindowImplBase*> windows()
{
    std::vector<WindowImplBase*> out;
    for (auto& [id, window] : state.windows)
        out.push_back(window);
    return out;
}

bool getMessage(QueuedMessage& out)
{
    // The order is: queued messages first, then due timers, then paints, and only then a blocking
    // wait. It returns false only when the backend's wait fails and nothing arrived meanwhile.
    for (;;) {
        if (!state.queue.empty()) {
            out = state.queue.front();
            state.queue.pop_front();
            return true;
        }
        fireTimers();
        if (!state.queue.empty())
            continue;
        paintWindows();
        if (!state.queue.empty())
            continue;
        if (!backend().wait(nextTimeout()) && state.queue.empty())
            return false;
    }
}

bool workPending(uint64_t dueBy)
{
    // A Quit at the front counts as no work, so a pump that stops when this is false never takes
    // the Quit.
    if (!state.queue.empty() && state.queue.front().msg.type != MessageType::Quit)
        return true;
    return std::any_of(state.timers.begin(), state.timers.end(), [&](const TimerEntry& t) { return t.due <= dueBy; });
}

void dispatch(const QueuedMessage& queued)
{
    // Messages for id 0 or for a window already unregistered are dropped.
    WindowImplBase* window = windowById(queued.windowId);
    if (!window)
        return;
    // A disabled window (the owner of a modal one) takes no input.
    if (isInputMessage(queued.msg.type) && !window->isEnabled())
        return;
    window->dispatchMessage(queued.msg);
}

void addTimer(PaintManager* manager, Control* control, unsigned id, unsigned periodMs)
{
    // Adding a timer that already exists for the same control and id replaces it and restarts it
    // from now.
    removeTimer(control, id);
    const uint64_t now = backend().now();
    state.timers.push_back({manager, control, id, periodMs, now + std::max(1u, periodMs)});
}

bool removeTimer(Control* control, unsigned id)
{
    const auto before = state.timers.size();
    std::erase_if(state.timers, [&](const TimerEntry& t) { return t.control == control && t.id == id; });
    return state.timers.size() != before;
}

void removeTimers(Control* control)
{
    std::erase_if(state.timers, [&](const TimerEntry& t) { return t.control == control; });
}

bool hasTimer(Control* control, unsigned id)
{
    return std::any_of(state.timers.begin(), state.timers.end(),
                       [&](const TimerEntry& t) { return t.control == control && t.id == id; });
}

void deferDelete(Control* control)
{
    // Inside a dispatch, a handler may delete its own sender. Deletion then waits for the
    // outermost DispatchScope to end, so code further up the stack does not touch a freed control.
    if (state.depth > 0)
        state.pendingDelete.push_back(control);
    else
        delete control;
}

}  // namespace detail
}  // namespace DuiLib
