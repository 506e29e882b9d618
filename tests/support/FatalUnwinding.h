// Engine loaders that end in a fatal error, seen from a caller that
// survives it, as the fuzz targets do: while a ThrowOnFatal lives, a fatal
// error throws FatalThrown (with what the hook heard) instead of ending the
// program, and heapGrowth
// tells how much the heap grew over tries, which a loader that gives back
// all it held on the way out keeps at nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <malloc.h>

#include "core/Logger.h"

// Under a sanitizer the heap is the sanitizer's, and only it counts it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FATAL_UNWINDING_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FATAL_UNWINDING_SANITIZER_HEAP 1
#endif
#endif

#ifdef FATAL_UNWINDING_SANITIZER_HEAP
// The sanitizer runtime's count (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace unwinding {

// What the hook heard: the reason and the context lines alive then.
struct FatalThrown {
    std::string reason;
    std::vector<std::string> context;
};

class ThrowOnFatal {
public:
    ThrowOnFatal()
    {
        gameplay::setFatalHook([](const char* reason) { throw FatalThrown{reason, gameplay::fatalContext()}; });
    }
    ~ThrowOnFatal() { gameplay::setFatalHook(nullptr); }
    ThrowOnFatal(const ThrowOnFatal&) = delete;
    ThrowOnFatal& operator=(const ThrowOnFatal&) = delete;
};

// Bytes the program holds on the heap now.
inline size_t heapInUse()
{
#ifdef FATAL_UNWINDING_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// How much the heap grew over `tries` calls of `load`, after one call that
// makes whatever is made once and kept; `fatal` counts the measured calls
// that ended in a fatal error. `settle` runs after every call: a loader
// that makes GL objects leaves the driver work in flight, and the driver's
// buffers for it, more of them the busier the machine, until it is done.
template <typename Load, typename Settle>
long long heapGrowth(int tries, Load load, Settle settle, int* fatal)
{
    const auto attempt = [&] {
        int ended = 0;
        try {
            load();
        } catch (const FatalThrown&) {
            ended = 1;
        }
        settle();
        return ended;
    };
    attempt();
    const size_t before = heapInUse();
    *fatal = 0;
    for (int i = 0; i < tries; ++i)
        *fatal += attempt();
    return static_cast<long long>(heapInUse()) - static_cast<long long>(before);
}

template <typename Load>
long long heapGrowth(int tries, Load load, int* fatal)
{
    return heapGrowth(tries, load, [] {}, fatal);
}

}  // namespace unwinding
