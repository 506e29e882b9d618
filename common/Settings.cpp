#include "Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include <ini.h>

#include "File.h"
#include "FirstSeenList.h"
#include "Log.h"
#include "NumberText.h"
#include "os/os.h"

namespace {

std::string toLowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return text;
}

// The number in `text` read by `parse`; an empty text gives the default; an
// unreadable one logs "<getter>: Error <description>" and gives the default.
template <typename T>
T readNumber(const std::string& text, T defaultValue, NumberError (*parse)(const std::string&, T&),
             const char* getter, const char* function)
{
    if (text.empty())
        return defaultValue;
    T value{};
    const NumberError result = parse(text, value);
    if (result != NumberError::None) {
        Log::error("%s: Error %s", getter, describeNumberError(result, function).c_str());
        return defaultValue;
    }
    return value;
}

// The file handed to the parser in the pieces fgets would give it (at most
// size - 1 bytes, up to and with a line feed), noting what a report of a bad
// piece needs: the pieces that carry on a line of the file, those of them
// that hold only its line end, and the error of a read that failed. The
// parser would take a NUL byte for the end of its line and drop the rest
// unseen, so the first piece that holds one ends the file: the whole file
// is refused for it.
struct PieceReader {
    std::FILE* file = nullptr;
    int pieces = 0;
    int longest = 0;        // bytes in a piece, as the parser asks for them
    bool lineOpen = false;  // the last piece ended without a line feed
    std::vector<int> carriedOn;    // ascending
    std::vector<int> lineEndOnly;  // ascending, carried-on pieces of just "\n" or "\r\n"
    int withNul = 0;               // the piece that holds a NUL byte, if any
    int readError = 0;

    static char* next(char* out, int size, void* stream)
    {
        auto& in = *static_cast<PieceReader*>(stream);
        in.longest = size - 1;
        int length = 0;
        bool nul = false;
        while (length < size - 1) {
            const int c = getc_unlocked(in.file);
            if (c == EOF) {
                // a read that failed part-way must not pass for a short, clean file
                if (std::ferror(in.file)) {
                    in.readError = errno ? errno : EIO;
                    return nullptr;
                }
                break;
            }
            out[length++] = char(c);
            nul = nul || c == 0;
            if (c == '\n')
                break;
        }
        if (length == 0)
            return nullptr;
        out[length] = '\0';
        ++in.pieces;
        if (in.lineOpen) {
            in.carriedOn.push_back(in.pieces);
            if (std::string_view(out, size_t(length)) == "\n" || std::string_view(out, size_t(length)) == "\r\n")
                in.lineEndOnly.push_back(in.pieces);
        }
        in.lineOpen = out[length - 1] != '\n';
        if (nul) {
            in.withNul = in.pieces;
            return nullptr;
        }
        return out;
    }

    // The first bad piece: the parser's, or the one with a NUL byte, which
    // the parser never saw, so that any bad piece of the parser's came
    // before it.
    int firstBad(int parserError) const { return parserError != 0 ? parserError : withNul; }

    static bool holds(const std::vector<int>& list, int piece)
    {
        return std::binary_search(list.begin(), list.end(), piece);
    }

    // Whether the piece carries on a line with more than the line's end: a
    // line of 199 characters ends in a piece of its own, and is no longer.
    bool spills(int piece) const { return holds(carriedOn, piece) && !holds(lineEndOnly, piece); }

    // The line of the file, from 1, that a piece belongs to.
    int lineOf(int piece) const
    {
        return piece - int(std::upper_bound(carriedOn.begin(), carriedOn.end(), piece) - carriedOn.begin());
    }

    // The bad piece in words, by the line of the file that holds it.
    std::string describe(int piece) const
    {
        const std::string line = "line " + std::to_string(lineOf(piece));
        if (piece == withNul)
            return line + " holds a NUL byte";
        if (spills(piece) || spills(piece + 1))
            return line + " is longer than " + std::to_string(longest) + " characters";
        return line + " is not a section header, a name = value line or a comment";
    }
};

void describeSystemError(int code, os::FileKind found, IniProblem& problem)
{
    problem.missing = found == os::FileKind::File && (code == ENOENT || code == ENOTDIR);
    problem.cause = describeFileError(code, found);
}

}  // namespace

