// Index and invariant checks of the scenario model report where they failed:
// "<source file>:<line> <message>", then the caller leaves the model as it was.
#pragma once

#include "Log.h"

// The file part of __FILE__, so log lines do not carry the build machine's paths.
constexpr const char* modelSourceName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

#define MODEL_CHECK_FAILED(message) Log::error("%s:%d " message, modelSourceName(__FILE__), __LINE__)
