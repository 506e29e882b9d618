// What every engine source includes: the standard headers the engine leans
// on and the engine's reporting convention.
//
// Every engine message is three log calls at one level: "<qualified
// function> -- ", the message, "\n". ENGINE_WARN reports and lets the caller
// go on (it then returns null or false as a rule); ENGINE_FATAL reports and
// ends the process with exit code -1, so no engine error path returns to its
// caller.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Logger.h"

#define ENGINE_CURRENT_FUNCTION (::gameplay::qualifiedFunctionName(__PRETTY_FUNCTION__).c_str())

#define ENGINE_WARN(...)                                                                    \
    do {                                                                                \
        ::gameplay::Logger::log(::gameplay::Logger::LEVEL_WARN, "%s -- ", ENGINE_CURRENT_FUNCTION); \
        ::gameplay::Logger::log(::gameplay::Logger::LEVEL_WARN, __VA_ARGS__);           \
        ::gameplay::Logger::log(::gameplay::Logger::LEVEL_WARN, "\n");                  \
    } while (0)

#define ENGINE_FATAL(...)                                                                   \
    do {                                                                                \
        ::gameplay::Logger::log(::gameplay::Logger::LEVEL_ERROR, "%s -- ", ENGINE_CURRENT_FUNCTION); \
        ::gameplay::Logger::log(::gameplay::Logger::LEVEL_ERROR, __VA_ARGS__);          \
        ::gameplay::Logger::log(::gameplay::Logger::LEVEL_ERROR, "\n");                 \
        ::gameplay::exitOnError();                                                      \
    } while (0)
