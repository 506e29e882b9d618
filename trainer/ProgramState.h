// The trainer's program-wide flags that the scene list sets on the dialog
// thread and the main thread reads. They are atomic because the two threads
// share them without locks.
#pragma once

#include <atomic>

// Copy of the program setting "pauseonlastframe": at the natural end of a
// scene the last frame stays on screen, without the end panel, until Space.
extern std::atomic<bool> pauseOnLastFrame;
