/*
 * Builds the options object with its built-in defaults, fills it from the settings file, and
 * writes all three flags back as one INI section. Reading through the file object also records
 * whether an unreadable user file must be kept before the next write, so save relies on create
 * having run load first.
 */
#include "services/Options.h"

#include <cerrno>
#include <new>
#include <string>

#include "File.h"
#include "Log.h"
#include "Settings.h"
#include "Utility.h"
#include "os/os.h"

namespace {

constexpr const char* kFolder = "Options";

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

std::shared_ptr<Options> Options::create()
{
    // With nothrow new, a failed allocation leaves the pointer empty and load is skipped, so
    // callers must test the result.
    std::shared_ptr<Options> options(new (std::nothrow) Options());
    if (options)
        options->load();
    return options;
}

void Options::load()
{
    const auto reader = file.read();
    if (!reader)
        return;
    // Each fallback equals the field's initializer, so a key missing from the file gives the
    // built-in default.
    ShowShots = reader->GetBoolean("Options", "ShowShots", true);
    ShowMouse = reader->GetBoolean("Options", "ShowMouse", false);
    ShowNotification = reader->GetBoolean("Options", "ShowNotification", true);
}

bool Options::save()
{
    std::string text = "[Options]\n";
    text += formatString("ShowShots = %s\n", boolText(ShowShots));
    text += formatString("ShowMouse = %s\n", boolText(ShowMouse));
    text += formatString("ShowNotification = %s\n", boolText(ShowNotification));
    std::string why;
    // Folder creation comes first: when it fails, errno supplies the reason and the file is never
    // touched; otherwise write fills `why` itself.
    if (!os::makeFolders(kFolder))
        why = describeFileError(errno);
    else if (file.write(text, why))
        return true;
    Log::error("Unable to write options file. (%s)", why.c_str());
    return false;
}
