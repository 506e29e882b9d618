// Engine fatal errors as exceptions for the fuzz targets: a fatal error on
// malformed input is the engine's designed answer (the process ends with a
// message), not a crash, so a target catches it and goes on to the next
// input. The engine does not unwind cleanly from one, so what it held at
// that moment leaks: the targets that use this run without leak checks.
#pragma once

#include <stdexcept>

#include "core/Logger.h"

namespace fuzz {

struct EngineFatal : std::runtime_error {
    EngineFatal() : std::runtime_error("engine fatal error") {}
};

[[noreturn]] inline void throwEngineFatal(const char*)
{
    throw EngineFatal();
}

inline void catchEngineFatal()
{
    gameplay::setFatalHook(throwEngineFatal);
}

}  // namespace fuzz
