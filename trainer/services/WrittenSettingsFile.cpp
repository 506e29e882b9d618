#include "services/WrittenSettingsFile.h"

#include <cerrno>

#include "File.h"
#include "FilesTogether.h"
#include "Log.h"
#include "Settings.h"
#include "os/os.h"

std::shared_ptr<INIReader> WrittenSettingsFile::read()
{
    bool unreadable = false;
    auto reader = readIniFile(path, &unreadable);
    keepBeforeWriting = unreadable;
    return reader;
}

bool WrittenSettingsFile::write(const std::string& text, std::string& why)
{
    // A link the user made stays a link: the file it names is replaced.
    std::string target;
    if (!os::linkTarget(path, target)) {
        why = describeFileError(errno);
        return false;
    }
    // What saves of this file that were killed left beside it goes first.
    clearKilledSaves({path});
    if (keepBeforeWriting) {
        os::FileKind found = os::FileKind::File;
        const std::string kept = keepBeside(target, "unread", &found);
        const int error = errno;
        if (!kept.empty()) {
            Log::error("%s could not be read, so it is kept as %s before it is written anew", path.c_str(),
                       kept.c_str());
        } else if (error != ENOENT || found != os::FileKind::File) {
            // gone since start-up (ENOENT): nothing of the user's is left to keep
            why = describeFileError(error, found);
            Log::error("Unable to keep a copy of %s (%s), so it is not written over", path.c_str(), why.c_str());
            return false;
        }
        keepBeforeWriting = false;
    }
    // What stands in the file's place is looked at as it is written, not as
    // it was at start-up: no pipe or device put there since is replaced.
    os::FileKind found = os::FileKind::File;
    if (!writeFileAtomically(path, text, true, true, &found)) {
        why = describeFileError(errno, found);
        return false;
    }
    return true;
}
