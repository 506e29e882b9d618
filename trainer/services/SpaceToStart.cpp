/*
 * Builds the start-wait settings and fills them from an optional INI file in the given folder,
 * keeping the built-in text and flag for any key or file that is absent.
 */
#include "services/SpaceToStart.h"

#include <new>

#include "Settings.h"
#include "os/os.h"

std::shared_ptr<SpaceToStart> SpaceToStart::create(const std::string& folder)
{
    std::shared_ptr<SpaceToStart> settings(new (std::nothrow) SpaceToStart());
    if (settings)
        settings->load(folder);
    return settings;
}

void SpaceToStart::load(const std::string& folder)
{
    const std::string path = folder + "SpaceToStart.ini";
    if (os::isFile(path)) {
        if (const auto reader = readIniFile(path)) {
            StartMessage = reader->Get("", "StartMessage", StartMessage);
            ShowStartDialog = reader->GetBoolean("", "ShowStartDialog", ShowStartDialog);
        }
    }
    // An empty message is shown as one blank.
    if (StartMessage.empty())
        StartMessage.push_back(' ');
}
