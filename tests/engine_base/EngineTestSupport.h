// Helpers for the engine base tests: the regular expression of one engine
// message, and a scratch file that a death test's child can read too.
#pragma once

#include <string>

namespace enginetest {

// The text as a POSIX regular expression that matches only itself.
std::string literal(const std::string& text);

// The regular expression of the three-part message "<function> -- <text>\n".
std::string engineMessage(const std::string& function, const std::string& text);

// A file in the current folder, named after the running test so that tests
// run in parallel stay apart, written at construction and removed at the
// end. A death test's child process rewrites the same file and never
// reaches the removal; the parent does.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& contents, const std::string& suffix = ".txt");
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

}  // namespace enginetest
