#include "File.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include "Log.h"
#include "SaveSteps.h"
#include "Utility.h"
#include "os/os.h"

using saveSteps::kKeptSuffix;
using saveSteps::kNewSuffix;
using saveSteps::removeOurs;

std::string languageName = "English";

namespace {

struct PathParts {
    std::string drive, folder, name, extension;
};

// The standard Windows split: "C:" drive, folder up to the last separator,
// name up to the last dot, extension from it.
PathParts splitPath(const std::string& path)
{
    PathParts parts;
    size_t pos = 0;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        pos = 2;
    }
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos && slash >= pos) {
        parts.folder = path.substr(pos, slash + 1 - pos);
        pos = slash + 1;
    }
    const std::string rest = path.substr(pos);
    const size_t dot = rest.rfind('.');
    if (dot == std::string::npos) {
        parts.name = rest;
    } else {
        parts.name = rest.substr(0, dot);
        parts.extension = rest.substr(dot);
    }
    return parts;
}

// A suffix no file beside is likely to have yet; the callers claim the name
// exclusively and try another when it is taken.
std::string uniqueSuffix(const char* kind)
{
    static std::atomic<unsigned> counter{0};
    return formatString(".%d-%u%s", int(::getpid()), counter++, kind);
}

}  // namespace

long saveSteps::writerOf(std::string_view suffix, std::string_view kind)
{
    if (suffix.size() <= kind.size() + 3 || suffix[0] != '.' || !suffix.ends_with(kind))
        return 0;
    suffix = suffix.substr(1, suffix.size() - 1 - kind.size());
    const size_t dash = suffix.find('-');
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.size() <= 10 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string_view::npos || !digits(suffix.substr(0, dash)) || !digits(suffix.substr(dash + 1)))
        return 0;
    return std::strtol(std::string(suffix.substr(0, dash)).c_str(), nullptr, 10);
}

void saveSteps::removeOurs(const std::string& path)
{
    os::fileStep("unlink", path);
    ::unlink(path.c_str());
}

