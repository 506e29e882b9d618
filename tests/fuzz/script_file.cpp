// Any bytes as a Lua script file, then a callback url as a configuration
// names one ("file#function", a file, or a function name), fired as an
// event. The script is compiled by the loader but never run (a "do return
// end" comes first): a fuzzed program could loop or reach the system. The
// state has no os, io, package or debug library and the url names nothing
// outside the working folder, so a fuzzed name cannot call out either.
#include <string>

#include "FuzzSupport.h"
#include "core/FileSystem.h"
#include "game/GameLink.h"
#include "script/ScriptController.h"
#include "script/ScriptTarget.h"

namespace {

gameplay::ScriptController* controller = nullptr;

class FuzzTarget : public gameplay::ScriptTarget {
public:
    struct Events {
        EventRegistry registry;
        const Event* update = registry.addEvent("update", "f");
        const Event* mouse = registry.addEvent("mouseEvent", "[Mouse::MouseEvent]iii");
        const Event* touch = registry.addEvent("touchEvent", "[Touch::TouchEvent]iiu");
    };
    static Events& events()
    {
        static Events* e = new Events();
        return *e;
    }
    FuzzTarget() { registerEvents(&events().registry); }
    const char* getTypeName() const override { return "FuzzTarget"; }
};

void startScripting()
{
    if (controller)
        return;
    gameplay::FileSystem::setResourcePath("./");
    controller = new gameplay::ScriptController();
    controller->initialize();
    gameplay::GameLink::installControllers(nullptr, [] { return controller; });
    fuzz::writeFile("sandbox.lua", "os, io, package, require, dofile, loadfile, load, debug = nil\n"
                                   "string.rep = nil\n"
                                   "a = { b = { c = function() return true end } }\n"
                                   "function plain(...) return select('#', ...) > 0 end\n");
    gameplay::Script* sandbox = controller->loadScriptObject("sandbox.lua", gameplay::Script::GLOBAL);
    // Kept for the run: the library stays loaded.
    (void)sandbox;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    startScripting();
    const auto parts = fuzz::split(data, size, 2);
    fuzz::writeFile("input.lua", "do return end\n" + std::string(parts[0]));

    std::string url(parts[1]);
    for (char& c : url) {
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    }

    FuzzTarget target;
    target.addScript("input.lua");
    target.addScriptCallback(FuzzTarget::events().update, url.c_str());
    target.addScriptCallback(FuzzTarget::events().mouse, url.c_str());
    target.fireScriptEvent(FuzzTarget::events().update, 16.0);
    target.fireScriptEventBool(FuzzTarget::events().mouse, 1, 2, 3, 4);
    target.fireScriptEvent(FuzzTarget::events().touch, 0, 5, 6, 7u);
    return 0;
}
