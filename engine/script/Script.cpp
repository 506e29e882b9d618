/*
 * A script's destructor unloads it only when its controller and that controller's Lua state are
 * still live.
 */
#include "script/Script.h"

#include "script/ScriptController.h"

namespace gameplay {

Script::Script(const char* path, Scope scope)
    : _path(path ? path : ""), _scope(scope), _env(0), _controller(nullptr), _generation(0)
{
}

Script::~Script()
{
    if (ScriptController::isLive(_controller, _generation))
        _controller->unloadScript(this);
}

}  // namespace gameplay
