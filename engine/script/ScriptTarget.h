// The base of every engine object that raises script events. Each target
// class keeps one static registry of its events (name and argument format,
// see ScriptController.h) and registers it from its constructor; a script
// attached to a target is bound to every registered event whose name it
// defines as a function, and further callbacks are added per event as
// "file#function" or a global function name. Main thread only.
#pragma once

#include <cstdarg>
#include <map>
#include <string>
#include <vector>

namespace gameplay {

class Script;

class ScriptTarget {
public:
    class Event {
    public:
        const std::string& getName() const { return _name; }
        const std::string& getArgs() const { return _args; }

    private:
        friend class ScriptTarget;
        Event(const char* name, const char* args) : _name(name ? name : ""), _args(args ? args : "") {}
        std::string _name;
        std::string _args;
    };

    // A class's events, built once and kept for the program's life.
    class EventRegistry {
    public:
        EventRegistry() = default;
        ~EventRegistry();
        // Owned by the registry.
        Event* addEvent(const char* name, const char* args = nullptr);
        const std::vector<Event*>& getEvents() const { return _events; }

    private:
        EventRegistry(const EventRegistry&) = delete;
        EventRegistry& operator=(const EventRegistry&) = delete;
        std::vector<Event*> _events;
    };

    struct Callback {
        Script* script;  // null for a global function
        std::string function;
    };

    // The class's name as scripts see it ("Node", "AnimationClip").
    virtual const char* getTypeName() const = 0;

    // Releases the target's scripts.
    virtual ~ScriptTarget();

    // Loads the file as a protected script of this target and binds its
    // functions to the target's events; calls its "attached" function with
    // the target. Null when it cannot be loaded.
    Script* addScript(const char* path);

    // "file#function" (a function of a global script), a script file (its
    // name is then taken as a global function name) or a global function
    // name.
    void addScriptCallback(const Event* event, const char* url);

    bool hasScriptListener(const Event* event) const;
    const std::vector<Script*>& getScripts() const { return _scripts; }

    // Calls every callback of the event in order with the arguments its
    // format describes.
    void fireScriptEvent(const Event* event, ...);
    // Stops at, and answers true for, the first callback returning true.
    bool fireScriptEventBool(const Event* event, ...);
    // The same with an already started argument list (left unfinished).
    void fireScriptEventList(const Event* event, va_list* list);
    bool fireScriptEventBoolList(const Event* event, va_list* list);

protected:
    ScriptTarget();
    ScriptTarget(const ScriptTarget&) = delete;
    ScriptTarget& operator=(const ScriptTarget&) = delete;

    // Appends the class's static registry (each target class calls it from
    // its constructor).
    void registerEvents(EventRegistry* registry);

private:
    std::vector<EventRegistry*> _registries;
    std::vector<Script*> _scripts;
    std::map<const Event*, std::vector<Callback>>* _callbacks;
};

}  // namespace gameplay
