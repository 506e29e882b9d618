// A full disk for the process that calls it (a forked child): files cannot
// grow past `bytes`, also for root, and a write past that fails (EFBIG)
// instead of ending the process, unless `onLimit` says what SIGXFSZ does
// then. The hard limit is left alone, so RLIM_INFINITY gives the room back.
#pragma once

#include <csignal>

#include <sys/resource.h>

inline bool limitFileSize(rlim_t bytes, void (*onLimit)(int) = SIG_IGN)
{
    std::signal(SIGXFSZ, onLimit);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}
