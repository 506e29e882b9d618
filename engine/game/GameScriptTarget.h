// The script side of the game's events: the events a script may handle,
// with the argument signatures the script controller reads, and how the
// configuration attaches scripts to them (one "script" file, or a "scripts"
// namespace naming one function per event). The game's Lua target derives
// from this class; the game installs its factory once the script controller
// is up (unless another is installed). Without a factory no target is made
// and no script events are fired. Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace gameplay {

class Properties;

class GameScriptTarget {
public:
    // In table order.
    enum EventId {
        INITIALIZE,
        FINALIZE,
        UPDATE,
        RENDER,
        RESIZE_EVENT,
        KEY_EVENT,
        TOUCH_EVENT,
        MOUSE_EVENT,
        GESTURE_SWIPE_EVENT,
        GESTURE_PINCH_EVENT,
        GESTURE_TAP_EVENT,
        GESTURE_LONG_TAP_EVENT,
        GESTURE_DRAG_EVENT,
        GESTURE_DROP_EVENT,
        GAMEPAD_EVENT,
        EVENT_COUNT
    };

    struct Event {
        const char* name;
        const char* signature;
    };

    static const Event& getEvent(EventId id);
    static const char* getTypeName() { return "GameScriptTarget"; }

    // What the configuration asks for: a script file (then the callbacks
    // are not read), or the function to call for each named event.
    struct Setup {
        std::string script;
        std::vector<std::pair<EventId, std::string>> callbacks;
        bool isEmpty() const { return script.empty() && callbacks.empty(); }
    };
    // A top-level "script" property wins over a "scripts" namespace
    // (searched by name at any depth); null gives an empty setup.
    static Setup readSetup(Properties* config);

    // Makes the target for a non-empty setup, or null; installed by the
    // scripting controller.
    using Factory = GameScriptTarget* (*)(const Setup& setup);
    static void setFactory(Factory factory);
    static Factory getFactory();
    static GameScriptTarget* create(const Setup& setup);

    virtual ~GameScriptTarget() = default;

    // Calls every callback of the event with the arguments the event's
    // signature describes.
    virtual void fireScriptEvent(EventId event, ...) = 0;
    // The same; true as soon as one callback returns true.
    virtual bool fireScriptEventBool(EventId event, ...) = 0;
};

}  // namespace gameplay
