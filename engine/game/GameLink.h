// What the other concerns read from the running game: its configuration
// (the "graphics" namespace carries the shader defines), its viewport
// (sprite projections), its game time and its animation and script
// controllers. The game object installs the sources when it is constructed;
// until then there is no configuration, the viewport is empty, the time is
// 0 and there are no controllers, which is also how effects, sprite batches,
// animations and scripts are tested without a game (a test installs its
// own). Main thread only.
#pragma once

#include "math/Rectangle.h"

namespace gameplay {

class AnimationController;
class Camera;
class Properties;
class ScriptController;

class GameLink {
public:
    using ConfigSource = Properties* (*)();
    using ViewportSource = Rectangle (*)();

    // Either may be null (no configuration, empty viewport).
    static void install(ConfigSource config, ViewportSource viewport);

    static Properties* getConfig();
    static Rectangle getViewport();

    using ClockSource = double (*)();
    using AnimationControllerSource = AnimationController* (*)();
    using ScriptControllerSource = ScriptController* (*)();

    // Any may be null (time 0, no controller).
    static void installClock(ClockSource clock);
    static void installControllers(AnimationControllerSource animation, ScriptControllerSource script);

    // Milliseconds of game time.
    static double getGameTime();
    // Null while the game has none (before start-up, after shutdown).
    static AnimationController* getAnimationController();
    static ScriptController* getScriptController();

    // The game's audio listener as a scene hands it between cameras. The
    // lookup answers false while no listener exists, and never makes one;
    // otherwise it gives the camera the listener follows (or null). Follow
    // binds the listener to a camera (null unbinds). The audio side
    // installs both; until then no listener exists.
    using AudioListenerLookup = bool (*)(Camera** followed);
    using AudioListenerFollow = void (*)(Camera* camera);
    static void installAudioListener(AudioListenerLookup lookup, AudioListenerFollow follow);
    static bool getAudioListenerCamera(Camera** followed);
    // Nothing while no listener exists.
    static void setAudioListenerCamera(Camera* camera);

    GameLink() = delete;
};

}  // namespace gameplay
