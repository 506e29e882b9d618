#include "NumberText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <locale.h>

namespace {

// The C locale, so that a decimal comma in the user's environment never
// changes how "1.25" reads. Made once and kept for the life of the process.
locale_t cLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

NumberError parseInteger32(const std::string& text, int32_t& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long n = ::strtoll_l(begin, &end, 10, cLocale());
    if (end == begin)
        return NumberError::Invalid;
    if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX)
        return NumberError::OutOfRange;
    value = int32_t(n);
    return NumberError::None;
}

NumberError parseReal(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double n = ::strtod_l(begin, &end, cLocale());
    if (end == begin)
        return NumberError::Invalid;
    if (errno == ERANGE)
        return NumberError::OutOfRange;
    value = n;
    return NumberError::None;
}

NumberError parseUnsigned32(const std::string& text, int base, uint32_t& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = ::strtoull_l(begin, &end, base, cLocale());
    if (end == begin)
        return NumberError::Invalid;
    if (errno == ERANGE)
        return NumberError::OutOfRange;
    const char* first = begin;
    while (isCSpace(*first))
        ++first;
    const bool negative = *first == '-';
    // strtoull has already negated a "-" number in 64 bits; the range test
    // applies to the digits as written.
    const unsigned long long magnitude = negative ? 0 - n : n;
    if (magnitude > UINT32_MAX)
        return NumberError::OutOfRange;
    value = negative ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
    return NumberError::None;
}

std::string describeNumberError(NumberError error, const char* function)
{
    switch (error) {
    case NumberError::Invalid: return std::string("invalid ") + function + " argument";
    case NumberError::OutOfRange: return std::string(function) + " argument out of range";
    case NumberError::None: break;
    }
    return {};
}

int truncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // 2^31 is exact in float; everything below it truncates into range.
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}