// What the parser's callback works on.
struct INIReader::Filling {
    INIReader& reader;
    FirstSeenList<> sections;
};

std::shared_ptr<INIReader> INIReader::create(const std::string& path, IniProblem* problem)
{
    std::shared_ptr<INIReader> reader(new (std::nothrow) INIReader());
    if (!reader) {
        if (problem)
            describeSystemError(ENOMEM, os::FileKind::File, *problem);
        return nullptr;
    }
    reader->lowercaseKeys = true;
    if (!reader->parse(path, problem))
        return nullptr;
    return reader;
}

bool INIReader::parse(const std::string& path, IniProblem* problem)
{
    // Only a regular file is read: a pipe in its place would hold the
    // program for good, waiting for a writer.
    os::FileKind found = os::FileKind::File;
    std::FILE* file = os::openRegularFile(path, found);
    if (!file) {
        const int code = errno;
        error = -1;
        if (problem)
            describeSystemError(code, found, *problem);
        return false;
    }
    PieceReader pieces;
    pieces.file = file;
    Filling filling{*this, FirstSeenList<>(sections)};
    error = pieces.firstBad(ini_parse_stream(&PieceReader::next, &pieces, &INIReader::ValueHandler, &filling));
    std::fclose(file);
    if (pieces.readError)
        error = -1;
    if (problem && error != 0) {
        if (error > 0)
            *problem = IniProblem{false, pieces.describe(error)};
        else
            describeSystemError(pieces.readError ? pieces.readError : ENOMEM, os::FileKind::File, *problem);
    }
    return error == 0;
}

int INIReader::ValueHandler(void* user, const char* section, const char* name, const char* value)
{
    auto& filling = *static_cast<Filling*>(user);
    std::string& stored = filling.reader.values.try_emplace(filling.reader.MakeKey(section, name)).first->second;
    if (!stored.empty())
        stored += '\n';
    stored += value;
    filling.sections.add(section);
    return 1;
}

std::string INIReader::Get(const std::string& section, const std::string& name, const std::string& defaultValue) const
{
    const auto found = values.find(MakeKey(section, name));
    return found != values.end() ? found->second : defaultValue;
}

int INIReader::GetInteger(const std::string& section, const std::string& name, int defaultValue) const
{
    return readNumber<int32_t>(Get(section, name, ""), defaultValue, parseInteger32, "GetInteger", "stol");
}

double INIReader::GetReal(const std::string& section, const std::string& name, double defaultValue) const
{
    return readNumber<double>(Get(section, name, ""), defaultValue, parseReal, "GetReal", "stod");
}

bool INIReader::GetBoolean(const std::string& section, const std::string& name, bool defaultValue) const
{
    const std::string text = toLowerAscii(Get(section, name, ""));
    if (text == "true" || text == "yes" || text == "on" || text == "1")
        return true;
    if (text == "false" || text == "no" || text == "off" || text == "0")
        return false;
    return defaultValue;
}

std::string INIReader::MakeKey(std::string_view section, std::string_view name) const
{
    return BuildKey(section, name, lowercaseKeys);
}

std::string INIReader::BuildKey(std::string_view section, std::string_view name, bool lowercase)
{
    // one allocation: a reader makes a key for every value it reads
    std::string key;
    key.reserve(section.size() + 1 + name.size());
    if (!section.empty()) {
        key += section;
        key += '.';
    }
    key += name;
    return lowercase ? toLowerAscii(std::move(key)) : key;
}

std::shared_ptr<Settings> Settings::create(const std::string& path, IniProblem* problem)
{
    std::shared_ptr<Settings> settings(new (std::nothrow) Settings());
    if (!settings || !settings->load(path, problem))
        return nullptr;
    return settings;
}

bool Settings::load(const std::string& path, IniProblem* problem)
{
    auto parsed = INIReader::create(path, problem);
    if (!parsed)
        return false;
    reader = std::move(parsed);
    this->path = path;
    return true;
}

std::shared_ptr<INIReader> readIniFile(const std::string& path, bool* unreadable)
{
    IniProblem problem;
    auto reader = INIReader::create(path, &problem);
    const bool named = !reader && !problem.missing;
    if (named)
        Log::error("Unable to read %s: %s", path.c_str(), problem.cause.c_str());
    if (unreadable)
        *unreadable = named;
    return reader;
}
