// Files that belong together (a video's two zone files, which pair zones by
// order alone) replaced so that every reader sees the old files or the new
// ones, also after a kill at any moment. Once every new file is whole on
// disk (and the old ones that may need putting back are kept), a small
// record beside the first file says which new file replaces which, and how
// to know each file again; it is flushed before the first file is replaced
// and removed after the last. Whoever next finds it, and may write there,
// takes the save to its end from it (or, when a file cannot take its place,
// puts every replaced file back); a reader that may not write reads the
// files it names. The next save or open of the files also clears what
// killed saves of them left, and only that. Built on the steps of File.h's
// writeFileAtomically (SaveSteps.h). One thread at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os/os.h"

// One of the files that writeFilesTogether replaces; `content` must outlive the call.
struct FileWrite {
    std::string path;
    std::string_view content;
    bool textMode = false;
};

// Replaces files that belong together, in the order given, so that every
// reader sees the old files or the new ones, also after a kill at any step.
// Each new file is written whole beside the file it replaces (a symbolic
// link stays a link: the file it names is replaced) before any old one is
// touched; a record beside the first, "<first>.saving", then names them
// until the last is in place, and whoever finds it later takes the save to
// its end (settleFilesTogether). When a file cannot take its place the ones
// already replaced are put back: on failure all old files stay as they
// were. Anything but a regular file in a file's place is refused before
// anything is written. A save cut short before is settled first. False on
// failure, with errno telling why, `failed` the index of the file that could
// not be written or replaced, and `found`, when given, what stood in its
// place when that was no regular file.
bool writeFilesTogether(const std::vector<FileWrite>& files, size_t& failed, os::FileKind* found = nullptr);

// What a reader of files that are replaced together (`paths`, in the
// writer's order) is to read, one for each: the path itself, or, while the
// record of a save cut short stands beside them, the file that save will
// leave in its place ("" for none). Writes nothing.
std::vector<std::string> filesTogetherToRead(const std::vector<std::string>& paths);

// Takes a save of `paths` together that was cut short to its end (or back,
// when a file cannot take its place), unless a running process is at it or
// this one may not write there, then removes what saves of them that were
// killed left beside them. True when no record of a save stands any more;
// else false with errno.
bool settleFilesTogether(const std::vector<std::string>& paths);

// Removes what killed saves of the files at `paths` (written through
// writeFileAtomically) left beside them, or beside the file a link there
// names: only the temporary names such a save makes, and only where the
// process named in one no longer runs.
void clearKilledSaves(const std::vector<std::string>& paths);
