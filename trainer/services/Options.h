// The trainer's display options, "Options/SystemOptions.ini": read at
// start-up, written back at exit. Only ShowNotification has an effect (the
// upgrade notice); the other two are carried through unchanged.
// The dialog thread may change the fields; the main thread reads and saves
// them only while no dialog thread runs.
#pragma once

#include <memory>

#include "services/WrittenSettingsFile.h"

class Options {
public:
    // Defaults, then load(); empty only when out of memory.
    static std::shared_ptr<Options> create();

    // Reads section "Options" of the file when it parses (a key it lacks
    // takes its default); a missing or broken file leaves the values alone
    // (a broken one is named in Log.html).
    void load();

    // Creates the folder "Options" when needed and replaces the file whole
    // (a failed save leaves the old file); a file that could not be read is
    // first kept beside itself (see WrittenSettingsFile). Logs "Unable to
    // write options file." with the reason after it (the folder's, or the
    // file's) and returns false on failure.
    bool save();

    bool ShowShots = true;
    bool ShowMouse = false;
    bool ShowNotification = true;

private:
    Options() = default;

    WrittenSettingsFile file{"Options/SystemOptions.ini"};
};
