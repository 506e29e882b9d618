// The steps a save takes beside the file it replaces, shared by the save of
// one file (File.cpp) and the save of files together (FilesTogether.cpp):
// the names it makes there, the new file written whole, the old one kept for
// putting back. Each step that changes the file system is an os::fileStep.
// For those two files alone, and for the log's page (Log.cpp), which puts a
// page in place by its own rules.
#pragma once

#include <string>
#include <string_view>

namespace saveSteps {

// The names a save makes beside the file it replaces: "<file>.<pid>-<n>.tmp"
// for the new file while it is written, "<file>.<pid>-<n>.old" for the old
// one kept to be put back. The writer's id in the name tells whoever finds
// one later whether a running process may still be at work on it.
constexpr const char* kNewSuffix = ".tmp";
constexpr const char* kKeptSuffix = ".old";

// The writer's id when `suffix` (what follows the file's own name) is one
// that a save makes with `kind`, else 0.
long writerOf(std::string_view suffix, std::string_view kind);

// Writes `content` whole into a new temporary file beside `target`, flushed
// (to disk with `toDisk`) and closed with every step checked; the file has
// the permissions of the one it is to replace. Its name in `temporary`; on
// failure false, errno saying why, and nothing left behind.
bool writeTemporaryFile(const std::string& target, std::string_view content, bool textMode, bool toDisk,
                        std::string& temporary);

// The file now at `target`, kept under a fresh name beside it so that it can
// be put back: a second name where the file system gives one, else a copy.
// `kept` is "" when there is no file to keep.
bool keepForPuttingBack(const std::string& target, std::string& kept);

// Removes a file of ours, a step like any other.
void removeOurs(const std::string& path);

// Gives our whole file `ours` the name `name` where nothing stands under it,
// never replacing what does: a second name where the system makes one (then
// `ours` goes), else a rename that replaces nothing. 0, or the error
// (EEXIST: the name is taken, left alone) with `ours` still there.
int nameWithoutReplacing(const std::string& ours, const std::string& name);

// An old file kept for putting back that could not be put back is set
// aside under "<target>.old" (or "<target>.old-2", ...), a name no save
// makes and no clean-up of killed saves touches: it may be the only copy
// of those bytes. 0 with the name in `name`, or the error with `ours`
// still there.
constexpr const char* kSetAsideTag = "old";
int setAside(const std::string& ours, const std::string& target, std::string& name);

}  // namespace saveSteps
