#include "SingleInstance.h"

#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace os {

bool isPlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

std::string InstanceLock::pathFor(const std::string& name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = (runtime && *runtime == '/') ? runtime : "/tmp";
    // /tmp is shared by every user: the user id keeps one user's lock from
    // blocking another's start
    if (folder == "/tmp")
        return folder + "/" + name + "-" + std::to_string(::getuid()) + ".lock";
    return folder + "/" + name + ".lock";
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(const std::string& name)
{
    if (!isPlainName(name))
        return nullptr;
    const std::string path = pathFor(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock()
{
    // closing the descriptor drops the lock; the file stays for the next run
    ::close(descriptor);
}

}  // namespace os
