// INIReader and Settings: the line rules the programs rely on, checked on
// whole files, and the typed getters with the log lines they write.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Settings.h"
#include "Translations.h"
#include "support/InChild.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using namespace std::string_literals;
using Values = std::map<std::string, std::string>;
using Sections = std::vector<std::string>;

// A whole file's text and whether it parses. The values are keyed by lower-cased "section.name"
// with the bare name for the empty section. The sections are listed in the order first met.
struct ParseCase {
    const char* what;
    std::string text;
    bool parses;
    Values values;
    Sections sections;
};

// 300 characters is past the 199-character piece the reader takes at once, and 60 is past the 49
// kept of a section name.
const std::string longValue(300, 'v');
const std::string longSection(60, 'S');

// In the last case, "a=" plus 300 v is read as a first piece of "a=" and 197 v, which parses as a
// value. The remaining 103 v have no = or :, so the whole file is refused.
const ParseCase parseCases[] = {
    {"names keep their case in sections, keys are lower-cased",
     "[Options]\nShotSize = Big\n", true, {{"options.shotsize", "Big"}}, {"Options"}},
    {"a repeated key joins its values with a line feed",
     "[s]\nk=1\nk=2\n", true, {{"s.k", "1\n2"}}, {"s"}},
    {"an indented line continues a value; after a header it is a value line of its own",
     "[s]\na=1\n  more text\n[t]\n  b=2\n", true, {{"s.a", "1\nmore text"}, {"t.b", "2"}}, {"s", "t"}},
    {"a continuation line is taken whole, also with = or [",
     "[s]\na=1\n  b=2\n  [x]\n", true, {{"s.a", "1\nb=2\n[x]"}}, {"s"}},
    {"an indented comment stays a comment",
     "[s]\na=1\n  ; note\n  # note\n", true, {{"s.a", "1"}}, {"s"}},
    {"an inline comment needs white space before the semicolon",
     "a = 1 ; note\nb = 2;kept\nc = 3\t; tab note\n", true, {{"a", "1"}, {"b", "2;kept"}, {"c", "3"}}, {""}},
    {"values before any header belong to the empty section",
     "top = 1\n[s]\nx=2\n", true, {{"top", "1"}, {"s.x", "2"}}, {"", "s"}},
    {"a header without values is not listed",
     "[empty]\n[full]\nx=1\n", true, {{"full.x", "1"}}, {"full"}},
    {"sections differing in case are listed apart but share their keys",
     "[S]\na=1\n[s]\nb=2\n", true, {{"s.a", "1"}, {"s.b", "2"}}, {"S", "s"}},
    {"a byte-order mark is skipped",
     "\xEF\xBB\xBF[s]\nx=1\n", true, {{"s.x", "1"}}, {"s"}},
    {"CR LF line ends",
     "[s]\r\nx = 1\r\ny=2\r\n", true, {{"s.x", "1"}, {"s.y", "2"}}, {"s"}},
    {"a colon separates like an equals sign",
     "name: value\n", true, {{"name", "value"}}, {""}},
    {"the first of = and : ends the name",
     "a:b=c\n", true, {{"a", "b=c"}}, {""}},
    {"an empty value is stored",
     "a=\n", true, {{"a", ""}}, {""}},
    {"comments, blank and white-space lines only",
     "; one\n# two\n\n   \n", true, {}, {}},
    {"a section name is cut at 49 characters",
     "[" + longSection + "]\nx=1\n", true, {{std::string(49, 's') + ".x", "1"}}, {std::string(49, 'S')}},
    {"one line without = or : refuses the whole file",
     "a=1\nno separator here\nb=2\n", false, {}, {}},
    {"a header without ] refuses the whole file",
     "a=1\n[broken\nb=2\n", false, {}, {}},
    {"a line longer than 199 characters is read in pieces, and the rest breaks",
     "a=" + longValue + "\nb=2\n", false, {}, {}},
};

TEST(IniReader, ParsesFilesByTheLineRules)
{
    TempFolder folder;
    for (const auto& c : parseCases) {
        SCOPED_TRACE(c.what);
        folder.write("case.ini", c.text);
        const auto reader = INIReader::create("case.ini");
        // A refused file gives a null reader, and then only that outcome is checked.
        ASSERT_EQ(reader != nullptr, c.parses);
        if (!reader)
            continue;
        EXPECT_EQ(reader->getValues(), c.values);
        EXPECT_EQ(reader->getSections(), c.sections);
    }
}

