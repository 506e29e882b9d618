/*
 * Keeps the registered host in one file-scope pointer that the two functions read and write;
 * setting null unregisters.
 */
#include "run/RunHost.h"

namespace {
RunHost* runHost = nullptr;
}

RunHost* getRunHost() { return runHost; }
void setRunHost(RunHost* host) { runHost = host; }
