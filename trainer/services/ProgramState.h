// The trainer's program-wide state shared between the main thread and the
// dialog thread (scene list, upgrade notice). The flags are atomic because
// the two threads share them without locks; `selectedScene` is written by
// the dialog thread and read by the main thread only after it has joined
// that thread. The dialog thread never calls the engine: it sets flags here
// that the main thread acts on.
#pragma once

#include <atomic>
#include <string>

// Copy of the program setting "pauseonlastframe": at the natural end of a
// scene the last frame stays on screen, without the end panel, until Space.
extern std::atomic<bool> pauseOnLastFrame;

// When set, the next frame ends the program.
extern std::atomic<bool> quitRequested;

// Copy of the option ShowNotification taken at start-up.
extern std::atomic<bool> showNotification;

// The scene folder chosen in the scene list.
extern std::string selectedScene;

// Set by the dialog thread's windows on real mouse input; the main thread
// shows the cursor again and clears it.
extern std::atomic<bool> cursorWakeRequested;
// Sets `cursorWakeRequested` and wakes the main thread's loop, once until
// the main thread has taken it. Any thread.
void requestCursorWake();
// The last mouse position the windows saw (camera shots included), packed
// x in the high and y in the low 32 bits, so both change together.
extern std::atomic<long long> lastMousePosition;

// While set (the upgrade notice shows), the game ignores key and mouse input.
extern std::atomic<bool> gameInputBlocked;

// Asks the dialog thread's windows to close without a choice (the program is
// ending); they look at it on a toolkit timer.
extern std::atomic<bool> dialogEndRequested;

// A line the scene list shows above its rows (the last chosen scene failed
// to load); set by the main thread before the dialog thread starts.
extern std::string sceneListNotice;

// Records a mouse position seen by a window; true when it differs from the
// last one seen.
bool storeMousePosition(int x, int y);
