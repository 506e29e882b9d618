// What a user or another program may put where a program writes a file
// whole: a symbolic link to a file elsewhere, or something that is no file
// at all (a named pipe, a socket, a link to a device). For tests that put
// it there after the program has read the file, or while the program's new
// file is being written (through the file step hook).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "os/os.h"
#include "support/TempFolder.h"

enum class Stand { Link, Pipe, Socket, NullDevice };

struct StandCase {
    Stand stand;
    const char* name;
    const char* said;  // how a refusal names it; nullptr for the link, which is written through
};

inline const StandCase kStands[] = {
    {Stand::Link, "a link to a file elsewhere", nullptr},
    {Stand::Pipe, "a named pipe", "a named pipe stands in its place"},
    {Stand::Socket, "a socket", "a socket stands in its place"},
    {Stand::NullDevice, "a link to /dev/null", "a device stands in its place"},
};

// The device a NullDevice link names. Where the test may make devices (as
// root), a null device of its own in the program's folder (TMPDIR while a
// test program runs, removed at its end): a program that wrongly replaced
// what the link names, as it could as root, must not take the machine's
// /dev/null with it.
inline std::string nullDeviceNamed()
{
    static const std::string named = [] {
        const std::string own = (std::filesystem::temp_directory_path() / "null-device").string();
        struct stat st {};
        if (::lstat(own.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
            return own;
        return ::mknod(own.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0 ? own : std::string("/dev/null");
    }();
    return named;
}

// Puts `stand` at `path` (relative to the working folder, as the programs
// name their files), in place of what stood there: a link names `linked`.
inline bool putInPlace(Stand stand, const std::string& path, const std::string& linked)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
    switch (stand) {
    case Stand::Link:
        std::filesystem::create_symlink(linked, path, ec);
        return !ec;
    case Stand::NullDevice:
        std::filesystem::create_symlink(nullDeviceNamed(), path, ec);
        return !ec;
    case Stand::Pipe:
        return ::mkfifo(path.c_str(), 0666) == 0;
    case Stand::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return false;
        path.copy(address.sun_path, path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    }
    return false;
}

// Whether `stand` still stands at `path` as putInPlace left it.
inline bool standsInPlace(Stand stand, const std::string& path, const std::string& linked)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    switch (stand) {
    case Stand::Link:
        return fs::is_symlink(path, ec) && fs::read_symlink(path, ec) == linked;
    case Stand::NullDevice:
        return fs::is_symlink(path, ec) && fs::read_symlink(path, ec) == nullDeviceNamed() &&
               fs::is_character_file(nullDeviceNamed(), ec);
    case Stand::Pipe:
        return fs::is_fifo(fs::symlink_status(path, ec));
    case Stand::Socket:
        return fs::is_socket(fs::symlink_status(path, ec));
    }
    return false;
}

// Puts `stand` at `path` the first time a new file meant to replace it is
// written (the "write" step of a temporary file beside it), so that it takes
// the file's place while the program writes: for a child, whose hook goes
// with it.
inline void putInPlaceWhileTheNewFileIsWritten(Stand stand, const std::string& path, const std::string& linked)
{
    const std::string prefix = std::filesystem::path(path).filename().string() + ".";
    // each step calls a copy of the hook: what it did is kept outside it
    const auto done = std::make_shared<bool>(false);
    os::setFileStepHook([=](std::string_view step, const std::string& file) {
        const std::string name = std::filesystem::path(file).filename().string();
        if (*done || step != "write" || !name.starts_with(prefix) || !name.ends_with(".tmp"))
            return;
        *done = true;
        putInPlace(stand, path, linked);
    });
}
