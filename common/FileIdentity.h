// What tells one file from another at a path, for code that must know later
// whether the file it saw is still the one there: its inode, and the size and
// time of the last change of its bytes, so that a file written over in place
// (by hand, or by a program that does not replace it whole) is another. Not
// the device, whose number may change from one start of the system to the
// next.
#pragma once

#include <string>

#include <sys/stat.h>

struct FileIdentity {
    unsigned long long inode = 0;
    long long size = -1;
    long long changed = 0;  // nanoseconds
    bool operator==(const FileIdentity&) const = default;
};

// The identity of what stands at `path`, links followed; false, `out` as it
// was, when nothing can be looked at there. `regular`, when given, tells
// whether a regular file stands there.
inline bool identityOf(const std::string& path, FileIdentity& out, bool* regular = nullptr)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    out = {static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
           static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
    if (regular)
        *regular = S_ISREG(st.st_mode);
    return true;
}
