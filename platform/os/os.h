// What the programs need of the operating system, with the Windows file
// semantics they were written against kept in one place:
//  - text-mode writes ("wt", "at") store every "\n" as CR LF;
//  - "\\" in a path is a separator;
//  - wildcards follow Windows rules ("*.*" matches every name, case ignored);
//  - listings come sorted by name without regard to case;
//  - a path that does not exist with its exact case falls back to a
//    case-insensitive match, so data authored on Windows loads.
// Program code reaches files, folders, processes and the clock only here.
// Every function may be called from any thread; none keeps state.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// ---- paths ---------------------------------------------------------------

// The path with every "\\" turned into "/".
std::string toNativeSeparators(std::string_view path);

// The path to hand to the system: separators mapped, and, where the exact
// path does not exist, each missing component replaced by the one entry of
// its folder that matches it without regard to case (the first in sorted
// order when several do). Components that match nothing are kept as given.
std::string resolvePath(std::string_view path);

bool exists(std::string_view path);
bool isFile(std::string_view path);  // exists and is not a folder
bool isFolder(std::string_view path);

// The absolute, lexically normal form of the path (no ".", "..", "//"), or
// "" when the current folder cannot be read.
std::string absolutePath(std::string_view path);

// The process's current folder, without a trailing separator; "" on failure.
std::string currentFolder();

// Creates the folder (and missing parents). True when it exists afterwards;
// else false with errno set.
bool makeFolders(std::string_view path);

// Removes a file (not a folder). True when it was removed.
bool removeFile(std::string_view path);

// Renames `from` over `to`, replacing `to` atomically when it exists.
bool replaceFile(std::string_view from, std::string_view to);

// True when both paths name the same existing file (same device and inode),
// however they are spelled.
bool sameFile(std::string_view a, std::string_view b);

// Where a write that replaces the file at `path` whole belongs, so that a
// symbolic link there stays a link: the file the link names (through any
// further links, a relative one taken from the link's own folder), else
// the resolved path itself. False with errno set (ELOOP) when the links
// do not end.
bool linkTarget(std::string_view path, std::string& target);

// ---- files ---------------------------------------------------------------

// What stands at a path, links followed: File for a regular file and for
// nothing at all (or nothing that can be looked at).
enum class FileKind { File, Folder, Pipe, Socket, Device };
FileKind kindAt(std::string_view path);

// fopen with the Windows mode letters: "t" (text) makes a writing stream
// store "\n" as CR LF; "b" and "t" are otherwise ignored. Reading is never
// translated: readers accept CR LF and LF. The descriptor is close-on-exec.
// Returns null on failure, with errno set.
std::FILE* openFile(std::string_view path, const char* mode);

// Opens an existing regular file for reading, without ever waiting on what
// stands at `path`: a pipe that no one writes to or a device is refused at
// once, as a folder is. The descriptor (close-on-exec), or -1 with errno
// set; `found` then tells what stood there instead of a file (errno EISDIR
// for a folder, EINVAL for the rest), and stays File for other failures.
int openRegular(std::string_view path, FileKind& found);
// The same as a reading stream ("r").
std::FILE* openRegularFile(std::string_view path, FileKind& found);
// The same for reading and writing; nothing is created.
int openRegularForWriting(std::string_view path, FileKind& found);

// True when `path` (links followed) names the file open at `fd`, however
// it is spelled: the same device and inode.
bool namesOpenFile(std::string_view path, int fd);

// Why a file could not be used, for a message: what stands in its place
// when that is no regular file ("a folder stands in its place"), else the
// system's reason for `error`.
std::string describeFileError(int error, FileKind found = FileKind::File);
// What stands in a file's place, in those words; null for a file.
const char* describeFileKind(FileKind found);
// Why `path` cannot be opened as a regular file for reading, in those
// words; empty when it can.
std::string whyUnreadable(std::string_view path);