// Lookups ignore case in both section and name, so all four spellings find "Big". A missing name
// or the empty section gives the default, but a present empty value gives "" instead of it.
TEST(IniReader, LooksUpSectionsAndNamesInAnyCase)
{
    TempFolder folder;
    folder.write("o.ini", "[Options]\nShotSize = Big\nEmpty =\n");
    const auto reader = INIReader::create("o.ini");
    ASSERT_TRUE(reader);
    for (const auto& [section, name] : std::vector<std::pair<std::string, std::string>>{
             {"Options", "ShotSize"}, {"options", "shotsize"}, {"OPTIONS", "SHOTSIZE"}, {"oPtIoNs", "sHoTsIzE"}})
        EXPECT_EQ(reader->Get(section, name, "default"), "Big") << section << "." << name;
    EXPECT_EQ(reader->Get("Options", "Missing", "default"), "default");
    EXPECT_EQ(reader->Get("", "ShotSize", "default"), "default");
    EXPECT_EQ(reader->Get("Options", "Empty", "default"), "");
}

TEST(IniReader, BuildsKeys)
{
    // With lowering on, section and name are lower-cased and joined by a dot, and an empty section
    // gives the name alone. With it off, the case is kept. The already lower "ç" passes through
    // unchanged.
    EXPECT_EQ(INIReader::BuildKey("", "Name", true), "name");
    EXPECT_EQ(INIReader::BuildKey("Sec", "Name", true), "sec.name");
    EXPECT_EQ(INIReader::BuildKey("Sec", "Name", false), "Sec.Name");
    EXPECT_EQ(INIReader::BuildKey("ButtonSave", "Français", true), "buttonsave.français");
}

TEST(Settings, KeepsTheParsedFileAndItsPath)
{
    TempFolder folder;
    folder.write("sub/settings.ini", "language = French\n");
    folder.write("bad.ini", "oops\n");
    std::filesystem::create_directory("folder.ini");

    // Data authored on Windows names files in any case.
    const auto settings = Settings::create("sub/Settings.ini");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->getPath(), "sub/Settings.ini");
    EXPECT_EQ(settings->getReader()->Get("", "Language", ""), "French");

    // A missing file, an unparseable file and a folder all give null.
    EXPECT_FALSE(Settings::create("missing.ini"));
    EXPECT_FALSE(Settings::create("bad.ini"));
    EXPECT_FALSE(Settings::create("folder.ini"));
    // Refusing a file is the caller's to report.
    EXPECT_EQ(takeLogText(), "");
}

// ---- files that give no reader -----------------------------------------

struct ProblemCase {
    const char* what;
    std::string text;
    // The reason text that follows "Unable to read <path>: " in the log.
    const char* cause;
};

