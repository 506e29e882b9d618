// Text as a POSIX regular expression that matches only itself, for death
// tests that check the exact message a process printed.
#pragma once

#include <string>

inline std::string regexLiteral(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}
