#include "Settings.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include <ini.h>

#include "Log.h"
#include "NumberText.h"
#include "os/os.h"

namespace {

std::string toLowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return text;
}

// The number in `text` read by `parse`; an empty text gives the default; an
// unreadable one logs "<getter>: Error <description>" and gives the default.
template <typename T>
T readNumber(const std::string& text, T defaultValue, NumberError (*parse)(const std::string&, T&),
             const char* getter, const char* function)
{
    if (text.empty())
        return defaultValue;
    T value{};
    const NumberError result = parse(text, value);
    if (result != NumberError::None) {
        Log::error("%s: Error %s", getter, describeNumberError(result, function).c_str());
        return defaultValue;
    }
    return value;
}

}  // namespace

std::shared_ptr<INIReader> INIReader::create(const std::string& path)
{
    std::shared_ptr<INIReader> reader(new (std::nothrow) INIReader());
    if (!reader)
        return nullptr;
    reader->lowercaseKeys = true;
    if (!reader->parse(path))
        return nullptr;
    return reader;
}

bool INIReader::parse(const std::string& path)
{
    std::FILE* file = os::openFile(path, "rt");
    if (!file) {
        error = -1;
        return false;
    }
    error = ini_parse_file(file, &INIReader::ValueHandler, this);
    // A read that failed part-way (or a folder, which opens but cannot be
    // read here) must not pass for a short, clean file.
    if (std::ferror(file))
        error = -1;
    std::fclose(file);
    return error == 0;
}

int INIReader::ValueHandler(void* user, const char* section, const char* name, const char* value)
{
    auto* reader = static_cast<INIReader*>(user);
    std::string& stored = reader->values[reader->MakeKey(section, name)];
    if (!stored.empty())
        stored += '\n';
    stored += value;
    if (std::find(reader->sections.begin(), reader->sections.end(), section) == reader->sections.end())
        reader->sections.emplace_back(section);
    return 1;
}

std::string INIReader::Get(const std::string& section, const std::string& name, const std::string& defaultValue) const
{
    const auto found = values.find(MakeKey(section, name));
    return found != values.end() ? found->second : defaultValue;
}

int INIReader::GetInteger(const std::string& section, const std::string& name, int defaultValue) const
{
    return readNumber<int32_t>(Get(section, name, ""), defaultValue, parseInteger32, "GetInteger", "stol");
}

double INIReader::GetReal(const std::string& section, const std::string& name, double defaultValue) const
{
    return readNumber<double>(Get(section, name, ""), defaultValue, parseReal, "GetReal", "stod");
}

bool INIReader::GetBoolean(const std::string& section, const std::string& name, bool defaultValue) const
{
    const std::string text = toLowerAscii(Get(section, name, ""));
    if (text == "true" || text == "yes" || text == "on" || text == "1")
        return true;
    if (text == "false" || text == "no" || text == "off" || text == "0")
        return false;
    return defaultValue;
}

std::string INIReader::MakeKey(const std::string& section, const std::string& name) const
{
    return BuildKey(section, name, lowercaseKeys);
}

std::string INIReader::BuildKey(const std::string& section, const std::string& name, bool lowercase)
{
    std::string key = section.empty() ? name : section + "." + name;
    return lowercase ? toLowerAscii(std::move(key)) : key;
}

std::shared_ptr<Settings> Settings::create(const std::string& path)
{
    std::shared_ptr<Settings> settings(new (std::nothrow) Settings());
    if (!settings || !settings->load(path))
        return nullptr;
    return settings;
}

bool Settings::load(const std::string& path)
{
    auto parsed = INIReader::create(path);
    if (!parsed)
        return false;
    reader = std::move(parsed);
    this->path = path;
    return true;
}
