// The trainer's view of the settings file shared by the programs of the
// installation ("../../Settings/Settings.ini"): the user's language and the
// cursor hide delay, from keys before any section header. The file is only
// read; when it is missing or does not parse the defaults stand (a file
// that does not parse is named in Log.html with its first bad line).
#pragma once

#include <memory>
#include <string>

class GlobalSettings {
public:
    // Defaults, then load(path). Returned also when the file is missing.
    static std::shared_ptr<GlobalSettings> create(const std::string& path);

    // Reads "language" and "mouseHideTime", each with its current value as
    // the default. A language that could not stand as one folder name
    // (separator, "..", control character) is refused and English kept,
    // because the GUI fonts, skins and translations build paths from it.
    // Always true.
    bool load(const std::string& path);

    // The file it was created for.
    const std::string& getPath() const { return path; }

    // A safe folder and file name: the GUI font, skin sub-folder and
    // translation language.
    std::string language = "English";
    // Seconds without mouse movement before the trainer hides the cursor.
    float mouseHideTime = 1.25f;

private:
    GlobalSettings() = default;

    std::string path;
};

// The program-wide global settings: set by the trainer's start-up, reset
// (empty) at shut-down; the getter returns a copy, empty when unset, and
// its users fall back to "English" and 1.25 s then. Any thread may call them.
std::shared_ptr<GlobalSettings> getGlobalSettings();
void setGlobalSettings(std::shared_ptr<GlobalSettings> settings);
