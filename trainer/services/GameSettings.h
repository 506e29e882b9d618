// The trainer's program settings, "ProgramSettings.ini": the scene list's
// check boxes ("spacetostart", "pauseonlastframe") and any other entry the
// file holds, kept by key and written back at exit as "key = value" lines
// in key order, without a section header. A key read from a section is kept
// as "section.name"; keys are lower-cased as the reader makes them.
// The dialog thread may change values; the main thread reads and saves them
// only while no dialog thread runs.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "services/WrittenSettingsFile.h"

class GameSettings {
public:
    // Path stored, then load(); empty only when out of memory.
    static std::shared_ptr<GameSettings> create(const std::string& path);

    // Copies every value of the file; a missing or broken file leaves the
    // values empty (a broken one is named in Log.html). A key given twice
    // (or continued on an indented line) keeps its last line, so that it
    // saves as one line. Always true.
    bool load();

    // Replaces the file whole with one line per entry; entries with an empty
    // key or value are left out, and so is an entry that would not read back
    // as itself (logged). A file that could not be read is first kept beside
    // itself (see WrittenSettingsFile). Logs "Unable to write game settings
    // to file" with the reason after it and returns false when the file is
    // not written; the old file then stays.
    bool save();

    // "true" compared exactly (a stored "True" is false); the default when
    // the key is absent.
    bool getBool(const std::string& key, bool defaultValue) const;
    void setBool(const std::string& key, bool value);
    // Inserts or replaces.
    void setValue(const std::string& key, const std::string& value);

    const std::string& getPath() const { return file.getPath(); }
    const std::map<std::string, std::string>& getValues() const { return values; }

private:
    explicit GameSettings(const std::string& path) : file(path) {}

    WrittenSettingsFile file;
    std::map<std::string, std::string> values;
};
