// The window-system-free half of the platform layer: the clock, the
// command line, and the dispatchers that give input to the forms and then
// the game.
#include "platform/Platform.h"

#include <strings.h>
#include <time.h>

#include "game/FormRouting.h"
#include "game/Game.h"

namespace gameplay {

namespace {

FormRouting formRouting;

double monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1000000.0;
}

// Milliseconds at which the message loop started; the clock reads from
// the process start until then.
double startTime = monotonicMilliseconds();

Platform::ClockSource clockSource = nullptr;
bool nothingToDraw = false;

int processArgc = 0;
char** processArgv = nullptr;

// glibc passes main's arguments to the initialisers of the program and its
// libraries; that is the vector the C runtime holds, captured without the
// program having to hand it over.
void captureArguments(int argc, char** argv, char**)
{
    processArgc = argc;
    processArgv = argv;
}
__attribute__((section(".init_array"), used)) void (*captureArgumentsEntry)(int, char**, char**) =
    captureArguments;

}  // namespace

void restartPlatformClock()
{
    startTime = monotonicMilliseconds();
}

void FormRouting::install(const FormRouting& routing)
{
    formRouting = routing;
}

const FormRouting& FormRouting::installed()
{
    return formRouting;
}

Platform::Platform(Game* game) : _game(game) {}

double Platform::getAbsoluteTime()
{
    return clockSource ? clockSource() : monotonicMilliseconds() - startTime;
}

void Platform::setClockSource(ClockSource clock)
{
    clockSource = clock;
}

void Platform::setNothingToDraw(bool nothing)
{
    nothingToDraw = nothing;
}

bool Platform::isNothingToDraw()
{
    return nothingToDraw;
}

void Platform::getArguments(int* argc, char*** argv)
{
    if (argc)
        *argc = processArgc;
    if (argv)
        *argv = processArgv;
}

void Platform::dispatchKeyEvent(Keyboard::KeyEvent event, int key)
{
    if (formRouting.routeKeyEvent && formRouting.routeKeyEvent(event, key))
        return;
    if (Game* game = Game::getInstance())
        game->dispatchKeyEvent(event, key);
}

bool Platform::dispatchMouseEvent(Mouse::MouseEvent event, int x, int y, int fourth)
{
    if (formRouting.routeMouseEvent && formRouting.routeMouseEvent(event, x, y, fourth))
        return true;
    Game* game = Game::getInstance();
    return game && game->dispatchMouseEvent(event, x, y, fourth);
}

void Platform::dispatchTouchEvent(Touch::TouchEvent event, int x, int y, unsigned int contactIndex, bool fromMouse)
{
    if (!fromMouse && formRouting.routeTouchEvent && formRouting.routeTouchEvent(event, x, y, contactIndex))
        return;
    if (Game* game = Game::getInstance())
        game->dispatchTouchEvent(event, x, y, contactIndex);
}

void Platform::dispatchResizeEvent(unsigned int width, unsigned int height)
{
    if (Game* game = Game::getInstance())
        game->dispatchResizeEvent(width, height);
    if (formRouting.routeResizeEvent)
        formRouting.routeResizeEvent();
}

void Platform::dispatchWindowMessageEvent(const PlatformEvent& event)
{
    if (Game* game = Game::getInstance())
        game->windowMessageEvent(event);
}

int compareNoCase(const char* s1, const char* s2)
{
    return strcasecmp(s1, s2);
}

}  // namespace gameplay
