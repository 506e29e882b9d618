// An error line as Log.html holds it, for tests that look for one in a page:
// the entry's prefix and end around the text, with <, > and & escaped as the
// page escapes them.
#pragma once

#include <string>

inline std::string errorEntry(const std::string& line)
{
    std::string entry = "Error: ";
    for (char c : line)
        entry += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    return entry + "</FONT>";
}
