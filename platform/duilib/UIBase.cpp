/*
 * Implements the toolkit's value helpers: rectangle intersection and union, UTF-8 and wide-string
 * conversion, and the parsers that read skin attribute text into colours, rectangles, sizes, ints
 * and bools. The numeric parsers share trim and readNumber, which consume text from the front of a
 * view. isInputMessage classifies the mouse and keyboard message types.
 */
#include "UIBase.h"

#include <utf8.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <iterator>

namespace DuiLib {

Rect Rect::intersect(const Rect& o) const
{
    // Rectangles that do not overlap give an empty result, which is returned as a default Rect.
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    if (r.empty())
        return {};
    return r;
}

Rect Rect::unite(const Rect& o) const
{
    // An empty side is ignored, so a union with an empty rect returns the other one unchanged.
    if (empty())
        return o;
    if (o.empty())
        return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

std::wstring fromUtf8(std::string_view text)
{
    std::wstring out;
    if (text.empty())
        return out;
    std::string valid;
    // Invalid byte sequences are replaced with U+FFFD first, which the unchecked decoder below
    // requires; each code point then becomes one wchar_t.
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid), 0xFFFD);
    utf8::unchecked::utf8to32(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

std::string toUtf8(std::wstring_view text)
{
    std::string out;
    for (wchar_t c : text) {
        uint32_t cp = static_cast<uint32_t>(c);
        // Values that are not Unicode scalars, surrogates or anything above 0x10FFFF, become
        // U+FFFD so the unchecked encoder always gets valid input.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        utf8::unchecked::append(cp, std::back_inserter(out));
    }
    return out;
}

namespace {

std::wstring_view trim(std::wstring_view v)
{
    while (!v.empty() && (v.front() == L' ' || v.front() == L'\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == L' ' || v.back() == L'\t'))
        v.remove_suffix(1);
    return v;
}

// Reads a signed decimal at the front of v and consumes it.
long readNumber(std::wstring_view& v)
{
    // " -12px" reads -12 and leaves "px" in v. A lone sign or no digits reads 0.
    v = trim(v);
    std::string digits;
    size_t i = 0;
    if (i < v.size() && (v[i] == L'-' || v[i] == L'+'))
        digits += static_cast<char>(v[i++]);
    while (i < v.size() && v[i] >= L'0' && v[i] <= L'9')
        digits += static_cast<char>(v[i++]);
    v.remove_prefix(i);
    // Values out of range are clamped, so sizes stay ints.
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    // For example, 99999999 is returned as 1000000.
    return std::max(-1000000L, std::min(value, 1000000L));
}

}  // namespace

Color parseColor(std::wstring_view value)
{
    // "#FF2A5288" and "0xFF2A5288" both give 0xFF2A5288. Reading stops at the first non-hex
    // character, and text with no hex digits gives 0.
    value = trim(value);
    if (!value.empty() && value.front() == L'#')
        value.remove_prefix(1);
    if (value.size() > 1 && value[0] == L'0' && (value[1] == L'x' || value[1] == L'X'))
        value.remove_prefix(2);
    std::string hex;
    for (wchar_t c : value) {
        if (!std::iswxdigit(static_cast<wint_t>(c)))
            break;
        hex += static_cast<char>(c);
    }
    return static_cast<Color>(std::strtoul(hex.c_str(), nullptr, 16));
}

// "10,0,10,0" gives all four values, while "5,6" gives {5,6,0,0}; the parts left out stay 0.
Rect parseRect(std::wstring_view value)
{
    int parts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && !value.empty(); ++i) {
        parts[i] = static_cast<int>(readNumber(value));
        value = trim(value);
        if (value.empty() || value.front() != L',')
            break;
        value.remove_prefix(1);
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

Size parseSize(std::wstring_view value)
{
    // Only the first two numbers are used: "560,420" gives a width of 560 and a height of 420.
    const Rect r = parseRect(value);
    return {r.left, r.top};
}

int parseInt(std::wstring_view value)
{
    return static_cast<int>(readNumber(value));
}

bool parseBool(std::wstring_view value)
{
    value = trim(value);
    // Only these four spellings count as true; anything else, including "yes", is false.
    return value == L"true" || value == L"TRUE" || value == L"True" || value == L"1";
}

bool isInputMessage(MessageType type)
{
    // Only these mouse and keyboard types count as input; all other types return false.
    switch (type) {
    case MessageType::MouseMove:
    case MessageType::LeftButtonDown:
    case MessageType::LeftButtonUp:
    case MessageType::LeftButtonDoubleClick:
    case MessageType::RightButtonDown:
    case MessageType::RightButtonUp:
    case MessageType::MouseWheel:
    case MessageType::KeyDown:
    case MessageType::KeyUp:
    case MessageType::Char:
        return true;
    default:
        return false;
    }
}

}  // namespace DuiLib
