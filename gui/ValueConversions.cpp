#include "ValueConversions.h"

#include <cfloat>
#include <cctype>
#include <cmath>

#include "Log.h"
#include "NumberText.h"

float convertStringToFloat(const std::string& text, float defaultValue)
{
    if (text.empty())
        return defaultValue;
    double value = 0;
    NumberError result = parseReal(text, value);
    // A finite number beyond float range would become infinity: refuse it
    // as the conversion to float would.
    if (result == NumberError::None && std::isfinite(value) && std::fabs(value) > FLT_MAX)
        result = NumberError::OutOfRange;
    if (result != NumberError::None) {
        Log::error("convertStringToFloat: Error %s", describeNumberError(result, "stod").c_str());
        return defaultValue;
    }
    return float(value);
}

uint32_t convertHexStringToUnsigned32(const std::string& text)
{
    if (text.empty())
        return 0;
    const bool hasPrefix = text.find("0x") != std::string::npos || text.find("0X") != std::string::npos;
    uint32_t value = 0;
    NumberError result = NumberError::Invalid;
    // The "0x" put in front would itself read as the digit 0, so a text
    // without digits would pass silently as 0: it must start with one.
    if (hasPrefix || std::isxdigit(static_cast<unsigned char>(text[0])))
        result = parseUnsigned32(hasPrefix ? text : "0x" + text, 16, value);
    if (result != NumberError::None) {
        Log::error("convertHexStringToUnsigned32: Error %s", describeNumberError(result, "stoul").c_str());
        return 0;
    }
    return value;
}
