#include "GameSettings.h"

#include <new>

#include "File.h"
#include "Log.h"
#include "Settings.h"
#include "Utility.h"

namespace {

// The reader hands over at most 199 characters per line, CR LF included.
constexpr size_t kLongestLine = 197;

std::string lastLine(const std::string& text)
{
    const size_t feed = text.rfind('\n');
    return feed == std::string::npos ? text : text.substr(feed + 1);
}

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether the line "key = value" reads back as the same key and value (both
// not empty). A line that is too long or holds a line break, a key that
// would start a comment, a section header or a continuation, or end early
// at "=" or ":", would break the file or change another entry; blanks at
// the ends of a value, or an inline comment in it, would be cut off.
bool readsBackAsItself(const std::string& key, const std::string& value)
{
    if (key.size() + 3 + value.size() > kLongestLine)
        return false;
    if (key.find_first_of("=:\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
        return false;
    if (key[0] == ';' || key[0] == '#' || key[0] == '[' || isBlank(key[0]) || isBlank(key.back()))
        return false;
    if (isBlank(value[0]) || isBlank(value.back()))
        return false;
    // A ";" after a blank starts an inline comment.
    for (size_t i = 1; i < value.size(); ++i)
        if (value[i] == ';' && isBlank(value[i - 1]))
            return false;
    return true;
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
    const auto reader = INIReader::create(path);
    if (!reader)
        return true;
    for (const auto& [key, value] : reader->getValues())
        values[key] = lastLine(value);
    return true;
}

bool GameSettings::save() const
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
    if (!writeFileAtomically(path, text, true)) {
        Log::error("Unable to write game settings to file");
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
