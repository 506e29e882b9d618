// INI files: the shared "../../Settings/Settings.ini", the translation files
// and the trainer's option files. INIReader parses one file completely with
// the inih C parser into values keyed by "section.name" (lower-cased, so
// names match in any letter case; values keep theirs); Settings is one such
// file kept for reading, with its path. Neither writes files.
//
// Line rules are those of Debian's inih build (release 55): ";" and "#"
// comments, a ";" after white space starts an inline comment, an indented
// line after a value line continues that value, a UTF-8 byte-order mark is
// skipped, lines are read in pieces of at most 199 characters, the first
// of "=" or ":" ends the name. A line that holds a NUL byte refuses the
// file (the parser would end the line there and drop the rest unseen).
// Section names are cut to 49 characters, so every section name we author
// stays shorter than that.
// A file that gives no reader comes with why (IniProblem), by the line of
// the file a text editor shows, for the programs to name in Log.html.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Why a file gave no reader, for the callers that name it in Log.html.
struct IniProblem {
    // No file of that name: no fault, the caller's defaults stand.
    bool missing = false;
    // In words, after "Unable to read <path>: ": "line 3 is longer than 199
    // characters", "line 2 holds a NUL byte", "line 5 is not a section
    // header, a name = value line or a comment" (lines as a text editor
    // counts them), "a folder stands in its place" (or a named pipe, a
    // socket, a device: only a regular file is read), or the system's reason.
    std::string cause;
};

class INIReader {
public:
    // A reader with lower-cased keys, filled from the file; empty when the
    // file cannot be opened or any line of it breaks the syntax. Then
    // `problem`, when given, says why.
    static std::shared_ptr<INIReader> create(const std::string& path, IniProblem* problem = nullptr);

    // Parses the file into this reader. False when it cannot be opened or
    // read (error -1) or a line breaks the syntax (error = its number,
    // counted in the pieces the parser reads); `problem` then says why.
    bool parse(const std::string& path, IniProblem* problem = nullptr);

    // The value of `name` in `section` ("" is the part before any section
    // header), or `defaultValue` when there is none. A key given twice, or
    // continued on indented lines, reads as its texts joined by "\n". An
    // empty stored value is returned as empty.
    std::string Get(const std::string& section, const std::string& name, const std::string& defaultValue) const;

    // Typed getters; an absent or empty value gives the default at once.
    // Numbers read as std::stol / std::stod in the C locale, integers in 32
    // bits; a text that does not read logs "GetInteger: Error ..." or
    // "GetReal: Error ..." and gives the default. Booleans: "true", "yes",
    // "on", "1" and "false", "no", "off", "0" in any case; anything else
    // gives the default without a message.
    int GetInteger(const std::string& section, const std::string& name, int defaultValue) const;
    double GetReal(const std::string& section, const std::string& name, double defaultValue) const;
    bool GetBoolean(const std::string& section, const std::string& name, bool defaultValue) const;

    std::string MakeKey(std::string_view section, std::string_view name) const;
    // section + "." + name, or name alone for the empty section; lower-cased
    // (ASCII letters) when asked.
    static std::string BuildKey(std::string_view section, std::string_view name, bool lowercase);

    // Every value by key, in key order.
    const std::map<std::string, std::string>& getValues() const { return values; }
    // Hands every value over, leaving the reader without values: for the
    // one who keeps them all (the translations), at no cost of a copy.
    std::map<std::string, std::string> takeValues() { return std::move(values); }
    // Sections that hold at least one value, once each, in file order, as
    // spelled in the file.
    const std::vector<std::string>& getSections() const { return sections; }

private:
    INIReader() = default;
    struct Filling;
    static int ValueHandler(void* user, const char* section, const char* name, const char* value);

    // 0 after a clean parse, -1 when the file could not be read, else the
    // number (from 1) of the first line that broke the syntax.
    int error = 0;
    std::map<std::string, std::string> values;
    std::vector<std::string> sections;
    bool lowercaseKeys = false;
};

class Settings {
public:
    // Empty when the file is missing or does not parse; nothing is logged,
    // `problem` (when given) says why for the caller to report.
    static std::shared_ptr<Settings> create(const std::string& path, IniProblem* problem = nullptr);
    bool load(const std::string& path, IniProblem* problem = nullptr);

    // The parsed file; never empty on an object from create.
    const std::shared_ptr<INIReader>& getReader() const { return reader; }
    const std::string& getPath() const { return path; }

private:
    Settings() = default;

    std::shared_ptr<INIReader> reader;
    std::string path;
};

// INIReader::create for a file the program reads on its own account: one
// that exists but cannot be read is named in Log.html ("Unable to read
// <path>: <cause>"; a missing file is no fault and is not named), and
// `unreadable`, when given, tells the caller so.
std::shared_ptr<INIReader> readIniFile(const std::string& path, bool* unreadable = nullptr);