// Which file an open stream writes to, and its size on disk: two stamps
// are equal only for the same file at the same size.
struct FileStamp {
    unsigned long long device = 0, inode = 0;
    long long size = -1;
    bool operator==(const FileStamp&) const = default;
};
// False when the stream's file cannot be looked at.
bool stampOf(std::FILE* file, FileStamp& out);

// ---- locks on an open file ------------------------------------------------

// Advisory locks on single bytes of a file, held by the open file itself (all
// its descriptors, a forked child's copies too), never by a name or a
// process: they stay with the file through renames, and end when its last
// descriptor closes, however the process ends. Only those who take them are
// held off; an open file's own locks never hold it off.

// Tries `attempt` (0 once it has what it takes, EWOULDBLOCK while another
// holds that, else the system's reason) until it succeeds, or until `bound`
// has passed since the first try found it held: blocking sleeps between
// tries, the first of which is an os::fileStep "wait for lock" on `path`
// (the time spent in a test's hook does not count against the bound). 0,
// EWOULDBLOCK, or the reason.
int lockWithin(const std::function<int()>& attempt, const std::string& path, std::chrono::milliseconds bound);

// Takes a lock on byte `byte` of the file open at `fd`, shared or
// exclusive, as lockWithin does (`path` names the file for the step).
int lockByte(int fd, long long byte, bool exclusive, std::chrono::milliseconds bound, const std::string& path);
void unlockByte(int fd, long long byte);
// Whether another open file than `fd`'s holds a lock on the byte; false
// also where the file system cannot tell.
bool byteLockedElsewhere(int fd, long long byte);

// ---- listings ------------------------------------------------------------

struct DirEntry {
    std::string name;
    bool isFolder = false;
};

// Windows wildcard match: "*" any run, "?" one character, letter case
// ignored; "*.*" matches every name, dotted or not.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Lists the entries of a folder that match a pattern such as
// "Scenes/*.*" or "Translations\\*.ini" (folder part optional), sorted by
// name without regard to case. "." and ".." are never listed.
// False when the folder cannot be read or nothing matches.
bool listMatching(std::string_view pattern, std::vector<DirEntry>& out);
// Why `folder` cannot be read, in the system's words; empty when it can.
std::string whyUnlistable(std::string_view folder);

// ---- processes -----------------------------------------------------------

// Starts `program` with the given arguments (an argument vector, never a
// shell) in `workingFolder`, in a session of its own, with none of our
// descriptors but 0, 1 and 2. Does not wait: the child is reaped by a
// background thread when it ends. False when the program could not be run
// (missing, not executable, or the folder cannot be entered).
bool spawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder);

// The first executable file named `name` in the folders of $PATH; "" when
// there is none. A name with a separator is not searched.
std::string findProgram(const std::string& name);

// Whether a process with this id runs, other than this one (which asks,
// so it is not in the middle of anything the answer is about).
bool otherProcessRuns(long pid);

// ---- time ----------------------------------------------------------------

// The local time as "hh:mm:ss AM" (12-hour clock, leading zero); "" when the
// time cannot be formatted.
std::string localTimeText();

// ---- steps, for tests -----------------------------------------------------

// A test's look at each step of ours that changes the file system or opens a
// file whose place may change hands meanwhile ("create", "write", "flush",
// "flush folder", "link", "rename", "unlink", "open", "read link" for each
// link linkTarget follows), called just before the step with the path it is
// about, and before waiting for a lock that another holds ("wait for lock":
// a folder's, FolderLock.h, or a byte's, lockByte). The test may stop the
// process there or change what stands at the path. Steps taken inside the
// hook do not call it again. Program code never sets one.
using FileStepHook = std::function<void(std::string_view step, const std::string& path)>;
void setFileStepHook(FileStepHook hook);
// Called by the file code before each such step.
void fileStep(std::string_view step, const std::string& path);

}  // namespace os
