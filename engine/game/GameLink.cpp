#include "game/GameLink.h"

namespace gameplay {

namespace {
GameLink::ConfigSource configSource = nullptr;
GameLink::ViewportSource viewportSource = nullptr;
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

}  // namespace gameplay
