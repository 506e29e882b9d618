// One running copy of a program per user: an advisory lock (flock) on a
// file in $XDG_RUNTIME_DIR (else /tmp). The lock ends with the process, so
// a crashed copy never blocks the next start.
#pragma once

#include <memory>
#include <string>

namespace os {

class InstanceLock {
public:
    // Takes the lock of `name` (letters, digits, '-', '_', '.'; no
    // separators). Empty when another process holds it, or when the name is
    // unsafe or the lock file cannot be opened.
    static std::unique_ptr<InstanceLock> acquire(const std::string& name);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // The lock file's path for `name` (for messages and tests).
    static std::string pathFor(const std::string& name);

private:
    explicit InstanceLock(int descriptor) : descriptor(descriptor) {}
    int descriptor;
};

// True when `name` may become one component of a path or an object name:
// not empty, not "." or "..", only letters, digits, '-', '_' and '.'.
bool isPlainName(const std::string& name);

}  // namespace os
