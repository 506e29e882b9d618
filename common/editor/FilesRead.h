// What an editor read of files it may replace later: each file as it knew
// it then (or that there was none), so that a save can tell whether another
// program has written them since. A file is known again by its inode and the
// size and time of the last change of its bytes, links followed: a file
// replaced whole, or written over in place, is another. Not by the device,
// whose number may change from one start of the system to the next.
// Main thread only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "os/os.h"

class FilesRead {
public:
    // Looks at the files now: what the reader then reads is what stands, or
    // a later file, which the next save finds changed (so a look before the
    // read never lets another program's save pass for this one's).
    void remember(const std::vector<std::string>& paths)
    {
        places_ = placesOf(paths);
        read_ = lookAt(paths);
        seen_.clear();
    }

    // Whether any files are remembered: a set made in memory, never read
    // from files, knows none, and its saves look at nothing.
    bool known() const { return !places_.empty(); }

    // Nothing is known: the next save looks at nothing.
    void forget()
    {
        places_.clear();
        read_.clear();
        seen_.clear();
    }

    // Whether the files at `paths` are still the ones remembered; true when
    // nothing is remembered of these paths (a set that was never read from
    // them), and when anything but a regular file stands at one (no program
    // saved that: the save refuses it, and says why). When they changed,
    // what stands now is kept for takeWhatWasSeen.
    bool unchangedAt(const std::vector<std::string>& paths)
    {
        if (places_.empty() || placesOf(paths) != places_)
            return true;
        const std::vector<Identity> now = lookAt(paths);
        if (now == read_ || std::any_of(now.begin(), now.end(), [](const Identity& id) { return id.other; }))
            return true;
        seen_ = now;
        return false;
    }

    // What the last look found changed becomes what was read, so the next
    // save replaces exactly that (and finds any later change again).
    void takeWhatWasSeen()
    {
        if (!seen_.empty())
            read_ = seen_;
        seen_.clear();
    }

private:
    struct Identity {
        bool present = false;
        bool other = false;  // something stands there, but no regular file
        unsigned long long inode = 0;
        long long size = 0;
        long long changed = 0;  // nanoseconds
        bool operator==(const Identity&) const = default;
    };

    static std::vector<Identity> lookAt(const std::vector<std::string>& paths)
    {
        std::vector<Identity> out;
        for (const std::string& path : paths) {
            Identity id;
            struct stat st {};
            if (::stat(os::resolvePath(path).c_str(), &st) == 0)
                id = {true, !S_ISREG(st.st_mode), static_cast<unsigned long long>(st.st_ino),
                      static_cast<long long>(st.st_size),
                      static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
            out.push_back(id);
        }
        return out;
    }

    // The paths as one spelling, so that a save names the files it read
    // however the two were reached.
    static std::vector<std::string> placesOf(const std::vector<std::string>& paths)
    {
        std::vector<std::string> out;
        for (const std::string& path : paths)
            out.push_back(os::absolutePath(os::resolvePath(path)));
        return out;
    }

    std::vector<std::string> places_;
    std::vector<Identity> read_;
    std::vector<Identity> seen_;
};
