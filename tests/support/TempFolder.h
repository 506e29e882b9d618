// A fresh folder for one test, made the working folder while the object
// lives, and removed with everything in it afterwards. Tests that write
// "Log.html", scenes or settings use it so ctest can run them in parallel.
//
// Every such folder of a test program lies in a folder of the program's own
// in TMPDIR, removed when the program ends: what a child of a test made and
// could not remove (a death test's child ends without unwinding) goes with
// it, and a run leaves nothing in TMPDIR.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace tempfolder {

// A test may lock a folder (mode 555); an owner who is not root can then
// remove nothing in it until it is opened again.
inline void openUp(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.symlink_status(ec).type() == std::filesystem::file_type::directory)
            openUp(entry.path());
}

inline void removeAll(const std::filesystem::path& folder)
{
    std::error_code ec;
    openUp(folder);
    std::filesystem::remove_all(folder, ec);
}

inline std::filesystem::path makeFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tremaven-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// The program's folder, made when the program starts and named to its
// children (death tests run again, programs a test starts) by TMPDIR and
// kVariable; only the process that made it removes it.
class ProgramFolder {
public:
    static constexpr const char* kVariable = "TREMAVEN_TEST_PROGRAM_FOLDER";

    ProgramFolder()
    {
        std::error_code ec;
        const char* inherited = ::getenv(kVariable);
        if (inherited && std::filesystem::is_directory(inherited, ec))
            return;
        path_ = makeFolder();
        owner_ = ::getpid();
        // children that become another user reach their tests' folders
        std::filesystem::permissions(path_, std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                                     std::filesystem::perm_options::add, ec);
        ::setenv(kVariable, path_.c_str(), 1);
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~ProgramFolder()
    {
        if (!path_.empty() && ::getpid() == owner_)
            removeAll(path_);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

private:
    std::filesystem::path path_;
    pid_t owner_ = 0;
};

inline ProgramFolder programFolder;

}  // namespace tempfolder

class TempFolder {
public:
    TempFolder()
    {
        path_ = tempfolder::makeFolder();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        tempfolder::removeAll(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `bytes` to a file below the folder, making parent folders.
    void write(const std::string& relative, const std::string& bytes) const
    {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    std::string read(const std::string& relative) const
    {
        std::ifstream in(path_ / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// The names in `folder`, sorted: what a test expects to find, or left.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
