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
// writeFileAtomically (SaveSteps.h).
//
// One writer at a time: a save, and a settle, hold the lock of the folder of
// the first file (os::FolderLock, re-entrant within a thread) from before
// they look for a record to after they clear up, and so does every writer
// of one of the files alone: a record, or a name a save makes, found while
// holding it is a killed save's, whatever process now has its writer's id.
// Where the folder gives no lock (a folder the user may write in but not
// list, a network file system without locks), a save still never mixes its
// files with another's: a record never replaces another, so the second of
// two saves finds the first's record and is refused; there, and only there,
// a record or a name whose writer's id runs is left alone.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os/FolderLock.h"
#include "os/os.h"

// One of the files that writeFilesTogether replaces; `content` must outlive the call.
struct FileWrite {
    std::string path;
    std::string_view content;
    bool textMode = false;
};

// How long a save or an open waits while another holds the files before it
// is refused. A save of a ten-minute video's zones takes about 0.15 s here;
// this is twenty of those, for a slow or busy disk, and still short enough
// that an editor waiting on its one thread does not seem to hang.
constexpr std::chrono::milliseconds kFilesTogetherWait{3000};

// The lock every writer of the files at `paths` takes, held for as long as
// the result lives: an open holds it across its settle and its reads, so it
// reads one save's files. Waits up to kFilesTogetherWait while another
// holds it. Unavailable where the folder gives no lock.
os::FolderLock lockFilesTogether(const std::vector<std::string>& paths);

// The folder whose lock lockFilesTogether takes for the files at `paths`
// (that of the file the first names, links followed; "" the working
// folder): one lock serves every set of files whose first lies there.
// False when there are no paths, or, with errno, when links there do not end.
bool filesTogetherLockFolder(const std::vector<std::string>& paths, std::string& folder);

// What stopped writeFilesTogether, besides errno.
struct TogetherFailure {
    os::FileKind found = os::FileKind::File;  // what stood in the failed file's place, when no regular file
    bool taken = false;  // another held the files through the whole wait (EWOULDBLOCK), or,
                         // where no lock can be had, another's save of them was under way (EBUSY)
    size_t sameAs = SIZE_MAX;                 // the earlier file that the failed one is too (EINVAL)
};

// Replaces files that belong together, in the order given, so that every
// reader sees the old files or the new ones, also after a kill at any step.
// Each new file is written whole beside the file it replaces (a symbolic
// link stays a link: the file it names is replaced) before any old one is
// touched; a record beside the first, "<first>.saving", then names them
// until the last is in place, and whoever finds it later takes the save to
// its end (settleFilesTogether). When a file cannot take its place the ones
// already replaced are put back: on failure all old files stay as they
// were. Anything but a regular file in a file's place, and two places that
// name one file, are refused before anything is written; so is a save while
// another holds the files through the whole wait, or, where the folder gives
// no lock, while another's save of them runs. A save cut short before is
// settled first. When an old file can be neither put back nor set aside, the
// record stays to name it, and saves are refused until a settle puts it
// back. False on failure, with errno telling why, `failed` the index of the
// file that could not be written or replaced, and `failure`, when given,
// what else stopped it.
bool writeFilesTogether(const std::vector<FileWrite>& files, size_t& failed, TogetherFailure* failure = nullptr);

// What a reader of files that are replaced together (`paths`, in the
// writer's order) is to read, one for each: the path itself, or, while the
// record of a save cut short stands beside them, the file that save will
// leave in its place ("" for none). Writes nothing.
std::vector<std::string> filesTogetherToRead(const std::vector<std::string>& paths);

// How often a reader that takes no lock resolves a name again at one open.
constexpr int kResolvesAtAnOpen = 8;

// Opens file `index` of `paths` for a reader that takes no lock: `open` is
// given what filesTogetherToRead names ("" for no file) and says whether it
// opened it. A save may move or remove that name between the look and the
// open (its new file renamed into place, a kept old file put back): a name
// gone at the open (errno ENOENT) is resolved again, up to
// kResolvesAtAnOpen times, and only a name that resolves to itself again
// counts as no file. The result of the last `open`, errno as it left it.
bool openFileTogether(const std::vector<std::string>& paths, size_t index,
                      const std::function<bool(const std::string& path)>& open);

// openFileTogether with os::openRegularFile (never waiting on what stands
// in a file's place): the stream, or null with errno and `found` telling
// what stood there when that was no regular file. `path` is the name opened
// or last tried ("" for no file).
std::FILE* openRegularFileTogether(const std::vector<std::string>& paths, size_t index, std::string& path,
                                   os::FileKind& found);

// Takes a save of `paths` together that was cut short to its end (or back,
// when a file cannot take its place), then removes what saves of them that
// were killed left beside them (never an old file that a failed put-back
// set aside); under the files' lock (lockFilesTogether).
// True when no record of a save stands any more; else false with errno:
// EWOULDBLOCK when another held the files through the whole wait, EBUSY
// where no lock can be had and a running process has the record's writer's
// id, or the system's reason why this process may not write there.
bool settleFilesTogether(const std::vector<std::string>& paths);

// Removes what killed saves of the files at `paths` (written through
// writeFileAtomically) left beside them, or beside the file a link there
// names: only the temporary names such a save makes, and only where the
// process named in one no longer runs.
void clearKilledSaves(const std::vector<std::string>& paths);
