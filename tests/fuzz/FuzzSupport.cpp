/*
 * Keeps one private temporary working folder per process, made on the first call and removed at
 * exit, and reads, writes and removes files by paths relative to it. split turns one fuzzer input
 * into a fixed number of parts. checkKeptBeside verifies the ".unread" copy that a settings save
 * leaves or must not leave.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <iterator>

#include "Log.h"

namespace fuzz {

namespace {

std::filesystem::path workingFolder;

void removeWorkingFolder()
{
    std::error_code ec;
    // The folder is the current directory, so the process leaves it before removing it. Errors are
    // ignored at exit.
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(workingFolder, ec);
}

}  // namespace

void enterWorkingFolder()
{
    // Later calls return at once, so the whole run shares one folder.
    if (!workingFolder.empty())
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "tremaven-fuzz-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, which is why the string's writable data() is passed.
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    workingFolder = pattern;
    std::filesystem::current_path(workingFolder);
    std::atexit(removeWorkingFolder);
}

void writeFile(const std::string& relative, std::string_view bytes)
{
    const std::filesystem::path file = relative;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

void removeAll(const std::string& relative)
{
    std::error_code ec;
    std::filesystem::remove_all(relative, ec);
}

std::string readFile(const std::string& relative)
{
    std::ifstream in(relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void checkKeptBeside(const std::string& relative, std::string_view input, bool readable)
{
    const std::string kept = readFile(relative + ".unread");
    // A readable input must leave nothing beside the file. An unreadable one must leave its bytes
    // unchanged.
    if (readable ? !kept.empty() : kept != input) {
        std::fprintf(stderr, readable ? "a file that reads was kept\n" : "the unread file was not kept whole\n");
        std::abort();
    }
}

std::vector<std::string_view> split(const uint8_t* data, size_t size, size_t count)
{
    static constexpr std::string_view separator = "\n--8<--\n";
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    // Cutting stops after count - 1 parts, so the last part keeps any further separators. With
    // count 2, "a\n--8<--\nb\n--8<--\nc" gives "a" and "b\n--8<--\nc". resize pads missing parts
    // with empty views, and count 0 gives none.
    while (parts.size() + 1 < count) {
        const size_t at = rest.find(separator);
        if (at == std::string_view::npos)
            break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + separator.size());
    }
    parts.push_back(rest);
    parts.resize(count);
    return parts;
}

void resetLog()
{
    Log::releaseInstance();
    Log::resetForTesting();
}

}  // namespace fuzz
