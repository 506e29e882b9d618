/*
 * Defines the flag ProgramState.h declares, starting false.
 */
#include "ProgramState.h"

std::atomic<bool> pauseOnLastFrame{false};
