#include "windows/Updater.h"

#include "File.h"
#include "Log.h"
#include "Settings.h"
#include "Utility.h"
#include "os/os.h"
#include "x11/Desktop.h"

namespace {

std::string updaterPath(const std::string& folder, const std::string& program)
{
    return folder.empty() ? program : File::addTrailingSeparator(folder) + program;
}

// Raises the first window whose title holds `titlePart`; false when none.
bool raiseUpdaterWindow(const std::string& titlePart)
{
    const unsigned long window = x11::findWindowWithTitlePart("", titlePart);
    if (!window)
        return false;
    x11::raiseWindow(window);
    return true;
}

// Raises the updater's window, else starts the program with "-check".
bool raiseOrStart(const std::string& titlePart, const std::string& path)
{
    if (raiseUpdaterWindow(titlePart))
        return true;
    if (startProcess(path, "-check", ""))
        return true;
    Log::error("Unable to start updater %s", path.c_str());
    return false;
}

}  // namespace

void runQuietUpdate(const std::string& iniPath, const std::string& folder)
{
    if (os::isFile(iniPath)) {
        auto reader = INIReader::create(iniPath);
        if (reader && reader->GetBoolean("", "disableUpdates", false))
            return;
    }
    startProcess(updaterPath(folder, "Updater.exe"), "-quiet", "");
}

bool runUpdaterCheck(const std::string& folder)
{
    return raiseOrStart("Tremaven Updater", updaterPath(folder, "Updater.exe"));
}

bool runScenesUpdaterCheck() { return raiseOrStart("Tremaven Scenes Updater", "Scenes/Updater.exe"); }

bool openDownloadPage(const std::string& iniPath)
{
    auto reader = os::isFile(iniPath) ? INIReader::create(iniPath) : nullptr;
    const std::string address = reader ? reader->Get("", "DownloadPage", "") : std::string();
    // the address comes from a file anyone may edit: only a secure web
    // address goes to the browser, never a local file or another scheme
    if (address.compare(0, 8, "https://") != 0 || address.find_first_of(" \t\r\n") != std::string::npos) {
        Log::error("Download page is not a secure web address: \"%s\"", address.c_str());
        return false;
    }
    const std::string opener = os::findProgram("xdg-open");
    if (opener.empty() || !os::spawnDetached(opener, {address}, "")) {
        Log::error("Unable to open the download page");
        return false;
    }
    return true;
}
