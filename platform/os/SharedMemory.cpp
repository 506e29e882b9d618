#include "SharedMemory.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SingleInstance.h"

namespace os {

std::unique_ptr<SharedMemory> SharedMemory::openOrCreate(const std::string& name, size_t size, bool& created)
{
    created = false;
    if (!isPlainName(name) || size == 0)
        return nullptr;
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
                ::close(fd);
                ::shm_unlink(objectName.c_str());
                return nullptr;
            }
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (fd < 0)
        return nullptr;

    struct stat st {};
    if (::fstat(fd, &st) != 0 || (size_t(st.st_size) < size && ::ftruncate(fd, off_t(size)) != 0)) {
        ::close(fd);
        return nullptr;
    }
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);  // the mapping keeps the object
    if (view == MAP_FAILED)
        return nullptr;
    return std::unique_ptr<SharedMemory>(new SharedMemory(static_cast<unsigned char*>(view), size));
}

bool SharedMemory::unlink(const std::string& name)
{
    return isPlainName(name) && ::shm_unlink(("/" + name).c_str()) == 0;
}

SharedMemory::~SharedMemory() { ::munmap(bytes, length); }

}  // namespace os
