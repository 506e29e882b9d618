// The game's script target over Lua: the game's event table as a script
// target registry, with the configured script attached (its functions bound
// to the events they name) or the configured "file#function" callbacks.
// The game installs its factory once its script controller is initialized.
#pragma once

#include "game/GameScriptTarget.h"
#include "script/ScriptTarget.h"

namespace gameplay {

class ScriptedGameTarget : public GameScriptTarget, public ScriptTarget {
public:
    // The factory for GameScriptTarget::setFactory.
    static GameScriptTarget* create(const Setup& setup);

    const char* getTypeName() const override { return GameScriptTarget::getTypeName(); }
    static const ScriptTarget::Event* getScriptEvent(EventId id);

    void fireScriptEvent(EventId event, ...) override;
    bool fireScriptEventBool(EventId event, ...) override;

private:
    ScriptedGameTarget();
};

}  // namespace gameplay
