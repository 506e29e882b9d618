// A program-wide service held by shared pointer: set at start-up, reset
// (empty) at shut-down, read through copies. Any thread may call it; an
// object handed out stays alive as long as its copy does.
#pragma once

#include <memory>
#include <mutex>

template <typename T>
class ProgramWide {
public:
    std::shared_ptr<T> get() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pointer;
    }

    void set(std::shared_ptr<T> object)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            pointer.swap(object);
        }
        // the previous object, if this was its last holder, ends here,
        // outside the lock
    }

private:
    mutable std::mutex mutex;
    std::shared_ptr<T> pointer;
};
