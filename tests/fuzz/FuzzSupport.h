// What the fuzz targets share: one private working folder for the whole
// run (the readers take paths relative to it, as the programs do), files
// written from the fuzzer's bytes and inputs split into parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>

namespace fuzz {

// Makes a fresh folder under the temporary folder the working folder, once
// per process. Removed at exit.
void enterWorkingFolder();

// Writes `bytes` to `relative` below the working folder, making folders.
void writeFile(const std::string& relative, std::string_view bytes);
void removeAll(const std::string& relative);
// The bytes of `relative` below the working folder ("" when absent).
std::string readFile(const std::string& relative);

// After a settings file holding `input` was saved over: aborts unless its
// bytes were kept whole beside it ("<relative>.unread") when they did not
// read, and nothing was kept when they did.
void checkKeptBeside(const std::string& relative, std::string_view input, bool readable);

// The input cut into `count` parts at the separator "\n--8<--\n" (missing
// parts are empty), so one input can fill several files.
std::vector<std::string_view> split(const uint8_t* data, size_t size, size_t count);

// Ends the program-wide log of the model and settings code so its page and
// memory do not grow from input to input.
void resetLog();

}  // namespace fuzz