const ProblemCase problemCases[] = {
    // The reader counts the pieces it reads; the user counts lines.
    {"three settings and a 300-character line",
     "a = 1\nb = 2\nlong = " + std::string(300, 'v') + "\nc = 3\n", "line 3 is longer than 199 characters"},
    {"a long line whose rest parses, then a bad line",
     "a = " + std::string(195, 'v') + "b = 2\nbad\n",
     "line 2 is not a section header, a name = value line or a comment"},
    {"a long comment whose rest breaks", ";" + std::string(250, 'c') + "\na = 1\n",
     "line 1 is longer than 199 characters"},
    // The reader takes 199 characters at a time: a line of 199 has only its
    // line end left over, and is no longer than that.
    {"199 characters without = or :", std::string(199, 'x') + "\n",
     "line 1 is not a section header, a name = value line or a comment"},
    {"199 characters without = or :, CR LF", "a = 1\r\n" + std::string(199, 'x') + "\r\n",
     "line 2 is not a section header, a name = value line or a comment"},
    {"200 characters without = or :", std::string(200, 'x') + "\n", "line 1 is longer than 199 characters"},
    {"250 characters, the = after the first 199", std::string(210, 'x') + " = " + std::string(37, 'v') + "\n",
     "line 1 is longer than 199 characters"},
    {"a line of 199 characters, then a bad line", "a = " + std::string(195, 'v') + "\nbad\n",
     "line 2 is not a section header, a name = value line or a comment"},
    // The parser would end the line at a NUL byte and drop the rest unseen.
    {"a NUL byte before the equals sign", std::string("a = 1\nb\0c = 2\n", 14),
     "line 2 holds a NUL byte"},
    {"a NUL byte after the equals sign", "a = 1\nb = 2\0 note\nc = 3\n"s,
     "line 2 holds a NUL byte"},
    {"a line that begins with a NUL byte",
     "spacetostart = false\n\0 my note: keep this = important\n"s, "line 2 holds a NUL byte"},
    {"a NUL byte in the rest of a long line",
     "a = " + std::string(200, 'v') + std::string(1, '\0') + "v\nb = 2\n", "line 1 holds a NUL byte"},
    {"a bad line before a NUL byte", "bad\nx = \0\n"s,
     "line 1 is not a section header, a name = value line or a comment"},
    // The line up to its NUL byte parses: the bad line after it must not
    // pass for the first.
    {"a NUL byte, then a bad line", "a = 1\nb = 2\0 note\nbad\n"s, "line 2 holds a NUL byte"},
    {"a header without ]", "a = 1\r\n\r\n[broken\r\nb = 2\r\n",
     "line 3 is not a section header, a name = value line or a comment"},
    {"only the first bad line is named", "x\ny\n",
     "line 1 is not a section header, a name = value line or a comment"},
};

// Each case is checked three ways. The reader fills the problem, and Settings::create passes the
// same cause through. readIniFile returns false, flags the file unreadable and logs the cause with
// the path.
TEST(IniReaderProblems, NameTheFirstBadLineAsTheFileCountsIt)
{
    TempFolder folder;
    for (const auto& c : problemCases) {
        SCOPED_TRACE(c.what);
        folder.write("bad.ini", c.text);
        IniProblem problem;
        EXPECT_FALSE(INIReader::create("bad.ini", &problem));
        // The file exists, so it is never reported as missing.
        EXPECT_FALSE(problem.missing);
        EXPECT_EQ(problem.cause, c.cause);

        IniProblem throughSettings;
        EXPECT_FALSE(Settings::create("bad.ini", &throughSettings));
        EXPECT_EQ(throughSettings.cause, c.cause);

        bool unreadable = false;
        EXPECT_FALSE(readIniFile("bad.ini", &unreadable));
        EXPECT_TRUE(unreadable);
        expectLogged(std::string("Unable to read bad.ini: ") + c.cause);
    }
}

