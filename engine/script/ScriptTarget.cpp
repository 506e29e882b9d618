/*
 * Links Lua functions to a target's engine events and calls them when an event fires. Each target
 * class registers its static event registries. addScript loads a protected script and binds it to
 * every registered event whose name the script defines as a function. addScriptCallback adds
 * "file#function" entries or global function names. Every script loaded either way is held in
 * _scripts, and the destructor releases it. Firing an event runs the event's callbacks in the
 * order they were added, through the controller from GameLink, and reads the same variable
 * argument list for each callback.
 */
#include "script/ScriptTarget.h"

#include "core/Base.h"
#include "core/FileSystem.h"
#include "game/GameLink.h"
#include "script/Script.h"
#include "script/ScriptController.h"

namespace gameplay {

// The registry owns its events, so they live as long as the registry does.
ScriptTarget::EventRegistry::~EventRegistry()
{
    for (Event* event : _events)
        delete event;
}

ScriptTarget::Event* ScriptTarget::EventRegistry::addEvent(const char* name, const char* args)
{
    _events.push_back(new Event(name, args));
    return _events.back();
}

ScriptTarget::ScriptTarget() : _callbacks(nullptr) {}

// Each script in _scripts carries the one reference that loadScriptObject gave this target.
ScriptTarget::~ScriptTarget()
{
    delete _callbacks;
    _callbacks = nullptr;
    for (Script* script : _scripts)
        script->release();
}

void ScriptTarget::registerEvents(EventRegistry* registry)
{
    // The order of registries decides the order in which addScript binds a script's functions to
    // events.
    _registries.push_back(registry);
}

Script* ScriptTarget::addScript(const char* path)
{
    ScriptController* controller = GameLink::getScriptController();
    // Without a controller nothing is loaded, and the caller gets null as for a failed load.
    if (!controller)
        return nullptr;
    Script* script = controller->loadScriptObject(path, Script::PROTECTED);
    if (!script)
        return nullptr;
    _scripts.push_back(script);

    // A function is bound only if it exists when the script is attached; a function the script
    // defines later is not bound.
    for (EventRegistry* registry : _registries) {
        for (const Event* event : registry->getEvents()) {
            if (controller->functionExists(event->getName().c_str(), script)) {
                if (!_callbacks)
                    _callbacks = new std::map<const Event*, std::vector<Callback>>();
                (*_callbacks)[event].push_back(Callback{script, event->getName()});
            }
        }
    }

    if (controller->functionExists("attached", script)) {
        // For a target whose getTypeName gives "Node", the format is "<Node>". dynamic_cast<void*>
        // passes the address of the most derived object, which is the address the "<Type>" format
        // hands to Lua.
        const std::string format = std::string("<") + getTypeName() + ">";
        controller->executeFunction(script, "attached", format.c_str(), dynamic_cast<void*>(this));
    }
    return script;
}

void ScriptTarget::addScriptCallback(const Event* event, const char* url)
{
    if (!event || !url)
        return;
    const std::string text = url;
    std::string file;
    std::string function;
    // The last '#' splits the text. For "a.lua#onHit", with "a.lua" present, this gives file
    // "a.lua" and function "onHit". For "x#y", when no file "x" exists, the whole text "x#y"
    // becomes the function name.
    const size_t hash = text.rfind('#');
    if (hash != std::string::npos && FileSystem::fileExists(text.substr(0, hash).c_str())) {
        file = text.substr(0, hash);
        function = text.substr(hash + 1);
    } else if (hash == std::string::npos && FileSystem::fileExists(text.c_str())) {
        file = text;
    } else {
        function = text;
    }
    // This covers a bare file name and a text ending in '#': the file's name becomes a global
    // function name and the script stays null.
    if (function.empty()) {
        function = file;
        file.clear();
    }

    Script* script = nullptr;
    if (!file.empty()) {
        for (Script* listed : _scripts) {
            // A global script already held by this target is reused, so the same file is not
            // loaded twice for it.
            if (file == listed->getPath() && listed->getScope() == Script::GLOBAL) {
                script = listed;
                break;
            }
        }
        if (!script) {
            ScriptController* controller = GameLink::getScriptController();
            script = controller ? controller->loadScriptObject(file.c_str(), Script::GLOBAL) : nullptr;
            if (!script) {
                ENGINE_WARN("Failed to load script '%s' for script target while registering for function: %s",
                            file.c_str(), url);
                return;
            }
            // The new reference is kept so that the destructor releases it.
            _scripts.push_back(script);
        }
    }
    if (!_callbacks)
        _callbacks = new std::map<const Event*, std::vector<Callback>>();
    (*_callbacks)[event].push_back(Callback{script, function});
}

bool ScriptTarget::hasScriptListener(const Event* event) const
{
    if (!_callbacks)
        return false;
    auto found = _callbacks->find(event);
    // An event whose callback list is empty counts as having no listener.
    return found != _callbacks->end() && !found->second.empty();
}

void ScriptTarget::fireScriptEvent(const Event* event, ...)
{
    va_list list;
    va_start(list, event);
    fireScriptEventList(event, &list);
    va_end(list);
}

bool ScriptTarget::fireScriptEventBool(const Event* event, ...)
{
    va_list list;
    va_start(list, event);
    const bool result = fireScriptEventBoolList(event, &list);
    va_end(list);
    return result;
}

void ScriptTarget::fireScriptEventList(const Event* event, va_list* list)
{
    if (!hasScriptListener(event))
        return;
    ScriptController* controller = GameLink::getScriptController();
    if (!controller)
        return;
    // A copy: a callback may add callbacks to this event while it runs.
    const std::vector<Callback> callbacks = (*_callbacks)[event];
    for (const Callback& callback : callbacks) {
        // Each callback reads the arguments from the start.
        va_list copy;
        va_copy(copy, *list);
        controller->executeFunctionList(callback.script, callback.function.c_str(), event->getArgs().c_str(),
                                        &copy);
        va_end(copy);
    }
}

bool ScriptTarget::fireScriptEventBoolList(const Event* event, va_list* list)
{
    if (!hasScriptListener(event))
        return false;
    ScriptController* controller = GameLink::getScriptController();
    if (!controller)
        return false;
    const std::vector<Callback> callbacks = (*_callbacks)[event];
    for (const Callback& callback : callbacks) {
        va_list copy;
        va_copy(copy, *list);
        const bool consumed = controller->executeFunctionBoolList(callback.script, callback.function.c_str(),
                                                                  event->getArgs().c_str(), &copy);
        va_end(copy);
        // Callbacks after the first one that returns true are not called.
        if (consumed)
            return true;
    }
    return false;
}

}  // namespace gameplay
