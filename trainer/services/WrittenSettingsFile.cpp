#include "services/WrittenSettingsFile.h"

#include <cerrno>
#include <system_error>

#include "File.h"
#include "Log.h"
#include "Settings.h"

std::shared_ptr<INIReader> WrittenSettingsFile::read()
{
    bool unreadable = false;
    auto reader = readIniFile(path, &unreadable);
    keepBeforeWriting = unreadable;
    return reader;
}

bool WrittenSettingsFile::write(const std::string& text)
{
    if (keepBeforeWriting) {
        const std::string kept = keepBeside(path, "unread");
        if (!kept.empty()) {
            Log::error("%s could not be read, so it is kept as %s before it is written anew", path.c_str(),
                       kept.c_str());
        } else if (errno != ENOENT) {
            // gone since start-up (ENOENT): nothing of the user's is left to keep
            const std::string why = std::system_category().message(errno);
            Log::error("Unable to keep a copy of %s (%s), so it is not written over", path.c_str(), why.c_str());
            return false;
        }
        keepBeforeWriting = false;
    }
    return writeFileAtomically(path, text, true);
}