int saveSteps::nameWithoutReplacing(const std::string& ours, const std::string& name)
{
    os::fileStep("link", name);
    if (::link(ours.c_str(), name.c_str()) == 0) {
        removeOurs(ours);
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    os::fileStep("rename", name);
    return ::renameat2(AT_FDCWD, ours.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

namespace {

// A new, empty file next to `target` under a name no other file has, of the
// `kind` a save leaves (kNewSuffix, kKeptSuffix). It is created like any new
// file (`mode` under the process's umask), so the umask, which every
// thread's new files depend on, is never changed to learn it.
int createTemporaryFile(const std::string& target, std::string& name, mode_t mode = 0666,
                        const char* kind = kNewSuffix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + uniqueSuffix(kind);
        os::fileStep("create", name);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Copies the bytes of `in` (`size` of them) into `out` at the same places;
// what the file system holds as holes stays a hole: 0 or the error.
int copyKeepingHoles(int in, int out, off_t size)
{
    char buffer[65536];
    off_t at = 0;
    while (at < size) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;  // a hole to the end
        if (data < 0)
            return errno;
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > size)
            hole = size;
        for (at = data; at < hole;) {
            const ssize_t got = ::pread(in, buffer, size_t(std::min<off_t>(off_t(sizeof buffer), hole - at)), at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return errno;
            if (got == 0) {
                size = at;  // cut short meanwhile: the copy ends where the file now does
                break;
            }
            size_t done = 0;
            if (!writeAllAt(out, buffer, size_t(got), at, done))
                return errno;
            at += got;
        }
    }
    // a hole at the end has no bytes to write, but counts in the size
    return ::ftruncate(out, size) == 0 ? 0 : errno;
}

// The open regular file `in` copied into a new temporary file of `kind`
// beside `owner` (named in `temporary`), flushed to disk: 0, or the error
// that stopped it, with nothing left behind.
int copyIntoTemporary(int in, const struct stat& st, const std::string& owner, const char* kind,
                      std::string& temporary)
{
    const int out = createTemporaryFile(owner, temporary, st.st_mode & 0666, kind);
    if (out < 0)
        return errno;
    os::fileStep("write", temporary);
    int error = copyKeepingHoles(in, out, st.st_size);
    if (error == 0)
        os::fileStep("flush", temporary);
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error != 0)
        removeOurs(temporary);
    return error;
}

// The open regular file `in` found at `source` under a new temporary name
// of `kind` beside it (`temporary`): a second name of it, or, where the
// system makes no link (another file system, a file the user does not own,
// a file system without links), a copy of its bytes. 0 or the error, with
// nothing left behind.
int secondNameOrCopy(int in, const struct stat& st, const std::string& source, const char* kind,
                     std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = source + uniqueSuffix(kind);
        os::fileStep("link", temporary);
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            struct stat linked {};
            if (::stat(temporary.c_str(), &linked) == 0 && linked.st_dev == st.st_dev && linked.st_ino == st.st_ino)
                return 0;
            // another file took the path's place since it was opened: keep the one looked at
            removeOurs(temporary);
            break;
        }
        if (errno != EEXIST)
            break;
    }
    return copyIntoTemporary(in, st, source, kind, temporary);
}

// How many of the names "<file>.<tag>", "<file>.<tag>-2", ... are tried.
constexpr int kFreeNamesTried = 1000;

// Our whole file `ours` under the first free one of the names "<owner>.<tag>",
// "<owner>.<tag>-2", ...: 0 with the name in `name`, or the error, with
// `ours` still there and `name` "".
int nameFirstFree(const std::string& ours, const std::string& owner, const std::string& tag, std::string& name)
{
    int error = EEXIST;
    for (int number = 1; number <= kFreeNamesTried && error == EEXIST; ++number) {
        name = owner + "." + tag + (number > 1 ? "-" + std::to_string(number) : std::string());
        error = saveSteps::nameWithoutReplacing(ours, name);
    }
    if (error != 0)
        name.clear();
    return error;
}

// The open regular file `in` found at `source` kept under the first free
// name of `tag` beside it: a second name of it where one can be made, else
// a copy. The file is made whole under a temporary name of the kind a
// killed save leaves beside `source` (the next save of `source` clears it),
// and only then takes its name: a kill never leaves a part of the file, or
// another file, under that name. 0 with the name in `kept`, or the error,
// with nothing left behind.
int keepUnderFreeName(int in, const struct stat& st, const std::string& source, const std::string& tag,
                      std::string& kept)
{
    kept.clear();
    std::string temporary;
    if (const int error = secondNameOrCopy(in, st, source, kNewSuffix, temporary); error != 0)
        return error;
    const int error = nameFirstFree(temporary, source, tag, kept);
    if (error != 0)
        removeOurs(temporary);
    return error;
}

// Opens the regular file `source` for a copy: the descriptor and its
// details, or -1 with errno set (and `found`, when given).
int openForCopy(const std::string& source, struct stat& st, os::FileKind* found)
{
    os::FileKind kind = os::FileKind::File;
    const int in = os::openRegular(source, kind);
    if (found)
        *found = kind;
    if (in >= 0 && ::fstat(in, &st) != 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return -1;
    }
    return in;
}

}  // namespace

std::shared_ptr<File> File::create()
{
    return std::shared_ptr<File>(new (std::nothrow) File());
}

File::~File() { close(); }

bool File::open(const std::string& path, const char* mode)
{
    close();
    handle = os::openFile(path, mode);
    if (handle)
        writeNul = std::strchr(mode, 't') == nullptr;
    return handle != nullptr;
}

bool File::close()
{
    if (!handle)
        return true;
    const bool ok = std::fclose(handle) == 0;
    handle = nullptr;
    return ok;
}

bool File::checkHandle() const
{
    if (handle)
        return true;
    Log::error("FILE handle is invalid");
    return false;
}

bool File::read(void* buffer, size_t count)
{
    if (!checkHandle())
        return false;
    return std::fread(buffer, 1, count, handle) == count;
}

bool File::readBuffer(char*& buffer, size_t count)
{
    if (!checkHandle())
        return false;
    if (!buffer) {
        buffer = new (std::nothrow) char[count];
        if (!buffer)
            return false;
    }
    return read(buffer, count);
}

