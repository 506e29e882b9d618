// Where the platform layer hands input to the engine's forms before the
// game sees it, and where the frame updates them. The forms install their
// routing functions when they are built into the engine; until then every
// slot is empty, no event is consumed and the game gets everything.
// Main thread only.
#pragma once

namespace gameplay {

struct FormRouting {
    // Each returns whether a form consumed the event.
    bool (*routeKeyEvent)(int event, int key) = nullptr;
    bool (*routeMouseEvent)(int event, int x, int y, int wheelDelta) = nullptr;
    bool (*routeTouchEvent)(int event, int x, int y, unsigned int contactIndex) = nullptr;
    void (*routeResizeEvent)() = nullptr;
    void (*updateAll)(float elapsedTime) = nullptr;

    // Replaces the installed set (a default-made set uninstalls).
    static void install(const FormRouting& routing);
    static const FormRouting& installed();
};

}  // namespace gameplay
