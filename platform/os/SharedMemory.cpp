#include "SharedMemory.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SingleInstance.h"
#include "os.h"

namespace os {

namespace {

std::string systemWords(int error) { return std::system_category().message(error); }

// Where the system keeps the object shm_open names `objectName`.
std::string objectPath(const std::string& objectName) { return "/dev/shm" + objectName; }

// Whose block `objectName` is, when not this process's user: a block one
// user made is closed to the next user of the machine, and the system's
// words alone do not say so. Empty when it is ours or cannot be told.
std::string otherOwner(const std::string& objectName)
{
    struct stat st {};
    if (::stat(objectPath(objectName).c_str(), &st) != 0 || st.st_uid == ::geteuid())
        return {};
    passwd entry {};
    passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return "uid " + std::to_string(st.st_uid);
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::openOrCreate(const std::string& name, size_t size, bool& created,
                                                         std::string* why)
{
    created = false;
    const auto refuse = [why](std::string reason) {
        if (why)
            *why = std::move(reason);
        return nullptr;
    };
    if (!isPlainName(name))
        return refuse("a block is named with letters, digits, '-', '_' and '.' only");
    if (size == 0)
        return refuse(systemWords(EINVAL));
    const std::string objectName = "/" + name;

    int fd = -1;
    // two tries: another process may create the block between our open and
    // our exclusive create
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = ::shm_open(objectName.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd >= 0 || errno != ENOENT)
            break;
        fd = ::shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            created = true;
            if (::ftruncate(fd, off_t(size)) != 0) {
                const int error = errno;
                ::close(fd);
                ::shm_unlink(objectName.c_str());
                created = false;
                return refuse(systemWords(error));
            }
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        const int error = errno;
        // the system's words for a folder in the block's place are those
        // of a bad name
        std::string reason = describeFileError(error, kindAt(objectPath(objectName)));
        if (error == EACCES) {
            const std::string owner = otherOwner(objectName);
            if (!owner.empty())
                reason += "; it belongs to another user (" + owner + ")";
        }
        return refuse(reason);
    }

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(systemWords(error));
    }
    if (size_t(st.st_size) < size && ::ftruncate(fd, off_t(size)) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse("it is " + std::to_string(st.st_size) + " bytes, not the " + std::to_string(size) +
                      " it needs, and cannot be grown: " + systemWords(error));
    }
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int error = errno;
    ::close(fd);  // the mapping keeps the object
    if (view == MAP_FAILED)
        return refuse(systemWords(error));
    return std::unique_ptr<SharedMemory>(new SharedMemory(static_cast<unsigned char*>(view), size));
}

bool SharedMemory::unlink(const std::string& name)
{
    return isPlainName(name) && ::shm_unlink(("/" + name).c_str()) == 0;
}

SharedMemory::~SharedMemory() { ::munmap(bytes, length); }

}  // namespace os
