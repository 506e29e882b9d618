/*
 * Builds the settings from the shared INI file and keeps one program-wide instance behind
 * ProgramWide's get and set.
 */
#include "GlobalSettings.h"

#include <algorithm>
#include <cfloat>
#include <new>

#include "Log.h"
#include "ProgramWide.h"
#include "Settings.h"
#include "Utility.h"

namespace {

ProgramWide<GlobalSettings> programGlobalSettings;

}  // namespace

std::shared_ptr<GlobalSettings> GlobalSettings::create(const std::string& path)
{
    // nothrow new, so running out of memory gives null instead of an exception.
    std::shared_ptr<GlobalSettings> settings(new (std::nothrow) GlobalSettings());
    if (!settings)
        return nullptr;
    // load's result is not checked; a missing or unreadable file still yields the defaults.
    settings->load(path);
    settings->path = path;
    return settings;
}

bool GlobalSettings::load(const std::string& path)
{
    const auto reader = readIniFile(path);
    // With no readable file, the defaults already in the object stand.
    if (!reader)
        return true;
    const std::string value = reader->Get("", "language", "");
    if (!value.empty()) {
        if (isSafeName(value))
            language = value;
        else
            Log::error("Language \"%s\" in %s cannot name a folder; using %s", value.c_str(), path.c_str(),
                       language.c_str());
    }
    // Clamped so that a huge number narrows to float without overflow.
    const double seconds = reader->GetReal("", "mouseHideTime", mouseHideTime);
    // Narrowing a double beyond float range is undefined, hence the clamp: 1e300 becomes FLT_MAX,
    // and 2.5 stays 2.5.
    mouseHideTime = float(std::clamp(seconds, -double(FLT_MAX), double(FLT_MAX)));
    return true;
}

std::shared_ptr<GlobalSettings> getGlobalSettings() { return programGlobalSettings.get(); }

void setGlobalSettings(std::shared_ptr<GlobalSettings> settings) { programGlobalSettings.set(std::move(settings)); }
