// What the graphics classes read from the running game: its configuration
// (the "graphics" namespace carries the shader defines) and its viewport
// (sprite projections). The game object installs both sources when it
// starts; until then there is no configuration and the viewport is empty,
// which is also how effects and sprite batches are tested without a game.
// Main thread only.
#pragma once

#include "math/Rectangle.h"

namespace gameplay {

class Properties;

class GameLink {
public:
    using ConfigSource = Properties* (*)();
    using ViewportSource = Rectangle (*)();

    // Either may be null (no configuration, empty viewport).
    static void install(ConfigSource config, ViewportSource viewport);

    static Properties* getConfig();
    static Rectangle getViewport();

    GameLink() = delete;
};

}  // namespace gameplay
