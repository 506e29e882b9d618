// What an editor read of files it may replace later: each file as it knew
// it then (or that there was none), so that a save can tell whether another
// program has written them since. A file is known again by its identity
// (FileIdentity.h), links followed: a file replaced whole, or written over
// in place, is another. Main thread only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "FileIdentity.h"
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
        const std::vector<Seen> now = lookAt(paths);
        if (now == read_ || std::any_of(now.begin(), now.end(), [](const Seen& seen) { return seen.other; }))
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
    // What stood at a path when it was looked at.
    struct Seen {
        bool present = false;
        bool other = false;  // something stands there, but no regular file
        FileIdentity file;
        bool operator==(const Seen&) const = default;
    };

    static std::vector<Seen> lookAt(const std::vector<std::string>& paths)
    {
        std::vector<Seen> out;
        for (const std::string& path : paths) {
            Seen seen;
            bool regular = true;
            seen.present = identityOf(os::resolvePath(path), seen.file, &regular);
            seen.other = !regular;
            out.push_back(seen);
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
    std::vector<Seen> read_;
    std::vector<Seen> seen_;
};
