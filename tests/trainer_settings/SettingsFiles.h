// What the tests of the settings files the trainer writes at its end share:
// a run's object started from the file and saved, and the names beside it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "services/GameSettings.h"
#include "support/TempFolder.h"
#include "services/Options.h"

// Starts the run's object for `path` ("ProgramSettings.ini" or
// "Options/SystemOptions.ini") from the file as it stands; then `meanwhile`
// happens and the object saves.
inline bool startAndSave(const std::string& path, const std::function<void()>& meanwhile)
{
    if (path == "ProgramSettings.ini") {
        const auto settings = GameSettings::create(path);
        meanwhile();
        return settings->save();
    }
    const auto options = Options::create();
    meanwhile();
    return options->save();
}

// The files of the folder that holds `path`, by name, Log.html left out.
inline std::vector<std::string> namesBeside(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::vector<std::string> names = namesIn(folder.empty() ? "." : folder);
    std::erase(names, "Log.html");
    return names;
}
