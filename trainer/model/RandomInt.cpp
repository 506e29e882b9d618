#include "model/RandomInt.h"

#include <random>

namespace {

std::function<std::uint32_t()>& injectedSource()
{
    static std::function<std::uint32_t()> source;
    return source;
}

// The bits the distribution draws: the injected source when there is one,
// else the device, made on first use and kept for the program's life.
struct SourceBits {
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return UINT32_MAX; }
    result_type operator()() const
    {
        if (const auto& source = injectedSource())
            return source();
        static std::random_device device;
        static_assert(std::random_device::max() == UINT32_MAX && std::random_device::min() == 0);
        return device();
    }
};

}  // namespace

int randomInt(int a, int b)
{
    if (b <= a)
        return a;
    SourceBits bits;
    return std::uniform_int_distribution<int>(a, b)(bits);
}

void setRandomSource(std::function<std::uint32_t()> source) { injectedSource() = std::move(source); }
