#include "services/GameSettings.h"

#include <algorithm>
#include <new>

#include "Log.h"
#include "Settings.h"
#include "Utility.h"

namespace {

// The reader hands over at most 199 characters per line, CR LF included.
constexpr size_t kLongestLine = 197;

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Position of a ";" that follows a blank (an inline comment), or npos.
size_t inlineComment(const std::string& value)
{
    for (size_t i = 1; i < value.size(); ++i)
        if (value[i] == ';' && isBlank(value[i - 1]))
            return i;
    return std::string::npos;
}

// One line of a value the reader joined from a repeated key or continuation
// lines: the last, as a value line of its own would read (the reader keeps
// continuation lines whole, inline comment included).
std::string lastLine(const std::string& text)
{
    const size_t feed = text.rfind('\n');
    if (feed == std::string::npos)
        return text;
    std::string line = text.substr(feed + 1);
    line.erase(std::min(line.size(), inlineComment(line)));
    while (!line.empty() && isBlank(line.back()))
        line.pop_back();
    return line;
}

// Whether the line "key = value" reads back as the same key and value (both
// not empty). A line that is too long or holds a line break, a key that
// would start a comment, a section header or a continuation, or end early
// at "=" or ":", would break the file or change another entry; blanks at
// the ends of a value, or an inline comment in it (a value starting with
// ";" follows the blank after "="), would be cut off, and so would a
// byte-order mark at the start of a key when it is the file's first line.
bool readsBackAsItself(const std::string& key, const std::string& value)
{
    if (key.size() + 3 + value.size() > kLongestLine)
        return false;
    if (key.find_first_of("=:\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
        return false;
    if (key[0] == ';' || key[0] == '#' || key[0] == '[' || isBlank(key[0]) || isBlank(key.back()))
        return false;
    if (key.starts_with("\xEF\xBB\xBF"))
        return false;
    if (value[0] == ';' || isBlank(value[0]) || isBlank(value.back()))
        return false;
    return inlineComment(value) == std::string::npos;
}

}  // namespace

std::shared_ptr<GameSettings> GameSettings::create(const std::string& path)
{
    std::shared_ptr<GameSettings> settings(new (std::nothrow) GameSettings(path));
    if (settings)
        settings->load();
    return settings;
}

bool GameSettings::load()
{
    const auto reader = file.read();
    if (!reader)
        return true;
    for (const auto& [key, value] : reader->getValues())
        values[key] = lastLine(value);
    return true;
}

bool GameSettings::save()
{
    std::string text;
    for (const auto& [key, value] : values) {
        if (key.empty() || value.empty())
            continue;
        if (!readsBackAsItself(key, value)) {
            Log::error("Game setting \"%s\" cannot be saved", key.c_str());
            continue;
        }
        text += formatString("%s = %s\n", key.c_str(), value.c_str());
    }
    std::string why;
    if (!file.write(text, why)) {
        Log::error("Unable to write game settings to file (%s)", why.c_str());
        return false;
    }
    return true;
}

bool GameSettings::getBool(const std::string& key, bool defaultValue) const
{
    const auto found = values.find(key);
    if (found == values.end())
        return defaultValue;
    return found->second == "true";
}

void GameSettings::setBool(const std::string& key, bool value) { setValue(key, value ? "true" : "false"); }

void GameSettings::setValue(const std::string& key, const std::string& value) { values[key] = value; }
