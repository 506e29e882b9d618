// Files, folders, processes and local time on Linux, with the Windows file
// semantics the programs rely on. See os.h.
#include "os.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the child gets this process's environment.
extern char** environ;

namespace os {
namespace {

// ASCII only: bytes of multibyte UTF-8 characters pass unchanged, so other letters compare with
// their case.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// NTFS-like order: case folded first, exact bytes to break ties so the order is total.
bool lessNoCase(const std::string& a, const std::string& b)
{
    // E.g. "a" sorts before "B", and "AB" before "ab": equal when folded, same length, then byte
    // 0x41 is below 0x61.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(lowerAscii(a[i]));
        const unsigned char cb = static_cast<unsigned char>(lowerAscii(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    // A folded prefix sorts first, e.g. "ab" before "Abc".
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

bool statPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// The entry of `folder` whose name matches `name` without regard to case, or "".
std::string findNoCase(const std::string& folder, std::string_view name)
{
    // An empty folder means the working folder.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string best;
    while (dirent* e = ::readdir(dir)) {
        const std::string_view entry = e->d_name;
        if (entry == "." || entry == "..")
            continue;
        // When several entries differ only in case, the least by lessNoCase wins whatever order
        // readdir gives, e.g. "README" over "Readme".
        if (equalNoCase(entry, name) && (best.empty() || lessNoCase(std::string(entry), best)))
            best = entry;
    }
    ::closedir(dir);
    return best;
}

// ---- text-mode writing: "\n" stored as CR LF --------------------------------

ssize_t textWrite(void* cookie, const char* data, size_t size)
{
    // The cookie is the underlying stream opened by openFile.
    auto* out = static_cast<std::FILE*>(cookie);
    size_t start = 0;
    // Each run between newlines is written as is and each newline as CR LF, e.g. "a\nb" goes out
    // as "a", "\r\n", "b".
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\n')
            continue;
        if (i > start && std::fwrite(data + start, 1, i - start, out) != i - start)
            return -1;
        if (std::fwrite("\r\n", 1, 2, out) != 2)
            return -1;
        start = i + 1;
    }
    if (size > start && std::fwrite(data + start, 1, size - start, out) != size - start)
        return -1;
    // The caller's byte count is reported, not the larger count written, since the stream counts
    // what it was given.
    return static_cast<ssize_t>(size);
}

int textSeek(void* cookie, off64_t* offset, int whence)
{
    auto* out = static_cast<std::FILE*>(cookie);
    // Buffered bytes go out before the seek; offsets are those of the underlying file and so count
    // the CR bytes.
    if (std::fflush(out) != 0 || ::fseeko64(out, *offset, whence) != 0)
        return -1;
    *offset = ::ftello64(out);
    return *offset < 0 ? -1 : 0;
}

int textClose(void* cookie)
{
    auto* out = static_cast<std::FILE*>(cookie);
    // The close runs even when the flush fails, so the underlying stream always ends.
    const bool flushed = std::fflush(out) == 0;
    const bool closed = std::fclose(out) == 0;
    return (flushed && closed) ? 0 : -1;
}

}  // namespace

std::string toNativeSeparators(std::string_view path)
{
    std::string out(path);
    // Every backslash becomes a slash, so no name holding a backslash can be reached through these
    // functions.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string resolvePath(std::string_view path)
{
    std::string native = toNativeSeparators(path);
    struct stat st;
    // A path that exists as spelled, or an empty one, is returned without any case repair.
    if (native.empty() || statPath(native, st))
        return native;

    // Walk the components, repairing the case of each one that is missing.
    std::string resolved;
    size_t pos = 0;
    // An absolute path keeps its leading slash; a relative one starts empty, so lookups begin in
    // the working folder.
    if (native[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    bool lost = false;  // once a component matches nothing, keep the rest as given
    // `<=` lets the last component, or the empty one after a trailing slash, be handled, e.g.
    // "a/b" handles pos 0 and 2, then pos 4 ends the loop.
    while (pos <= native.size()) {
        size_t end = native.find('/', pos);
        if (end == std::string::npos)
            end = native.size();
        std::string part = native.substr(pos, end - pos);
        const bool last = end == native.size();
        // Empty components add nothing, so "a//b" becomes "a/b"; a trailing slash is kept.
        if (!part.empty()) {
            std::string candidate = resolved + part;
            // "." and ".." stay as given, and once a component is lost no lookup is made beneath
            // it.
            if (!lost && part != "." && part != ".." && !statPath(candidate, st)) {
                // E.g. "/Home/x" where only "/home" exists: "/Home" fails to stat and the folder's
                // entry "home" is used instead.
                std::string match = findNoCase(resolved, part);
                if (!match.empty())
                    candidate = resolved + match;
                else
                    lost = true;
            }
            resolved = candidate;
        }
        if (!last && (resolved.empty() || resolved.back() != '/'))
            resolved += '/';
        pos = end + 1;
    }
    return resolved;
}

bool exists(std::string_view path)
{
    struct stat st;
    return statPath(resolvePath(path), st);
}

bool isFile(std::string_view path)
{
    struct stat st;
    // Anything that is not a folder counts as a file here, pipes and devices included; stat
    // follows links.
    return statPath(resolvePath(path), st) && !S_ISDIR(st.st_mode);
}

bool isFolder(std::string_view path)
{
    struct stat st;
    return statPath(resolvePath(path), st) && S_ISDIR(st.st_mode);
}

std::string absolutePath(std::string_view path)
{
    std::error_code ec;
    // Made absolute against the working folder and normalized by text alone, so "a/../b" gives "b"
    // even when "a" is a link; errors give "".
    auto p = std::filesystem::absolute(std::filesystem::path(toNativeSeparators(path)), ec);
    if (ec)
        return {};
    return p.lexically_normal().string();
}

std::string currentFolder()
{
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

bool makeFolders(std::string_view path)
{
    std::error_code ec;
    // The result of create_directories is not used: success is a folder at the path afterwards, so
    // an existing folder succeeds and a file there fails with ENOTDIR.
    std::filesystem::create_directories(resolvePath(path), ec);
    if (isFolder(path))
        return true;
    errno = ec ? ec.value() : ENOTDIR;
    return false;
}

bool removeFile(std::string_view path)
{
    const std::string native = resolvePath(path);
    struct stat st;
    // Missing paths and folders give false without a call to unlink.
    if (!statPath(native, st) || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(native.c_str()) == 0;
}

bool replaceFile(std::string_view from, std::string_view to)
{
    // rename replaces an existing target; across file systems it fails with EXDEV.
    return ::rename(resolvePath(from).c_str(), resolvePath(to).c_str()) == 0;
}

bool sameFile(std::string_view a, std::string_view b)
{
    struct stat sa, sb;
    if (!statPath(resolvePath(a), sa) || !statPath(resolvePath(b), sb))
        return false;
    // Same device and inode, so hard links and paths through symlinks count as the same file.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool linkTarget(std::string_view path, std::string& target)
{
    std::string current = resolvePath(path);
    // At most 40 links are followed, then ELOOP.
    for (int links = 0; links < 40; ++links) {
        struct stat st;
        char named[4096];
        // A path that is not a link, or that lstat cannot see, is the target; so a missing path,
        // or a dangling link's missing end, gives true.
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = std::move(current);
            return true;
        }
        // Another program may put a file in the link's place, or take the
        // link away, between the look and the reading: then look again.
        fileStep("read link", current);
        const ssize_t length = ::readlink(current.c_str(), named, sizeof named);
        // EINVAL (no longer a link) and ENOENT (gone) look again; each retry uses up one of the 40
        // rounds.
        if (length < 0 && (errno == EINVAL || errno == ENOENT))
            continue;
        if (length < 0)
            return false;
        // A full buffer may hide a longer target, so it is refused.
        if (size_t(length) == sizeof named) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string_view next(named, size_t(length));
        const size_t slash = current.rfind('/');
        // A relative target is joined to the link's folder without normalizing, e.g. link "/a/b/l"
        // to "../c" gives "/a/b/../c".
        if (next.starts_with('/') || slash == std::string::npos)
            current = next;
        else
            current = current.substr(0, slash + 1).append(next);
    }
    errno = ELOOP;
    return false;
}

namespace {

FileKind kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Pipe;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    // Character and block devices, and any other kind, are Device.
    return S_ISREG(mode) ? FileKind::File : FileKind::Device;
}

// False, with errno and `found` set, for anything but a regular file.
bool isRegular(const struct stat& st, FileKind& found)
{
    found = kindOf(st.st_mode);
    if (found == FileKind::File)
        return true;
    // EISDIR for a folder, EINVAL for a pipe, socket or device.
    errno = found == FileKind::Folder ? EISDIR : EINVAL;
    return false;
}

}  // namespace

FileKind kindAt(std::string_view path)
{
    struct stat st;
    // A path that cannot be stat'ed reports File, so describeFileError falls back to the errno
    // text.
    return statPath(resolvePath(path), st) ? kindOf(st.st_mode) : FileKind::File;
}

namespace {

// The regular file at `path` opened with `access`, never waiting on what
// stands there.
int openRegularFor(std::string_view path, int access, FileKind& found)
{
    found = FileKind::File;
    const std::string native = resolvePath(path);
    // Looked at first, so that no pipe or device is opened at all.
    struct stat st;
    if (!statPath(native, st) || !isRegular(st, found))
        return -1;
    // Should another thing take the file's place meanwhile, the open does
    // not wait on it and the check below refuses it.
    fileStep("open", native);
    // O_NONBLOCK keeps the open from waiting on a pipe put in the file's place; O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(native.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Once the descriptor is known to be a regular file, O_NONBLOCK is cleared so reads wait as
    // usual; errno is kept across the close.
    if (::fstat(fd, &st) != 0 || !isRegular(st, found) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

int openRegular(std::string_view path, FileKind& found) { return openRegularFor(path, O_RDONLY, found); }

int openRegularForWriting(std::string_view path, FileKind& found) { return openRegularFor(path, O_RDWR, found); }

bool namesOpenFile(std::string_view path, int fd)
{
    struct stat named, open;
    // the exact name first, as resolvePath looks, without looking twice
    const bool found = statPath(toNativeSeparators(path), named) || statPath(resolvePath(path), named);
    // True only when the name now leads to the very file the descriptor has open, so a file
    // renamed over it reads false.
    return found && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

std::FILE* openRegularFile(std::string_view path, FileKind& found)
{
    const int fd = openRegular(path, found);
    if (fd < 0)
        return nullptr;
    // On success the stream owns the descriptor and fclose closes it.
    std::FILE* file = ::fdopen(fd, "r");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

const char* describeFileKind(FileKind found)
{
    switch (found) {
    case FileKind::Folder:
        return "a folder stands in its place";
    case FileKind::Pipe:
        return "a named pipe stands in its place";
    case FileKind::Socket:
        return "a socket stands in its place";
    case FileKind::Device:
        return "a device stands in its place";
    case FileKind::File:
        break;
    }
    // Null for File, so callers use the system's words.
    return nullptr;
}

std::string describeFileError(int error, FileKind found)
{
    if (const char* kind = describeFileKind(found))
        return kind;
    return std::system_category().message(error);
}

std::string whyUnreadable(std::string_view path)
{
    FileKind found;
    const int fd = openRegular(path, found);
    // An empty result means the file opens for reading.
    if (fd < 0)
        return describeFileError(errno, found);
    ::close(fd);
    return {};
}

bool stampOf(std::FILE* file, FileStamp& out)
{
    struct stat st;
    if (!file || ::fstat(::fileno(file), &st) != 0)
        return false;
    // Device, inode and size only; no time is taken.
    out = FileStamp{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                    static_cast<long long>(st.st_size)};
    return true;
}

std::FILE* openFile(std::string_view path, const char* mode)
{
    if (!mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string native = resolvePath(path);
    struct stat st;
    // A folder is refused with EISDIR before fopen can hand it out as a stream.
    if (statPath(native, st) && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }

    bool text = false;
    std::string base;  // the mode without "t" and "b", plus close-on-exec
    // E.g. "wt" gives base "w" with text set and "rb" gives "r"; after the 'e' below they become
    // "we" and "re".
    for (const char* m = mode; *m; ++m) {
        if (*m == 't')
            text = true;
        else if (*m != 'b')
            base += *m;
    }
    const bool writing = base.find_first_of("wa+") != std::string::npos;
    base += 'e';

    std::FILE* file = std::fopen(native.c_str(), base.c_str());
    // Reading streams and binary writes are returned as opened: CR bytes read through unchanged.
    if (!file || !text || !writing)
        return file;

    cookie_io_functions_t io{};
    io.write = textWrite;
    io.seek = textSeek;
    io.close = textClose;
    // The cookie's mode drops the trailing 'e', which only concerns the underlying descriptor.
    std::string cookieMode = base.substr(0, base.size() - 1);
    std::FILE* wrapped = ::fopencookie(file, cookieMode.c_str(), io);
    if (!wrapped) {
        // On failure the underlying stream is closed, so nothing leaks.
        std::fclose(file);
        return nullptr;
    }
    return wrapped;
}

int lockWithin(const std::function<int()>& attempt, const std::string& path, std::chrono::milliseconds bound)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline{};
    std::chrono::milliseconds pause(1);
    for (bool waited = false;;) {
        const int error = attempt();
        // Interrupted tries are repeated at once and start no wait.
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK)
            return error;
        if (!waited) {
            waited = true;
            fileStep("wait for lock", path);
            // The deadline starts only after the first busy try and the hook, so a bound of 0
            // gives exactly one try.
            deadline = Clock::now() + bound;
        }
        const auto now = Clock::now();
        if (now >= deadline)
            return EWOULDBLOCK;
        // A holder holds for a save, an open or a write of log entries:
        // short pauses that grow a little keep the wait after its end short
        // without spinning.
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        // Pauses grow 1, 2, 4, 8, 16, then stay at 20 ms; the last is cut to the time left, so a
        // final try runs at the deadline.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

namespace {

struct flock byteRange(short type, long long byte)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    // One byte at the absolute offset `byte`.
    range.l_start = off_t(byte);
    range.l_len = 1;
    return range;
}

}  // namespace

int lockByte(int fd, long long byte, bool exclusive, std::chrono::milliseconds bound, const std::string& path)
{
    return lockWithin(
        [&] {
            struct flock range = byteRange(exclusive ? F_WRLCK : F_RDLCK, byte);
            // OFD locks belong to the open file description, so two separate opens in one process
            // conflict as two processes do; F_OFD_SETLK never waits.
            if (::fcntl(fd, F_OFD_SETLK, &range) == 0)
                return 0;
            // EAGAIN and EACCES both mean a conflicting lock, mapped to EWOULDBLOCK so lockWithin
            // waits and retries.
            return errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
        },
        path, bound);
}

void unlockByte(int fd, long long byte)
{
    // The result is not checked.
    struct flock range = byteRange(F_UNLCK, byte);
    ::fcntl(fd, F_OFD_SETLK, &range);
}

bool byteLockedElsewhere(int fd, long long byte)
{
    // the lock that would conflict with an exclusive one: any but this file's
    struct flock range = byteRange(F_WRLCK, byte);
    // GETLK leaves l_type as F_UNLCK when nothing conflicts; locks held through this same
    // description never conflict and so read as free.
    return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

bool wildcardMatch(std::string_view pattern, std::string_view name)
{
    // Either pattern matches every name, names without a dot included.
    if (pattern == "*.*" || pattern == "*")
        return true;
    // Iterative glob with one back-track point for the last "*".
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    // E.g. "a*c" against "abc": 'a' matches, the star marks p=1, n=1, 'c' fails on 'b', the
    // back-track sets p=2, n=2, and 'c' matches.
    while (n < name.size()) {
        // "*" first: a name may hold a "*" itself, which must not use it up.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool listMatching(std::string_view pattern, std::vector<DirEntry>& out)
{
    const std::string native = toNativeSeparators(pattern);
    const size_t slash = native.rfind('/');
    // The folder keeps its trailing slash; only it is case-repaired, while the mask is matched by
    // wildcardMatch without regard to case.
    std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
    const std::string mask = slash == std::string::npos ? native : native.substr(slash + 1);
    if (!folder.empty())
        folder = resolvePath(folder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';

    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    std::vector<DirEntry> found;
    while (dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == ".." || !wildcardMatch(mask, name))
            continue;
        DirEntry entry;
        entry.name = std::string(name);
        // d_type spares a stat; an unknown type or a link is stat'ed, following the link, to learn
        // whether it leads to a folder.
        if (e->d_type == DT_DIR) {
            entry.isFolder = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            entry.isFolder = statPath(folder + entry.name, st) && S_ISDIR(st.st_mode);
        }
        found.push_back(std::move(entry));
    }
    ::closedir(dir);
    // No match gives false with `out` untouched; matches are sorted and appended after what `out`
    // already holds.
    if (found.empty())
        return false;
    std::sort(found.begin(), found.end(),
              [](const DirEntry& a, const DirEntry& b) { return lessNoCase(a.name, b.name); });
    out.insert(out.end(), found.begin(), found.end());
    return true;
}

std::string whyUnlistable(std::string_view folder)
{
    DIR* dir = ::opendir(resolvePath(folder).c_str());
    if (!dir)
        return std::system_category().message(errno);
    ::closedir(dir);
    return {};
}

bool spawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder)
{
    if (program.empty())
        return false;
    // The child changes folder before it runs the program, so name it absolutely.
    const std::string path = absolutePath(resolvePath(program));
    const std::string folder = workingFolder.empty() ? std::string() : resolvePath(workingFolder);
    // A missing program, or a working folder that is not a folder, fails before any spawn.
    if (path.empty() || !isFile(path) || (!folder.empty() && !isFolder(folder)))
        return false;

    std::vector<std::string> args;
    args.reserve(arguments.size() + 1);
    // argv[0] is the absolute path.
    args.push_back(path);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The child keeps only descriptors 0, 1 and 2.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    // The child starts with nothing blocked, SIGPIPE and SIGCHLD at their defaults, and in a new
    // session away from this terminal's signals.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return false;

    // The caller does not wait; reap the child so it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        // Waits through EINTR; the status is discarded.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // Names with a slash, an empty name, or no PATH give "".
    if (name.empty() || name.find('/') != std::string::npos || !path)
        return {};
    std::string_view rest = path;
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty())
            continue;  // an empty entry would mean the current folder
        const std::string candidate = std::string(folder) + "/" + name;
        // The first candidate in PATH order that is not a folder and is executable wins.
        if (isFile(candidate) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool otherProcessRuns(long pid)
{
    // Nonpositive ids, this process's own id, and ids that do not fit pid_t give false; kill with
    // 0 or -1 would address process groups.
    if (pid <= 0 || pid == long(::getpid()) || pid != long(pid_t(pid)))
        return false;
    // Signal 0 checks without sending; EPERM means the process exists under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

std::string localTimeText()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!::localtime_r(&now, &local))
        return {};
    char text[64];
    // 12-hour time with AM or PM, e.g. "03:07:09 PM"; strftime gives 0 for text that does not fit,
    // and then the result is "".
    const size_t n = std::strftime(text, sizeof text, "%I:%M:%S %p", &local);
    return std::string(text, n);
}

namespace {

// Set by tests alone; the flag spares every step the lock when none is set.
std::atomic<bool> stepHooked{false};
std::mutex stepHookMutex;
FileStepHook stepHook;
// Per thread, so file steps made by a hook do not call the hook again.
thread_local bool inStepHook = false;

}  // namespace

void setFileStepHook(FileStepHook hook)
{
    const std::lock_guard<std::mutex> lock(stepHookMutex);
    stepHook = std::move(hook);
    // The flag mirrors whether a hook is set; this release pairs with the acquire in fileStep.
    stepHooked.store(bool(stepHook), std::memory_order_release);
}

void fileStep(std::string_view step, const std::string& path)
{
    if (!stepHooked.load(std::memory_order_acquire) || inStepHook)
        return;
    FileStepHook hook;
    {
        const std::lock_guard<std::mutex> lock(stepHookMutex);
        // Copied under the lock and called outside it, so a hook may call setFileStepHook, and a
        // hook replaced meanwhile still finishes its call.
        hook = stepHook;
    }
    if (!hook)
        return;
    const int error = errno;  // a step's caller may still read it
    inStepHook = true;
    hook(step, path);
    inStepHook = false;
    errno = error;
}

}  // namespace os
