/*
 * Shared helpers for conversions, formatting, command-line flags and process starting. Integer
 * text is parsed with a log line instead of an exception, and UTF-8 is converted to and from
 * UTF-32 with U+FFFD in place of bad input. Formatting writes into a fixed buffer or into a string
 * sized exactly to the text. returnToLauncher reads a path from the first Launcher.ini found,
 * trims it and passes it to startProcess, falling back to two fixed menu paths. commandLineFlags
 * is the only state shared across calls.
 */
#include "Utility.h"

#include <algorithm>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <utf8cpp/utf8.h>

#include "File.h"
#include "Log.h"
#include "NumberText.h"
#include "os/os.h"

// parseCommandLine only ORs bits in, so a second call adds to the flags and never clears them.
std::atomic<unsigned> commandLineFlags{0};

namespace {

// As std::stoi would read it, but the error line carries the description the
// other number conversions give ("invalid stoi argument"), where the
// library's exception text is the bare function name.
int convertToInt(const std::string& text)
{
    // Empty text gives 0 without a log line, unlike other texts with no digits.
    if (text.empty())
        return 0;
    int32_t value = 0;
    const NumberError result = parseInteger32(text, value);
    if (result != NumberError::None) {
        Log::error("convertStringToInt: Error %s", describeNumberError(result, "stoi").c_str());
        return 0;
    }
    return value;
}

}  // namespace

int convertStringToInt(const std::string& text) { return convertToInt(text); }

int convertWideStringToInt(const std::wstring& text) { return convertToInt(convertWideStringToString(text)); }

bool convertStringToBool(const std::string& text)
{
    // Only a four-character text can match: "TRUE" passes, " true" does not.
    if (text.size() != 4)
        return false;
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return lower == "true";
}

std::wstring convertStringToWideString(const std::string& text)
{
    std::wstring out;
    if (text.empty())
        return out;
    std::string valid;
    // unchecked::utf8to32 assumes valid input, so bad sequences are replaced first; a lone 0xFF
    // byte becomes U+FFFD, then one wchar_t.
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid), 0xFFFD);
    out.reserve(valid.size());
    utf8::unchecked::utf8to32(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

std::string convertWideStringToString(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        uint32_t c = static_cast<uint32_t>(w);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        utf8::unchecked::append(c, std::back_inserter(out));
    }
    return out;
}

int vformatString(char* buffer, size_t size, const char* format, va_list args)
{
    // With no room even for the terminator, vsnprintf is not called and 0 comes back.
    if (size == 0)
        return 0;
    const int n = std::vsnprintf(buffer, size, format, args);
    // After an encoding error the buffer still holds an empty string, and the negative count is
    // returned.
    if (n < 0)
        buffer[0] = '\0';
    return n;
}

std::string formatString(const char* format, ...)
{
    va_list args, again;
    va_start(args, format);
    // A va_list cannot be walked twice, so the copy serves the second pass.
    va_copy(again, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n >= 0 && size_t(n) < sizeof small) {
        out.assign(small, size_t(n));
    } else if (n >= 0) {
        // Room for n characters plus the terminator vsnprintf writes, then cut back. A
        // 300-character text gives resize(301), a write, then resize(300). A negative n leaves the
        // result empty.
        out.resize(size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(size_t(n));
    }
    va_end(again);
    return out;
}

bool isSafeName(const std::string& name)
{
    // "." and ".." would name the folder itself or its parent. A NUL byte is caught below by c <
    // 0x20.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

void parseCommandLine(const std::string& commandLine)
{
    if (commandLine.empty())
        return;
    std::vector<std::string> words;
    // Runs of spaces count as one separator; a leading space still yields an empty first word,
    // which matches no flag.
    boost::split(words, commandLine, boost::is_any_of(" "), boost::token_compress_on);
    for (const auto& word : words) {
        if (word == "Launcher")
            commandLineFlags |= Launcher;
        else if (word == "SecondaryMonitor")
            commandLineFlags |= SecondaryMonitor;
        else if (word == "TestMode")
            commandLineFlags |= TestMode;
    }
}

std::string joinArguments(int argc, char** argv)
{
    std::string line;
    // argv[0], the program itself, is left out.
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

namespace {

// The launcher's path from the first "Launcher.ini" that exists; "" when
// none does, or the one found is empty or unreadable.
std::string readLauncherPath()
{
    auto file = File::create();
    if (!file)
        return {};
    static const char* const candidates[] = {
        "../../../Settings/Launcher.ini",
        "../../Settings/Launcher.ini",
        "../Settings/Launcher.ini",
    };
    bool opened = false;
    for (const char* candidate : candidates) {
        if (os::isFile(candidate) && file->open(candidate, "rt")) {
            opened = true;
            break;
        }
    }
    if (!opened)
        return {};
    const int size = file->getSize();
    if (size < 1)
        return {};
    // The extra zeroed byte makes the buffer a NUL-ended string; the path is then only the text
    // before the first NUL.
    std::vector<char> buffer(size_t(size) + 1, '\0');
    char* data = buffer.data();
    const bool read = file->readBuffer(data, size_t(size));
    file->close();
    if (!read)
        return {};
    std::string path(buffer.data());
    // Files edited on Windows end the line with CR LF; neither belongs to the path.
    while (!path.empty() && (path.back() == '\r' || path.back() == '\n' || path.back() == ' ' || path.back() == '\t'))
        path.pop_back();
    return path;
}

}  // namespace

void returnToLauncher()
{
    const std::string path = readLauncherPath();
    // If the named launcher is missing or does not start, the fixed menu paths are tried.
    if (!path.empty() && startProcess(path, "", ""))
        return;
    if (os::isFile("../../Menu.exe")) {
        startProcess("../../Menu.exe", "", "");
        return;
    }
    if (os::isFile("../../Drassik/Menu.exe"))
        startProcess("../../Drassik/Menu.exe", "", "");
}

bool startProcess(const std::string& path, const std::string& arguments, const std::string& folder)
{
    if (path.empty())
        return false;
    const std::string fullPath = os::absolutePath(path);
    if (fullPath.empty())
        return false;
    std::vector<std::string> words;
    if (!arguments.empty()) {
        boost::split(words, arguments, boost::is_any_of(" \t"), boost::token_compress_on);
        // Blanks at either end still yield empty words after compression, e.g. " -a" gives "" and
        // "-a", so empty words are removed.
        words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
    }
    // With no folder given, "Tools/app.exe" runs in the folder taken from its absolute path.
    const std::string workingFolder = folder.empty() ? File::getFolder(fullPath) : folder;
    return os::spawnDetached(fullPath, words, workingFolder);
}
