// Any bytes as an INI file through the reader and its typed getters. A file
// the reader refuses comes with why, naming a line the file has.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::writeFile("input.ini", bytes);
    IniProblem problem;
    auto reader = INIReader::create("input.ini", &problem);
    // A refusal must give its cause as "line N", with N from 1 to the count of newlines plus one;
    // "a\nb" counts as 2 lines. A report that the file is missing also fails, because the file was
    // just written.
    if (!reader) {
        const long lines = long(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
        long line = 0;
        if (problem.missing || std::sscanf(problem.cause.c_str(), "line %ld ", &line) != 1 || line < 1 ||
            line > lines) {
            std::fprintf(stderr, "refused with \"%s\" (%ld lines)\n", problem.cause.c_str(), lines);
            std::abort();
        }
    }
    if (reader) {
        for (const std::string& section : reader->getSections()) {
            // These fixed names are tried in every section whether or not the section holds them.
            for (const char* name : {"language", "mouseHideTime", "ShowShots", "x"}) {
                reader->GetInteger(section, name, 1);
                reader->GetReal(section, name, 1.5);
                reader->GetBoolean(section, name, true);
            }
        }
        for (const auto& [key, value] : reader->getValues()) {
            // Each key is split at its first dot, so "a.b.c" is looked up as section "a" with name
            // "b.c". A key with no dot falls into the empty section.
            const size_t dot = key.find('.');
            const std::string section = dot == std::string::npos ? "" : key.substr(0, dot);
            const std::string name = dot == std::string::npos ? key : key.substr(dot + 1);
            reader->GetInteger(section, name, 0);
            reader->GetReal(section, name, 0);
        }
    }
    fuzz::resetLog();
    return 0;
}
