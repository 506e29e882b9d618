// Number texts of the GUI layout files and the trainer's options: never
// throw, log what does not read, and fall back. Read in the C locale.
#pragma once

#include <cstdint>
#include <string>

// The leading number of the text, as std::stod reads it, narrowed to float;
// characters after the number are ignored. The empty text gives
// `defaultValue` silently; a text without a leading number, or one outside
// float range, logs "convertStringToFloat: Error ..." and gives `defaultValue`.
float convertStringToFloat(const std::string& text, float defaultValue);

// Hexadecimal text such as "FF0000" or "0x80FF0000" (a "0x" is put in front
// when the text holds none): the leading hexadecimal digits. The empty text
// gives 0 silently; no leading digit or a value above 0xFFFFFFFF log
// "convertHexStringToUnsigned32: Error ..." and give 0. Colours in layouts
// are AARRGGBB, so six digits mean alpha 0.
uint32_t convertHexStringToUnsigned32(const std::string& text);
