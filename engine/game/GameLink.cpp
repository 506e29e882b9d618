/*
 * Holds the function pointers the game installs and answers each query through them, falling back
 * to null, an empty rectangle or time 0 while a source is unset. Each install call only overwrites
 * its pointers, so a later install replaces an earlier one, and passing null restores the
 * fallback.
 */
#include "game/GameLink.h"

namespace gameplay {

namespace {
GameLink::ConfigSource configSource = nullptr;
GameLink::ViewportSource viewportSource = nullptr;
GameLink::ClockSource clockSource = nullptr;
GameLink::AnimationControllerSource animationSource = nullptr;
GameLink::ScriptControllerSource scriptSource = nullptr;
GameLink::AudioListenerLookup listenerLookup = nullptr;
GameLink::AudioListenerFollow listenerFollow = nullptr;
}  // namespace

void GameLink::install(ConfigSource config, ViewportSource viewport)
{
    configSource = config;
    viewportSource = viewport;
}

Properties* GameLink::getConfig()
{
    return configSource ? configSource() : nullptr;
}

Rectangle GameLink::getViewport()
{
    return viewportSource ? viewportSource() : Rectangle();
}

void GameLink::installClock(ClockSource clock)
{
    clockSource = clock;
}

void GameLink::installControllers(AnimationControllerSource animation, ScriptControllerSource script)
{
    animationSource = animation;
    scriptSource = script;
}

double GameLink::getGameTime()
{
    return clockSource ? clockSource() : 0.0;
}

AnimationController* GameLink::getAnimationController()
{
    return animationSource ? animationSource() : nullptr;
}

ScriptController* GameLink::getScriptController()
{
    return scriptSource ? scriptSource() : nullptr;
}

void GameLink::installAudioListener(AudioListenerLookup lookup, AudioListenerFollow follow)
{
    listenerLookup = lookup;
    listenerFollow = follow;
}

bool GameLink::getAudioListenerCamera(Camera** followed)
{
    *followed = nullptr;
    // The out-parameter is cleared first, so the caller sees null when no lookup is installed or
    // the lookup answers false.
    return listenerLookup && listenerLookup(followed);
}

void GameLink::setAudioListenerCamera(Camera* camera)
{
    Camera* followed = nullptr;
    // Follow is called only after the lookup confirms that a listener exists; the camera read into
    // followed here is discarded.
    if (listenerFollow && getAudioListenerCamera(&followed))
        listenerFollow(camera);
}

}  // namespace gameplay
