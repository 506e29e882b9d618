// Number texts from settings and layout files, read the way the standard
// std::stol / std::stod / std::stoul read them on the platform the files
// were written for (32-bit long), but in the C locale and without throwing.
// The result says whether a number was read; describeNumberError gives the
// text the callers put into their log lines.
#pragma once

#include <cstdint>
#include <string>

enum class NumberError {
    None,
    Invalid,     // no digits where the number should start
    OutOfRange,  // digits, but the value does not fit the type
};

// Base 10, leading white space skipped, optional sign, stops at the first
// character that cannot continue the number. Values outside 32 bits are
// OutOfRange.
NumberError parseInteger32(const std::string& text, int32_t& value);

// As strtod in the C locale: decimal or hexadecimal floating point, "inf",
// "nan". Overflow and underflow are OutOfRange.
NumberError parseReal(const std::string& text, double& value);

// As strtoul with a 32-bit unsigned long: a leading "0x" is accepted for
// base 16, a minus sign negates modulo 2^32, a magnitude above 0xFFFFFFFF
// is OutOfRange.
NumberError parseUnsigned32(const std::string& text, int base, uint32_t& value);

// "invalid <function> argument" or "<function> argument out of range";
// `function` names the standard conversion the caller stands for ("stol").
std::string describeNumberError(NumberError error, const char* function);

// Truncation toward zero, NaN giving 0 and out-of-range values the nearest
// end: a float-to-int conversion outside the int range is undefined.
int truncateToInt(float value);