// A folder is refused with its own cause. /proc/self/mem exists, but reading its first bytes fails
// with the system's error text. A missing file and a path under a plain file both count as
// missing, which readIniFile neither flags nor logs.
TEST(IniReaderProblems, NameWhyAFileThatExistsCouldNotBeRead)
{
    TempFolder folder;
    std::filesystem::create_directory("folder.ini");
    folder.write("plain", "");
    struct Case {
        const char* path;
        bool missing;
        const char* cause;
    } cases[] = {
        {"folder.ini", false, "a folder stands in its place"},
        // reading from the start of this process's memory fails: a real read error
        {"/proc/self/mem", false, "Input/output error"},
        {"missing.ini", true, nullptr},
        {"plain/inside.ini", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        IniProblem problem;
        EXPECT_FALSE(INIReader::create(c.path, &problem));
        EXPECT_EQ(problem.missing, c.missing);
        if (c.cause) {
            EXPECT_EQ(problem.cause, c.cause);
        }

        // The flag starts at the opposite of the expected answer, so readIniFile must set it
        // either way rather than leave it.
        bool unreadable = c.missing;
        EXPECT_FALSE(readIniFile(c.path, &unreadable));
        EXPECT_EQ(unreadable, !c.missing);
        // a missing file is the callers' defaults, no fault
        expectLogged(c.missing ? "" : std::string("Unable to read ") + c.path + ": " + c.cause);
    }
    // a file that reads is no problem either
    folder.write("good.ini", "a = 1\n");
    // Starts true, so a good read must clear it.
    bool unreadable = true;
    EXPECT_TRUE(readIniFile("good.ini", &unreadable));
    EXPECT_FALSE(unreadable);
    expectLogged("");
}

// Anything but a regular file in a settings file's place is refused at
// once: a pipe that no one writes to would hold the program for good. Read
// in a child, so that a reader that waits fails the test instead of
// stopping it.
TEST(IniReaderProblems, RefuseWhatIsNoFileWithoutWaitingOnIt)
{
    // A FIFO, a bound Unix socket and /dev/null each take a settings file's place. The child
    // records each outcome in seen.txt, and the parent compares it once the child has ended.
    TempFolder folder;
    ASSERT_EQ(::mkfifo("pipe.ini", 0666), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "socket.ini");
    // bind creates the socket file at socket.ini; nothing ever connects to it.
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // a translations folder whose second file is a pipe: the first keeps its texts
    folder.write("Translations/a.ini", "[Hello]\nEnglish = Hi there\n");
    ASSERT_EQ(::mkfifo("Translations/b.ini", 0666), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pipe.ini", "a named pipe stands in its place"},
        {"socket.ini", "a socket stands in its place"},
        {"/dev/null", "a device stands in its place"},
    };

    const int ended = runInChild([&] {
        Log::resetForTesting();
        std::ofstream out("seen.txt");
        for (const auto& [path, cause] : cases) {
            IniProblem problem;
            bool unreadable = false;
            // create is tried first and readIniFile only when create fails, so the unreadable flag
            // shows whether readIniFile reported the path.
            const bool read = INIReader::create(path, &problem) || readIniFile(path, &unreadable);
            out << path << ": " << (read ? "read" : problem.cause) << (unreadable ? "" : ", not named") << "\n";
        }
        // The expected text is the English value from a.ini, so the pipe b.ini in the same folder
        // did not keep a.ini from loading.
        out << "translated: " << Translations::create("Translations", "French")->translate("Hello") << "\n";
        // The parent reads Log.html after the child ends, so the child releases the log before
        // returning.
        Log::releaseInstance();
        return 0;
    });
    ::close(listening);
    // A non-zero result fails the test with this message.
    ASSERT_EQ(ended, 0) << "a reader waited on what stands in a file's place";

    std::string expected;
    for (const auto& [path, cause] : cases)
        expected += path + ": " + cause + "\n";
    // No line ends in ", not named", so every path was refused and reported.
    EXPECT_EQ(folder.read("seen.txt"), expected + "translated: Hi there\n");
    const std::string log = folder.read("Log.html");
    for (const auto& [path, cause] : cases)
        EXPECT_EQ(countOf(log, "Unable to read " + path + ": " + cause), 1) << log;
    EXPECT_EQ(countOf(log, "Unable to read Translations/b.ini: a named pipe stands in its place"), 1) << log;
}

// ---- typed getters --------------------------------------------------------

struct GetterCase {
    std::string text;  // value written after "key = "; "<absent>" writes no key
    double defaultValue;
    double expected;
    const char* logged;  // expected log text, or "" for none
};

// Runs `get` on a file holding `key = text` (or no key for "<absent>") and
// checks the result and the log.
template <typename Get>
void checkGetter(const std::vector<GetterCase>& cases, Get get)
{
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE("value \"" + c.text + "\"");
        // "<absent>" writes a different key in [s] instead, so the lookup misses.
        folder.write("v.ini", c.text == "<absent>" ? "[s]\nother = 1\n" : "[s]\nkey = " + c.text + "\n");
        const auto reader = INIReader::create("v.ini");
        ASSERT_TRUE(reader);
        EXPECT_EQ(get(*reader, c.defaultValue), c.expected);
        expectLogged(c.logged);
    }
}

