// Engine fatal errors as exceptions for the fuzz targets: a fatal error on
// malformed input is the engine's designed answer (the process ends with a
// message), not a crash, so a target catches it and goes on to the next
// input. The loaders hold what they make until it is whole, so unwinding
// from one gives it all back: these targets are checked for leaks like the
// others, and a leak on such an input is a fault to mend.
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