bool File::writeU32(uint32_t value)
{
    if (!checkHandle())
        return false;
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return std::fwrite(bytes, 4, 1, handle) == 1;
}

bool File::write(const void* data, size_t count)
{
    if (!checkHandle())
        return false;
    return std::fwrite(data, 1, count, handle) == count;
}

bool File::writeString(const std::string& text)
{
    if (!checkHandle())
        return false;
    if (text.empty())
        return true;
    return write(text.c_str(), text.size() + (writeNul ? 1 : 0));
}

int File::getSize()
{
    if (!checkHandle())
        return 0;
    const long start = std::ftell(handle);
    if (start < 0 || std::fseek(handle, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(handle);
    std::fseek(handle, start, SEEK_SET);
    if (end < 0 || end > INT_MAX)
        return -1;
    return static_cast<int>(end);
}

std::string File::getCurrentFolder() { return addTrailingSeparator(os::currentFolder()); }

std::string File::addTrailingSeparator(const std::string& path)
{
    const char separator = path.find('\\') != std::string::npos ? '\\' : '/';
    if (!path.empty() && path.back() == separator)
        return path;
    return path + separator;
}

std::string File::getFileName(const std::string& path) { return splitPath(path).name; }

std::string File::getFileNameAndExtension(const std::string& path)
{
    const PathParts parts = splitPath(path);
    return parts.name + parts.extension;
}

std::string File::getFolder(const std::string& path)
{
    const PathParts parts = splitPath(path);
    return parts.drive + parts.folder;
}

bool File::listFiles(const std::string& pattern, std::vector<std::string>& out)
{
    out.clear();
    std::vector<os::DirEntry> entries;
    if (!os::listMatching(pattern, entries))
        return false;
    for (const auto& entry : entries)
        if (!entry.isFolder)
            out.push_back(entry.name);
    return true;
}

bool File::listFolders(const std::string& folder, std::vector<std::string>& out)
{
    std::vector<os::DirEntry> entries;
    const std::string pattern = addTrailingSeparator(folder) + "*.*";
    if (!os::listMatching(pattern, entries))
        return os::isFolder(folder);  // an empty folder is not a failure
    for (const auto& entry : entries)
        if (entry.isFolder)
            out.push_back(entry.name);
    return true;
}

bool writeAllAt(int fd, const char* data, size_t size, long long offset, size_t& done)
{
    done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, off_t(offset) + off_t(done));
        if (n > 0) {
            done += size_t(n);
        } else if (n == 0) {
            errno = ENOSPC;
            return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool saveSteps::writeTemporaryFile(const std::string& target, std::string_view content, bool textMode, bool toDisk,
                        std::string& temporary)
{
    const int fd = createTemporaryFile(target, temporary);
    if (fd < 0)
        return false;
    int error = 0;  // the first failure's errno, which the caller may report
    const auto check = [&error](bool ok) {
        if (!ok && error == 0)
            error = errno;
        return ok;
    };
    // A file being replaced keeps the permissions its owner gave it.
    struct stat old {};
    bool ok = ::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || check(::fchmod(fd, old.st_mode & 07777) == 0);
    std::string bytes;
    if (textMode) {
        bytes.reserve(content.size() + content.size() / 16);
        for (char c : content) {
            if (c == '\n')
                bytes += '\r';
            bytes += c;
        }
        content = bytes;
    }
    os::fileStep("write", temporary);
    size_t done = 0;
    while (ok && done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = check(n > 0);
        if (ok)
            done += size_t(n);
    }
    if (ok && toDisk)
        os::fileStep("flush", temporary);
    ok = ok && (!toDisk || check(::fsync(fd) == 0));
    ok = check(::close(fd) == 0) && ok;
    if (!ok) {
        removeOurs(temporary);
        errno = error;
    }
    return ok;
}

int saveSteps::setAside(const std::string& ours, const std::string& target, std::string& name)
{
    return nameFirstFree(ours, target, kSetAsideTag, name);
}

bool saveSteps::keepForPuttingBack(const std::string& target, std::string& kept)
{
    kept.clear();
    struct stat st {};
    const int in = openForCopy(target, st, nullptr);
    if (in < 0)
        return errno == ENOENT;
    // Its name is new and no record names it before the keep ends: a kill
    // leaves it to the next save's clean-up, never in a reader's way.
    const int error = secondNameOrCopy(in, st, target, kKeptSuffix, kept);
    if (error != 0)
        kept.clear();
    ::close(in);
    errno = error;
    return error == 0;
}

namespace {

// Anything but a regular file at `target` (no link: links are followed
// before) is the user's: refused, with errno and `found` telling what it is.
bool regularPlace(const std::string& target, os::FileKind* found)
{
    const os::FileKind kind = os::kindAt(target);
    if (kind == os::FileKind::File)
        return true;
    if (found)
        *found = kind;
    errno = kind == os::FileKind::Folder ? EISDIR : EINVAL;
    return false;
}

// How often a save starts again beside another file because a link took the
// path's place, or was pointed elsewhere, while its new file was written.
constexpr int kPlacesTried = 4;

}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& content, bool textMode, bool toDisk,
                         os::FileKind* found)
{
    if (found)
        *found = os::FileKind::File;
    for (int place = 0; place < kPlacesTried; ++place) {
        // A link stays a link: the file it names is replaced, from beside it.
        std::string target;
        if (!os::linkTarget(path, target) || !regularPlace(target, found))
            return false;
        std::string temporary;
        if (!saveSteps::writeTemporaryFile(target, content, textMode, toDisk, temporary))
            return false;
        os::fileStep("rename", target);
        // Looked at again just before the rename, so that what took the
        // file's place while the new file was written is never replaced; only
        // what comes in the moment between this look and the rename would be.
        int error = 0;
        std::string now;
        if (!os::linkTarget(path, now)) {
            error = errno;
        } else if (now != target) {
            removeOurs(temporary);
            continue;  // a link names another file now: written anew beside that one
        } else if (!regularPlace(target, found)) {
            error = errno;
        } else if (os::replaceFile(temporary, target)) {
            return true;
        } else {
            error = errno;
            if (found)
                *found = os::kindAt(target);
        }
        removeOurs(temporary);
        errno = error;
        return false;
    }
    errno = EAGAIN;
    return false;
}

std::string keepBeside(const std::string& path, const std::string& tag, os::FileKind* found)
{
    const std::string source = os::resolvePath(path);
    struct stat st {};
    const int in = openForCopy(source, st, found);
    if (in < 0)
        return {};
    std::string name;
    const int error = keepUnderFreeName(in, st, source, tag, name);
    ::close(in);
    errno = error;
    return name;
}

int copyIntoNewFile(const std::string& source, const std::string& copy, os::FileKind* found)
{
    struct stat st {};
    const int in = openForCopy(os::resolvePath(source), st, found);
    if (in < 0)
        return errno;
    const std::string target = os::resolvePath(copy);
    std::string temporary;
    int error = copyIntoTemporary(in, st, target, kNewSuffix, temporary);
    ::close(in);
    if (error == 0 && (error = saveSteps::nameWithoutReplacing(temporary, target)) != 0)
        removeOurs(temporary);
    return error;
}

bool listSceneFolders(std::vector<std::string>& names)
{
    names.clear();
    std::vector<std::string> folders;
    if (!File::listFolders("Scenes/", folders))
        return false;
    for (const std::string& folder : folders) {
        const std::string base = "Scenes/" + folder + "/";
        if (os::isFile(base + "Scene.xml") && !os::isFile(base + "Replaced"))
            names.push_back(folder);
    }
    return true;
}

std::wstring getSkinFolder() { return L"UI/"; }

std::wstring getLocalizedSkinFile(const std::string& file)
{
    const std::string language = isSafeName(languageName) ? languageName : "English";
    if (os::isFolder("UI/" + language) && os::isFile("UI/" + language + "/" + file))
        return convertStringToWideString(language + "/" + file);
    return convertStringToWideString("English/" + file);
}