// The lookup uses "S" and "KEY" against "[s]" and "key", relying on case-free lookup. Reading is
// decimal and ignores trailing text, so "12abc" gives 12 and "0x10" gives 0. Anything outside
// -2147483648..2147483647 falls back to the default and logs, including 2147483648. An empty or
// absent value gives the default with no log.
TEST(IniReaderGetters, GetIntegerReadsThirtyTwoBitNumbers)
{
    checkGetter(
        {
            {"42", 7, 42, ""},
            {"-7", 7, -7, ""},
            {"+5", 7, 5, ""},
            {"12abc", 7, 12, ""},
            {"0x10", 7, 0, ""},
            {"2147483647", 7, 2147483647, ""},
            {"-2147483648", 7, -2147483648.0, ""},
            {"2147483648", 7, 7, "GetInteger: Error stol argument out of range"},
            {"-2147483649", 7, 7, "GetInteger: Error stol argument out of range"},
            {"4294967296", 7, 7, "GetInteger: Error stol argument out of range"},
            {"99999999999999999999999", 7, 7, "GetInteger: Error stol argument out of range"},
            {"abc", 7, 7, "GetInteger: Error invalid stol argument"},
            {"-", 7, 7, "GetInteger: Error invalid stol argument"},
            {"", 7, 7, ""},
            {"<absent>", 7, 7, ""},
        },
        [](const INIReader& r, double d) { return double(r.GetInteger("S", "KEY", int(d))); });
}

// Only a point separates decimals, so "1,5" stops at the comma and gives 1. An overflow such as
// 1e999 or text with no number gives the default with a log line.
TEST(IniReaderGetters, GetRealReadsDecimalNumbersInTheCLocale)
{
    checkGetter(
        {
            {"1.5", 1.25, 1.5, ""},
            {".5", 1.25, 0.5, ""},
            {"-2e3", 1.25, -2000, ""},
            {"2.5s", 1.25, 2.5, ""},
            {"1,5", 1.25, 1, ""},
            {"1e999", 1.25, 1.25, "GetReal: Error stod argument out of range"},
            {"seconds", 1.25, 1.25, "GetReal: Error invalid stod argument"},
            {"", 1.25, 1.25, ""},
            {"<absent>", 1.25, 1.25, ""},
        },
        [](const INIReader& r, double d) { return r.GetReal("s", "key", d); });
}

// Matching ignores case. Any other text gives the default for both defaults tried, including an
// empty value or a continued value joined with a line feed. Nothing is ever logged.
TEST(IniReaderGetters, GetBooleanKnowsFourWordsEachWay)
{
    TempFolder folder;
    const std::vector<std::pair<std::string, int>> cases = {
        // 1 true, 0 false, -1 the default
        {"true", 1}, {"Yes", 1}, {"ON", 1}, {"1", 1},      {"FALSE", 0}, {"no", 0},
        {"Off", 0},  {"0", 0},   {"enabled", -1}, {"2", -1}, {"y", -1},    {"", -1},
        {"true\n  false", -1},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE("value \"" + text + "\"");
        folder.write("b.ini", "key = " + text + "\n");
        const auto reader = INIReader::create("b.ini");
        ASSERT_TRUE(reader);
        for (bool defaultValue : {false, true})
            EXPECT_EQ(reader->GetBoolean("", "key", defaultValue), expected < 0 ? defaultValue : expected == 1);
    }
    EXPECT_EQ(takeLogText(), "");
}

// Every INI file we ship parses, and keeps its section names short enough
// for Debian's parser (49 characters).
TEST(ShippedIniFiles, ParseWithShortSectionNames)
{
    // Every .ini file at any depth under the source tree's data folder must parse.
    const std::filesystem::path data = std::filesystem::path(TREMAVEN_SOURCE_DIR) / "data";
    ASSERT_TRUE(std::filesystem::is_directory(data));
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".ini")
            continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        EXPECT_TRUE(INIReader::create(entry.path().string()));
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            // A header is a line whose first non-blank character is '['. The count between '[' and
            // the first ']' after it must be at most 49; for example, "[Options]" gives 8 − 0 − 1
            // = 7.
            const size_t open = line.find_first_not_of(" \t");
            if (open == std::string::npos || line[open] != '[')
                continue;
            const size_t close = line.find(']', open);
            ASSERT_NE(close, std::string::npos) << line;
            EXPECT_LT(close - open - 1, 50u) << line;
        }
    }
    // Makes sure at least one file was checked, so an empty or wrong folder cannot pass.
    EXPECT_GT(files, 0u);
}

}  // namespace
