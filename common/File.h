// The programs' one way of reading and writing a file: a thin object around
// a C stdio stream that logs when it is used without an open stream, and the
// static path and folder helpers. Held by std::shared_ptr; one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "os/os.h"

class File {
public:
    static std::shared_ptr<File> create();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Modes "rt", "wt", "rb", "wb" (and any other fopen mode). Text-mode
    // writing stores "\n" as CR LF. The binary modes make writeString store
    // the terminating NUL. Closes the current stream first.
    bool open(const std::string& path, const char* mode);
    // False when flushing or closing reported an error (a failed write that
    // stdio had buffered); the stream is gone either way.
    bool close();
    bool isOpen() const { return handle != nullptr; }

    bool read(void* buffer, size_t count);
    // Allocates `count` chars into a null `buffer` (the caller frees it with
    // delete[]), then reads into it.
    bool readBuffer(char*& buffer, size_t count);
    bool writeU32(uint32_t value);
    bool write(const void* data, size_t count);
    bool writeString(const std::string& text);
    // Size in bytes, the read position left where it was; -1 when the stream
    // cannot tell or the file is larger than INT_MAX.
    int getSize();

    // Current folder with a trailing separator.
    static std::string getCurrentFolder();
    // Appends "\\" when the path holds a backslash, else "/", unless it
    // already ends with that separator.
    static std::string addTrailingSeparator(const std::string& path);
    static std::string getFileName(const std::string& path);              // no folder, no extension
    static std::string getFileNameAndExtension(const std::string& path);  // no folder
    static std::string getFolder(const std::string& path);                // with trailing separator, or ""
    // Files (not folders) matching a pattern such as "folder/*.ini", sorted
    // by name without regard to case. Empties `out`; false when none match.
    static bool listFiles(const std::string& pattern, std::vector<std::string>& out);
    // Sub-folders of a folder, appended to `out` in sorted order; false when
    // the folder cannot be read.
    static bool listFolders(const std::string& folder, std::vector<std::string>& out);

private:
    File() = default;
    bool checkHandle() const;

    std::FILE* handle = nullptr;
    bool writeNul = false;
};

// Writes `size` bytes of `data` into the open descriptor at `offset`, going
// on after short writes and interruptions. False with errno set when a write
// fails (ENOSPC when one takes nothing); `done` says how many were written.
bool writeAllAt(int fd, const char* data, size_t size, long long offset, size_t& done);

// Writes a file whole or not at all: the text goes to a temporary file in
// the same folder ("<path>.<pid>-<n>.tmp"), is flushed to disk and checked,
// then renamed over `path`. A symbolic link at `path` stays a link: the file
// it names is written, from beside that file. Anything but a regular file
// found there (a folder, a named pipe, a socket, a device) is refused, never
// replaced and never opened: looked for before anything is written, and
// again just before the rename (a link that names another file by then is
// followed, the new file written anew beside that one). On failure the old
// file is left as it was, false is returned and errno tells why; `found`,
// when given, tells what stood in the file's place when that kept the new
// file out. Without `toDisk` the flush is left to the system: the file is
// still whole after a killed process, though not after a power cut.
bool writeFileAtomically(const std::string& path, const std::string& content, bool textMode, bool toDisk = true,
                         os::FileKind* found = nullptr);

// Keeps the regular file at `path` beside it, under the first free name of
// "<path>.<tag>", "<path>.<tag>-2", ... (an existing file is never
// replaced): a second name of the same file (a hard link, no byte moves)
// where one can be made, else a copy of its bytes, flushed to disk. Either
// is made under a temporary name first ("<path>.<pid>-<n>.tmp", which the
// next save of the file clears after a kill) and takes its name whole. The
// name used; "" when the file could not be kept, with errno set (ENOENT:
// there is no file to keep) and `found`, when given, telling what stood
// there instead of a file; nothing is left behind then.
std::string keepBeside(const std::string& path, const std::string& tag, os::FileKind* found = nullptr);

// Copies the regular file `source` into the new file `copy` (which must
// not exist: EEXIST leaves it alone), the same bytes at the same places,
// its holes kept as holes, flushed to disk, under `copy`'s name only once
// whole: 0, or the error that stopped it, with nothing left behind. `found`
// as for keepBeside.
int copyIntoNewFile(const std::string& source, const std::string& copy, os::FileKind* found = nullptr);

// Why a file could not be used, for Log.html (os/os.h).
using os::describeFileError;

// The editor's UI language ("English" unless the shared settings say otherwise).
extern std::string languageName;

// The folders of "Scenes/" that hold a file "Scene.xml" and no file
// "Replaced" (a folder of that name hides nothing), in listing order. False
// when "Scenes/" cannot be read.
bool listSceneFolders(std::vector<std::string>& names);

// Window skins: the skin folder, and a skin file of the UI language with the
// English fall-back, relative to the skin folder.
std::wstring getSkinFolder();
std::wstring getLocalizedSkinFile(const std::string& file);
