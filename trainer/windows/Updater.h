// Starting the updater programs (outside this system: only their paths,
// arguments and window titles are fixed) and opening the download page.
#pragma once

#include <string>

// At start-up: "Updater.exe" (in `folder` when given) with "-quiet", unless
// the unnamed section of `iniPath` says "disableUpdates" is true. A missing
// updater is not reported.
void runQuietUpdate(const std::string& iniPath, const std::string& folder);

// Raises an open window whose title holds "Tremaven Updater"; without one,
// starts "Updater.exe" (in `folder` when given) with "-check". False, with
// "Unable to start updater <path>" logged, when neither happened.
bool runUpdaterCheck(const std::string& folder);

// The same with "Tremaven Scenes Updater" and "Scenes/Updater.exe".
bool runScenesUpdaterCheck();

// Opens the address under "DownloadPage" in the unnamed section of
// `iniPath` in the user's browser (xdg-open, the address one argument).
// Only https:// addresses are opened; anything else is logged and dropped.
// True when the browser was started.
bool openDownloadPage(const std::string& iniPath);
