// What a test logged: ends the program log, which writes "Log.html" in the
// working folder, and returns the page; the next message starts a new log.
// Use inside a TempFolder.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "Log.h"

inline std::string takeLogText()
{
    Log::releaseInstance();
    std::string text;
    {
        std::ifstream in("Log.html", std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove("Log.html");
    Log::resetForTesting();
    return text;
}

// Number of times `needle` occurs in `text`.
inline size_t countOf(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

// Checks what was logged since the last take: `expected` exactly once, or,
// when `expected` is empty, no error at all.
inline void expectLogged(const std::string& expected)
{
    const std::string log = takeLogText();
    if (!expected.empty()) {
        EXPECT_EQ(countOf(log, expected), 1u) << log;
    } else {
        EXPECT_EQ(countOf(log, "Error"), 0u) << log;
    }
}
