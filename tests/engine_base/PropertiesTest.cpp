// The Properties text format: what trees small texts give, inheritance,
// variables, typed getters, parsers, url paths and the fatal errors.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "core/FileSystem.h"
#include "core/Properties.h"
#include "math/Vector3.h"
#include "math/Vector4.h"
#include "support/FatalUnwinding.h"
#include "support/PropertiesTexts.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

using namespace gameplay;
using enginetest::engineMessage;
using enginetest::literal;
using enginetest::ScratchFile;
using namespace propertiestexts;
using namespace std::string_literals;

namespace {

// The tree as "name#id{prop=value;...;child#id{...}}", values read through
// getString (so variable references show resolved, "?" when unresolved).
std::string dump(Properties* p)
{
    std::string out = std::string(p->getNamespace()) + (*p->getId() ? std::string("#") + p->getId() : "") + "{";
    p->rewind();
    bool first = true;
    while (const char* name = p->getNextProperty()) {
        out += (first ? "" : ";") + std::string(name) + "=" + p->getString(nullptr, "?");
        first = false;
    }
    while (Properties* child = p->getNextNamespace()) {
        out += (first ? "" : ";") + dump(child);
        first = false;
    }
    return out + "}";
}

class PropertiesTest : public ::testing::Test {
protected:
    void SetUp() override { FileSystem::setResourcePath("./"); }

    // Reads the text as a file; empty when it does not load.
    std::unique_ptr<Properties> read(const std::string& text, const std::string& url = "test.properties")
    {
        folder.write("test.properties", text);
        return std::unique_ptr<Properties>(Properties::create(url.c_str()));
    }

    std::string tree(const std::string& text)
    {
        auto properties = read(text);
        return properties ? dump(properties.get()) : "(null)";
    }

    // The tree, or "(fatal error)" where reading it ends in one.
    std::string treeOrFatal(const std::string& text)
    {
        const unwinding::ThrowOnFatal throwing;
        try {
            return tree(text);
        } catch (const unwinding::FatalThrown&) {
            return "(fatal error)";
        }
    }

    TempFolder folder;
};

// A text, the tree it gives and what it shows.
struct TextCase {
    const char* what;
    std::string text;
    std::string tree;
};

const TextCase kTexts[] = {
    {"assignments", "a = 1\n  b=two words  \n", "{a=1;b=two words}"},
    {"value with equals", "url = a=b=c\n", "{url=a=b=c}"},
    {"empty value before a line break", "a =\nb = 2\n", "{a=;b=2}"},
    {"empty value before trailing blanks at the end", "a =   ", "{a=}"},
    {"duplicates kept in order", "a = 1\na = 2\n", "{a=1;a=2}"},
    {"bare properties", "flag\nsize big\n", "{flag=;size=big}"},
    {"line comment", "// x = 1\ny = 2\n", "{y=2}"},
    {"block comment over lines", "/*\nx = 1\n*/\ny = 2\n", "{y=2}"},
    {"comment closed at a line end", "/* note\nx = 1\nstill comment */\ny = 2\n", "{y=2}"},
    // A comment opened and closed on one line runs on to the next line
    // that begins or ends with "*/".
    {"one-line comment runs on", "/* note */\nx = 1\ny = 2 */\nz = 3\n", "{z=3}"},
    {"namespace with id", "form main\n{\n  a = 1\n}\n", "{form#main{a=1}}"},
    {"brace on the same line", "form main {\n  a = 1\n}\n", "{form#main{a=1}}"},
    {"brace on the next line after blanks", "form\n\n   {\n a = 1\n}\n", "{form{a=1}}"},
    {"empty namespace then a property", "style empty {}\nprop = 1\n", "{prop=1;style#empty{}}"},
    {"empty namespace with blanks inside", "style empty {   }\nnext\n", "{next=;style#empty{}}"},
    {"empty namespace over two lines", "style empty\n{}\nprop = 1\n", "{prop=1;style#empty{}}"},
    {"nested", "form f {\n  label a {\n    x = 1\n  }\n  y = 2\n}\nz = 3\n", "{z=3;form#f{y=2;label#a{x=1}}}"},
    {"end of file closes open namespaces", "a {\n b {\n c = 1\n", "{a{b{c=1}}}"},
    {"CR LF line ends", "a = 1\r\nns x\r\n{\r\nb = 2\r\n}\r\n", "{a=1;ns#x{b=2}}"},
    {"tabs and blank lines", "\t\ta\t=\t1\t\n\n\n\tns\tid\t{\n}\n", "{a=1;ns#id{}}"},
    {"stray closing brace ends the file", "a = 1\n}\nb = 2\n", "{a=1}"},
};

// Texts where the reader looks past the end of a line before it knows what
// the line is (a brace on a later line opens a namespace, anything else
// makes the line a bare property), and where a line ends oddly.
const TextCase kLookAheadTexts[] = {
    {"brace after blank CR LF lines", "name id\r\n\r\n \t\r\n{\r\n  a = 1\r\n}\r\n", "{name#id{a=1}}"},
    {"brace with a property after it", "name\n{x = 1\n}\n", "{name{x=1}}"},
    {"brace as the last byte", "name\n{", "{name{}}"},
    {"bare name before a closing brace", "ns\n{\n  flag\n}\nb = 2\n", "{b=2;ns{flag=}}"},
    {"bare name as the last line without a line end", "a = 1\nflag", "{a=1;flag=}"},
    {"bare name with blanks to the end", "flag \r\n\t\n  ", "{flag=}"},
    {"bare names one after another", "one\ntwo 2\r\nthree\n", "{one=;two=2;three=}"},
    {"a NUL ends what its line says", "a = 1\0junk\nb = 2\n"s, "{a=1;b=2}"},
    {"namespaces on lines of their own with CR LF", shortLines(12, true),
     "{group#g0{name=value0;flag=;size=big};group#g1{name=value1;flag=;size=big}}"},
    // A line is read 2047 characters at a time: the look-ahead comes after
    // the first 2047, whether the line ends there or not.
    {"a name of 2047 characters before a brace", std::string(2047, 'n') + "\n{\n  a = 1\n}\n",
     "{" + std::string(2047, 'n') + "{a=1}}"},
    {"a name of 2048 characters before a brace", std::string(2048, 'n') + "\n{\n  a = 1\n}\n",
     "{" + std::string(2047, 'n') + "=;n{a=1}}"},
};

// Comment lines, `bytes` of them in all (at least 3).
std::string commentLines(size_t bytes)
{
    std::string text;
    while (bytes > 0) {
        size_t line = std::min<size_t>(bytes, 1000);
        if (bytes - line > 0 && bytes - line < 3)
            line -= 3;  // leaves room for a last "//\n"
        text += "//" + std::string(line - 3, 'c') + "\n";
        bytes -= line;
    }
    return text;
}

}  // namespace

TEST_F(PropertiesTest, TextsAndTheTreesTheyGive)
{
    for (const auto& c : kTexts)
        EXPECT_EQ(tree(c.text), c.tree) << c.what;
}

TEST_F(PropertiesTest, LongLineIsReadAsSeveralLines)
{
    // Lines are read 2047 characters at a time: the rest of a longer line
    // is a line of its own.
    const std::string value(2100, 'v');
    auto p = read("a = " + value + "\n");
    ASSERT_TRUE(p);
    EXPECT_EQ(std::string(p->getString("a")), value.substr(0, 2043));
    EXPECT_TRUE(p->exists(value.substr(0, 57).c_str()));
}

TEST_F(PropertiesTest, TextsWhereTheReaderLooksPastALine)
{
    for (const auto& c : kLookAheadTexts)
        EXPECT_EQ(treeOrFatal(c.text), c.tree) << c.what;
}

// The reader takes the stream 64 KiB at a time and looks ahead within what
// it took. Comment lines before each text put the end of the first piece at
// each of its bytes in turn (in a long text: at each byte next to a line
// end or a brace, and every 50th).
TEST_F(PropertiesTest, TextsReadAlikeWhereverAPieceOfTheStreamEnds)
{
    constexpr size_t piece = 64 * 1024;
    int wrong = 0;
    std::string first;
    const std::span<const TextCase> tables[] = {kTexts, kLookAheadTexts};
    for (const auto& table : tables) {
        for (const auto& c : table) {
            for (size_t at = 0; at <= c.text.size(); ++at) {
                const auto near = [&](char mark) {
                    return c.text.find(mark, at < 2 ? 0 : at - 2) <= at + 2;
                };
                if (c.text.size() > 300 && at % 50 != 0 && at != c.text.size() && !near('\n') && !near('{'))
                    continue;
                const std::string got = treeOrFatal(commentLines(piece - at) + c.text);
                if (got != c.tree && wrong++ == 0)
                    first = std::string(c.what) + ", the piece ending " + std::to_string(at) + " bytes in: " + got;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first: " << first;
}

// A named pipe can be read only forwards: a reader that stepped back to
// look ahead would fail on it at the first line it looked past.
TEST_F(PropertiesTest, AStreamThatCannotStepBackReadsAlike)
{
    ASSERT_EQ(::mkfifo("pipe.properties", 0600), 0);
    const unwinding::ThrowOnFatal throwing;
    std::vector<TextCase> cases(std::begin(kLookAheadTexts), std::end(kLookAheadTexts));
    // And a text of many pieces, which a pipe hands over in parts of its
    // own: it reads as it does from a file.
    const std::string many = shortLines(60000, true);
    cases.push_back({"60,000 lines", many, tree(many)});
    for (const auto& c : cases) {
        std::thread writer([&] {
            // A reader that stops early closes the pipe: the write then
            // fails rather than ending the program.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            const int fd = ::open("pipe.properties", O_WRONLY | O_CLOEXEC);
            for (size_t at = 0; fd >= 0 && at < c.text.size();) {
                const ssize_t wrote = ::write(fd, c.text.data() + at, c.text.size() - at);
                if (wrote <= 0)
                    break;
                at += static_cast<size_t>(wrote);
            }
            if (fd >= 0)
                ::close(fd);
        });
        std::string got;
        try {
            std::unique_ptr<Properties> p(Properties::create("pipe.properties"));
            got = p ? dump(p.get()) : "(null)";
        } catch (const unwinding::FatalThrown&) {
            got = "(fatal error)";
        }
        // Lets a writer still waiting for a reader go; its writes then fail.
        const int released = ::open("pipe.properties", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (released >= 0)
            ::close(released);
        writer.join();
        EXPECT_EQ(got, c.tree) << c.what;
    }
}

// A read that fails is no end of the file: a theme or form cut short by one
// must not load as the part before it. It is the reader's fatal error, with
// the reader's line, wherever in the file it comes: at the first read of a
// file whose length the system does not give (it says 0, as procfs does and
// some network file systems do; its memory file fails at offset 0), or in
// the middle of a line, after lines were read (a pipe whose read a signal
// interrupts while the writer still holds it open).
TEST_F(PropertiesTest, AReadErrorIsAFatalErrorAndNoEndOfTheFile)
{
    const unwinding::ThrowOnFatal throwing;
    const auto readsAs = [](const char* url) {
        testing::internal::CaptureStderr();
        std::string got;
        try {
            std::unique_ptr<Properties> p(Properties::create(url));
            got = p ? dump(p.get()) : "(null)";
        } catch (const unwinding::FatalThrown&) {
            got = "(fatal error)";
        }
        return got + "\n" + testing::internal::GetCapturedStderr();
    };
    const std::string failed = "(fatal error)\ngameplay::Properties::readProperties -- Error reading line from file.\n";

    EXPECT_EQ(readsAs("/proc/self/mem"), failed) << "a file of no known length failing at its start";

    // The reader's reads are interrupted, not restarted, by this signal.
    struct sigaction interrupting {}, previous {};
    interrupting.sa_handler = [](int) {};
    sigemptyset(&interrupting.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &interrupting, &previous), 0);
    ASSERT_EQ(::mkfifo("cut.properties", 0600), 0);
    std::atomic<bool> done{false};
    std::string got;
    std::thread reader([&] {
        got = readsAs("cut.properties");
        done = true;
    });
    const int fd = ::open("cut.properties", O_WRONLY | O_CLOEXEC);
    const std::string part = "theme t\n{\n  a = 1\n  b = 2\n  c = th";
    EXPECT_EQ(::write(fd, part.data(), part.size()), ssize_t(part.size()));
    // Until the reader gives up: its read ends only when a signal comes
    // while it waits for more, the pipe being held open.
    EXPECT_TRUE(waitUntil([&] { return done || ::pthread_kill(reader.native_handle(), SIGUSR1) != 0; }));
    ::close(fd);
    reader.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(got, failed) << "a pipe failing in the middle of a line";
}

TEST_F(PropertiesTest, InheritanceMergesOverTheParent)
{
    auto p = read(
        "base b\n{\n"
        "  a = 1\n  b = 2\n"
        "  part p\n  {\n    x = 1\n  }\n"
        "  other o\n  {\n  }\n"
        "}\n"
        "derived d : b\n{\n"
        "  b = 3\n  c = 4\n"
        "  part p\n  {\n    y = 2\n  }\n"
        "  extra e\n  {\n  }\n"
        "}\n"
        "orphan o : nowhere\n{\n  k = 1\n}\n");
    ASSERT_TRUE(p);
    Properties* derived = p->getNamespace("d");
    ASSERT_TRUE(derived);
    EXPECT_EQ(dump(derived), "derived#d{a=1;b=3;c=4;part#p{x=1;y=2};other#o{};extra#e{}}");
    EXPECT_EQ(dump(p->getNamespace("b")), "base#b{a=1;b=2;part#p{x=1};other#o{}}");
    EXPECT_EQ(dump(p->getNamespace("o", false, false)), "orphan#o{k=1}");  // unknown parent: ignored
}

TEST_F(PropertiesTest, InheritanceChainsResolveTheParentFirst)
{
    auto p = read(
        "c z : y\n{\n  z = 3\n}\n"
        "b y : x\n{\n  y = 2\n}\n"
        "a x\n{\n  x = 1\n}\n");
    ASSERT_TRUE(p);
    EXPECT_EQ(dump(p->getNamespace("z")), "c#z{x=1;y=2;z=3}");
}

TEST_F(PropertiesTest, InheritanceWorksOnTheTreeAsItStandsThen)
{
    const struct {
        const char* what;
        const char* text;
        const char* tree;
    } cases[] = {
        // "early" holds a copy of w's "item t" once it has inherited: the
        // first "t" from the root is that copy from then on, not o's.
        {"a parent found among earlier copies",
         "early e : w\n{\n}\nuser u : t\n{\n}\n"
         "one o\n{\n  item t\n  {\n    v = 1\n  }\n}\n"
         "two w\n{\n  item t\n  {\n    v = 2\n  }\n}\n",
         "{early#e{item#t{v=2}};user#u{v=2};one#o{item#t{v=1}};two#w{item#t{v=2}}}"},
        // d's own "item t" is merged into the copy and deleted; u finds the
        // copy it was merged into.
        {"a parent merged away",
         "derived d : b\n{\n  item t\n  {\n    v = own\n  }\n}\n"
         "user u : t\n{\n}\n"
         "base b\n{\n  item t\n  {\n    v = base\n    w = base\n  }\n}\n",
         "{derived#d{item#t{v=own;w=base}};user#u{v=own;w=base};base#b{item#t{v=base;w=base}}}"},
        // An own child goes into every copied child of its name and id; a
        // second own child of one name and id goes into the first; an own
        // property replaces the first of its name.
        {"duplicates",
         "base b\n{\n  a = 0\n  a = 9\n  x i\n  {\n    a = 1\n  }\n  x i\n  {\n    a = 2\n  }\n}\n"
         "derived d : b\n{\n  b = 1\n  a = 1\n  b = 2\n  x i\n  {\n    c = 3\n  }\n"
         "  y j\n  {\n    k = 1\n  }\n  y j\n  {\n    k = 2\n    m = 1\n  }\n}\n",
         "{base#b{a=0;a=9;x#i{a=1};x#i{a=2}};derived#d{a=1;a=9;b=2;x#i{a=1;c=3};x#i{a=2;c=3};y#j{k=2;m=1}}}"},
        // The copies go before d's own children: u finds the copied "t",
        // not d's own one of another name.
        {"copies before own children",
         "derived d : b\n{\n  other t\n  {\n    v = own\n  }\n}\n"
         "user u : t\n{\n}\n"
         "base b\n{\n  item t\n  {\n    v = base\n  }\n}\n",
         "{derived#d{item#t{v=base};other#t{v=own}};user#u{v=base};base#b{item#t{v=base}}}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree(c.text), c.tree) << c.what;
}

TEST_F(PropertiesTest, ManyCopiesTakeTheirPlacesInDocumentOrder)
{
    // h, 200 namespaces deep, inherits src: copies of src's items go into
    // h one after the other, then a copy of src's "end", which holds a sub
    // of every id. h's own items, merged into the item copies, append a sub
    // to each: in document order each comes before the sub of its id in
    // the copy of "end". Each user then inherits the first item or sub of
    // its id: h's, never the copied one, src's or the one in "later".
    constexpr int count = 300;
    std::string holder = "holder h : src\n{\n", users, source = "source src\n{\n", end = "  item end\n  {\n",
                later = "later l\n{\n";
    for (int i = 0; i < count; ++i) {
        const std::string k = std::to_string(i);
        holder += "  item k" + k + "\n  {\n    v = holder\n    sub s" + k + "\n    {\n      from = holder\n    }\n  }\n";
        users += "user u" + k + " : k" + k + " {}\nprobe p" + k + " : s" + k + " {}\n";
        source += "  item k" + k + "\n  {\n    v = source\n  }\n";
        end += "    sub s" + k + "\n    {\n      from = copied\n    }\n";
        later += "  sub s" + k + "\n  {\n    from = later\n  }\n";
    }
    auto p = read(nestedIn(200, holder + "}\n") + users + source + end + "  }\n}\n" + later + "}\n");
    ASSERT_TRUE(p);
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
        const std::string k = std::to_string(i);
        Properties* user = p->getNamespace(("u" + k).c_str(), false, false);
        Properties* probe = p->getNamespace(("p" + k).c_str(), false, false);
        wrong += !user || dump(user) != "user#u" + k + "{v=holder;sub#s" + k + "{from=holder}}";
        wrong += !probe || dump(probe) != "probe#p" + k + "{from=holder}";
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PropertiesTest, CopiedChildrenBelongToTheirNewOwner)
{
    // "extra" is appended to the derived namespace as a copy, after the
    // derived namespace's own children were deleted; variable lookups from
    // inside the copy walk up through its new owners to the root.
    auto p = read(
        "${v} = from root\n"
        "base b\n{\n  part p\n  {\n  }\n}\n"
        "derived d : b\n{\n  extra e\n  {\n    value = ${v}\n"
        "    deeper x\n    {\n      value = ${v}\n    }\n  }\n}\n");
    ASSERT_TRUE(p);
    Properties* extra = p->getNamespace("e");
    ASSERT_TRUE(extra);
    EXPECT_STREQ(extra->getString("value"), "from root");
    Properties* deeper = extra->getNamespace("x");
    ASSERT_TRUE(deeper);
    EXPECT_STREQ(deeper->getString("value"), "from root");
}

TEST_F(PropertiesTest, VariablesOfInheritedAndOwnChildrenSurviveInheritance)
{
    // The same own namespace under a plain one and under a derived one
    // resolves alike; so do variables of a child copied from the parent
    // and of a child merged into it.
    const std::string own = "  own o\n  {\n    ${w} = from own\n    value = ${w}\n  }\n";
    auto p = read(
        "base b\n{\n  part p\n  {\n    ${v} = from base part\n    value = ${v}\n  }\n}\n"
        "derived d : b\n{\n" + own +
        "  part p\n  {\n    ${u} = merged\n    other = ${u}\n  }\n}\n"
        "plain q\n{\n" + own + "}\n");
    ASSERT_TRUE(p);
    EXPECT_EQ(dump(p->getNamespace("q")), "plain#q{own#o{value=from own}}");
    EXPECT_EQ(dump(p->getNamespace("d")), "derived#d{part#p{value=from base part;other=merged};own#o{value=from own}}");
    EXPECT_EQ(dump(p->getNamespace("b")), "base#b{part#p{value=from base part}}");
}

TEST_F(PropertiesTest, ParentCyclesWarnAndSkipThatInheritance)
{
    const struct {
        const char* what;
        const char* text;
        const char* tree;
    } cases[] = {
        {"two namespaces", "a x : y\n{\n  p = 1\n}\nb y : x\n{\n  q = 2\n}\n", "{a#x{q=2;p=1};b#y{q=2}}"},
        {"itself", "a x : x\n{\n  p = 1\n}\n", "{a#x{p=1}}"},
        {"its container", "a x\n{\n  p = 1\n  b y : x\n  {\n  }\n}\n", "{a#x{p=1;b#y{}}}"},
        // b inherits a, which holds n, which inherits b: n's chain leads back
        // into a namespace that contains it.
        {"through a container",
         "first f : n\n{\n}\n"
         "a x : p\n{\n  inner n : y\n  {\n  }\n}\n"
         "b y : x\n{\n}\n"
         "base p\n{\n  k = 1\n}\n",
         "{first#f{};a#x{k=1;inner#n{}};b#y{};base#p{k=1}}"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(tree(c.text), c.tree) << c.what;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("gameplay::Properties::resolveInheritance -- "),
                  std::string::npos)
            << c.what;
    }
}

// Each namespace whose parent ids form a cycle is a warning of its own up
// to five; the others are counted in one more line after them.
TEST_F(PropertiesTest, CycleWarningsNameTheFirstFiveAndCountTheRest)
{
    const std::string prefix = "gameplay::Properties::resolveInheritance -- ";
    const auto named = [&](int k) {
        const std::string id = "c" + std::to_string(k);
        return prefix + "Namespace 'n' (id '" + id + "') cannot inherit from '" + id +
               "': the parent ids form a cycle.\n";
    };
    const struct {
        int cycles;
        const char* counted;
    } cases[] = {
        {1, nullptr},
        {5, nullptr},
        {6, "1 more namespace cannot inherit from its parent: the parent ids form a cycle.\n"},
        {20000, "19995 more namespaces cannot inherit from their parents: the parent ids form cycles.\n"},
    };
    for (const auto& c : cases) {
        // Namespaces that each inherit themselves, between ones that inherit
        // as they should.
        const std::string text = namespacesInheritingThemselves(c.cycles, true);
        std::string expected;
        for (int k = 0; k < std::min(c.cycles, 5); ++k)
            expected += named(k);
        if (c.counted)
            expected += prefix + c.counted;
        testing::internal::CaptureStderr();
        auto p = read(text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << c.cycles << " cycles";
        ASSERT_TRUE(p);
        int inherited = 0;
        while (Properties* child = p->getNextNamespace())
            inherited += child->exists("k");
        EXPECT_EQ(inherited, 1 + c.cycles) << c.cycles << " cycles";
    }
}

TEST_F(PropertiesTest, Variables)
{
    auto p = read(
        "${dir} = res/\n"
        "${count} = 1\n"
        "path = ${dir}\n"
        "missing = ${nothing}\n"
        "literal = x${dir}\n"
        "outer o\n{\n"
        "  ${count} = 2\n"     // updates the root's variable
        "  ${local} = here\n"
        "  inner i\n  {\n    path = ${dir}\n    local = ${local}\n  }\n"
        "}\n"
        "count = ${count}\n"
        "local = ${local}\n");
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->getString("path"), "res/");
    EXPECT_STREQ(p->getString("missing", "default"), "default");
    EXPECT_STREQ(p->getString("literal"), "x${dir}");  // only a whole value is a reference
    EXPECT_STREQ(p->getString("count"), "2");
    EXPECT_STREQ(p->getString("local", "not seen"), "not seen");  // defined below the root
    EXPECT_STREQ(p->getString("${dir}"), "res/");
    EXPECT_FALSE(p->exists("${dir}"));  // a variable is no property

    Properties* inner = p->getNamespace("i");
    ASSERT_TRUE(inner);
    EXPECT_STREQ(inner->getString("path"), "res/");
    EXPECT_STREQ(inner->getString("local"), "here");
}

TEST_F(PropertiesTest, OverlongVariableNamesAreBounded)
{
    const std::string name(300, 'n');
    auto p = read("${" + name + "} = long\nvalue = ${" + name + "}\n");
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->getString("value"), "long");
    EXPECT_STREQ(p->getString(("${" + name.substr(0, 255) + "}").c_str()), "long");
}

TEST_F(PropertiesTest, UrlPathSelectsADetachedNamespace)
{
    folder.write("ui/panel.png", "png");
    const std::string text =
        "${v} = above\n"
        "forms f\n{\n"
        "  form main\n  {\n    a = ${v}\n    image = panel.png\n    button ok\n    {\n    }\n  }\n"
        "}\n";
    folder.write("ui/forms.form", text);

    std::unique_ptr<Properties> root(Properties::create("ui/forms.form"));
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->getNamespace("main")->getString("a"), "above");

    std::unique_ptr<Properties> main(Properties::create("ui/forms.form#f/main"));
    ASSERT_TRUE(main);
    EXPECT_STREQ(main->getNamespace(), "form");
    EXPECT_STREQ(main->getString("a", "unset"), "unset");  // no longer sees variables above it
    std::string path;
    EXPECT_TRUE(main->getPath("image", &path));
    EXPECT_EQ(path, "ui/panel.png");
    // A copied child finds the file through its new owner's folder.
    Properties* ok = main->getNamespace("ok");
    ASSERT_TRUE(ok);
    ok->setString("icon", "panel.png");
    EXPECT_TRUE(ok->getPath("icon", &path));
    EXPECT_EQ(path, "ui/panel.png");

    testing::internal::CaptureStderr();
    EXPECT_EQ(Properties::create("ui/forms.form#f/missing"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gameplay::getPropertiesFromNamespacePath -- Failed to load properties object from url.\n"
              "gameplay::Properties::create -- Failed to load properties from url 'ui/forms.form#f/missing'.\n");
}

TEST_F(PropertiesTest, CloneOutlivesItsSource)
{
    auto p = read("outer o\n{\n  inner i\n  {\n    a = 1\n    b = ${v}\n  }\n}\n${v} = 2\n");
    ASSERT_TRUE(p);
    std::unique_ptr<Properties> copy(p->getNamespace("o")->clone());
    p.reset();
    Properties* inner = copy->getNamespace("i");
    ASSERT_TRUE(inner);
    EXPECT_STREQ(inner->getString("a"), "1");
    EXPECT_STREQ(inner->getString("b", "none"), "none");  // the walk up ends at the clone
}

TEST_F(PropertiesTest, FilesThatDoNotOpen)
{
    folder.write("folder/file.txt", "a = 1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Properties::create("nofile.config"), nullptr);
    EXPECT_EQ(Properties::create("folder"), nullptr);  // a folder is not read as a file
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gameplay::Properties::create -- Failed to open file 'nofile.config'.\n"
              "gameplay::Properties::create -- Failed to open file 'folder'.\n");
}

TEST_F(PropertiesTest, PathsFromTheFileFolder)
{
    folder.write("res/ui/atlas.png", "png");
    folder.write("top.png", "png");
    folder.write("res/ui/theme.theme", "theme t\n{\n  texture = atlas.png\n  top = top.png\n  gone = none.png\n}\n");
    std::unique_ptr<Properties> theme(Properties::create("res\\ui\\theme.theme"));
    ASSERT_TRUE(theme);
    Properties* t = theme->getNamespace("t");
    std::string path = "unchanged";
    EXPECT_TRUE(t->getPath("texture", &path));
    EXPECT_EQ(path, "res/ui/atlas.png");
    EXPECT_TRUE(t->getPath("top", &path));
    EXPECT_EQ(path, "top.png");
    path = "unchanged";
    EXPECT_FALSE(t->getPath("gone", &path));
    EXPECT_FALSE(t->getPath("absent", &path));
    EXPECT_EQ(path, "unchanged");
}

TEST_F(PropertiesTest, NamespaceLookupAndIteration)
{
    auto p = read(
        "a x\n{\n  b y\n  {\n  }\n}\n"
        "c y\n{\n}\n"
        "label z\n{\n}\n");
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->getNamespace("y")->getNamespace(), "b");  // depth first
    EXPECT_STREQ(p->getNamespace("y", false, false)->getNamespace(), "c");
    EXPECT_STREQ(p->getNamespace("label", true)->getId(), "z");
    EXPECT_EQ(p->getNamespace("Label", true), nullptr);  // exact case
    EXPECT_EQ(p->getNamespace("b", false), nullptr);     // ids, not names
    EXPECT_EQ(p->getNamespace(nullptr), nullptr);

    std::string order;
    for (int round = 0; round < 2; ++round) {
        while (Properties* child = p->getNextNamespace())
            order += child->getNamespace()[0];
        order += "|";  // after the end the next call starts again
    }
    EXPECT_EQ(order, "acl|acl|");
}

TEST_F(PropertiesTest, SetString)
{
    auto p = read("a = 1\na = 2\nb = 3\n");
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->setString("a", "first"));
    EXPECT_TRUE(p->setString("new", nullptr));
    EXPECT_EQ(dump(p.get()), "{a=first;a=2;b=3;new=}");

    p->rewind();
    EXPECT_FALSE(p->setString(nullptr, "x"));  // before the first property
    p->getNextProperty();
    p->getNextProperty();
    EXPECT_TRUE(p->setString(nullptr, "second"));
    EXPECT_STREQ(p->getString(nullptr), "second");
    while (p->getNextProperty()) {
    }
    EXPECT_FALSE(p->setString(nullptr, "x"));  // at the end
    EXPECT_EQ(dump(p.get()), "{a=first;a=second;b=3;new=}");

    Properties empty;
    EXPECT_STREQ(empty.getString("window", "none"), "none");
    EXPECT_TRUE(empty.setString("title", "Tremaven"));
    EXPECT_STREQ(empty.getString("title"), "Tremaven");
}

TEST_F(PropertiesTest, TypedGetters)
{
    auto p = read(
        "yes = true\ncaps = TRUE\none = 1\n"
        "int = 42\nneg =  -7\nprefix = 12abc\nhuge = 99999999999\n"
        "float = 2.5\nexp = 1e3\n"
        "v3 = 1, 2.5, -3\nv3bad = 1 2 3\nv4 = 0.5,1,1.5,2\n"
        "rgb = #00FF80\nrgba = #FF000080\nshort = #FFF\nbadhex = #GG0000\n");
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->getBool("yes"));
    EXPECT_FALSE(p->getBool("caps", true));  // only the exact "true"
    EXPECT_FALSE(p->getBool("one", true));
    EXPECT_TRUE(p->getBool("absent", true));

    EXPECT_EQ(p->getInt("int"), 42);
    EXPECT_EQ(p->getInt("neg"), -7);
    EXPECT_EQ(p->getInt("prefix"), 12);
    EXPECT_EQ(p->getInt("huge"), 2147483647);
    EXPECT_EQ(p->getInt("absent"), 0);
    EXPECT_FLOAT_EQ(p->getFloat("float"), 2.5f);
    EXPECT_FLOAT_EQ(p->getFloat("exp"), 1000.0f);
    EXPECT_EQ(p->getFloat("absent"), 0.0f);

    Vector3 v3(9, 9, 9);
    EXPECT_TRUE(p->getVector3("v3", &v3));
    EXPECT_EQ(v3.x, 1.0f);
    EXPECT_EQ(v3.y, 2.5f);
    EXPECT_EQ(v3.z, -3.0f);
    Vector4 v4;
    EXPECT_TRUE(p->getVector4("v4", &v4));
    EXPECT_EQ(v4.w, 2.0f);

    Vector3 rgb;
    EXPECT_TRUE(p->getColor("rgb", &rgb));
    EXPECT_EQ(rgb.x, 0.0f);
    EXPECT_EQ(rgb.y, 1.0f);
    EXPECT_FLOAT_EQ(rgb.z, 128.0f / 255.0f);
    Vector4 rgba;
    EXPECT_TRUE(p->getColor("rgba", &rgba));
    EXPECT_EQ(rgba.x, 1.0f);
    EXPECT_EQ(rgba.y, 0.0f);
    EXPECT_EQ(rgba.z, 0.0f);
    EXPECT_FLOAT_EQ(rgba.w, 128.0f / 255.0f);

    // Failures zero the output; a missing value says nothing.
    testing::internal::CaptureStderr();
    v3.set(9, 9, 9);
    EXPECT_FALSE(p->getVector3("v3bad", &v3));
    EXPECT_TRUE(v3.isZero());
    rgba.set(9, 9, 9, 9);
    EXPECT_FALSE(p->getColor("short", &rgba));
    EXPECT_EQ(rgba.x + rgba.y + rgba.z + rgba.w, 0.0f);
    EXPECT_FALSE(p->getColor("badhex", &rgb));
    EXPECT_FALSE(p->getColor("rgb", &rgba));  // six digits are no RGBA colour
    EXPECT_FALSE(p->getColor("absent", &rgb));
    EXPECT_FALSE(p->getVector4("absent", nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gameplay::Properties::parseVector3 -- Error attempting to parse property as a three-dimensional vector: 1 2 3\n"
              "gameplay::Properties::parseColor -- Error attempting to parse property as an RGBA color (not specified as a color string): #FFF\n"
              "gameplay::Properties::parseColor -- Error attempting to parse property as an RGB color: #GG0000\n"
              "gameplay::Properties::parseColor -- Error attempting to parse property as an RGBA color (not specified as a color string): #00FF80\n");
}

TEST(PropertiesParsers, Colors)
{
    const struct {
        const char* text;
        bool ok;
        float r, g, b, a;
    } rgba[] = {
        {"#FF000080", true, 1, 0, 0, 128 / 255.0f},
        {"#00000000", true, 0, 0, 0, 0},
        {"#ffffffff", true, 1, 1, 1, 1},
        {"#FF0000", false, 0, 0, 0, 0},
        {"FF000080F", false, 0, 0, 0, 0},
        {"#FF00008G", false, 0, 0, 0, 0},
        {"#0x000080", false, 0, 0, 0, 0},  // eight hexadecimal digits, nothing else
        {"#-1000000", false, 0, 0, 0, 0},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : rgba) {
        Vector4 out(5, 5, 5, 5);
        EXPECT_EQ(Properties::parseColor(c.text, &out), c.ok) << c.text;
        EXPECT_FLOAT_EQ(out.x, c.r) << c.text;
        EXPECT_FLOAT_EQ(out.y, c.g) << c.text;
        EXPECT_FLOAT_EQ(out.z, c.b) << c.text;
        EXPECT_FLOAT_EQ(out.w, c.a) << c.text;
    }
    Vector3 out(5, 5, 5);
    EXPECT_FALSE(Properties::parseColor(nullptr, &out));
    EXPECT_TRUE(out.isZero());
    EXPECT_TRUE(Properties::parseColor("#102030", static_cast<Vector3*>(nullptr)));
    testing::internal::GetCapturedStderr();
}

// ---- fatal errors ----------------------------------------------------------------

TEST(PropertiesDeathTest, EmptyUrl)
{
    const std::string message =
        engineMessage("gameplay::Properties::create", "Attempting to create a Properties object from an empty URL!");
    EXPECT_EXIT(Properties::create(nullptr), ::testing::ExitedWithCode(255), message);
    EXPECT_EXIT(Properties::create(""), ::testing::ExitedWithCode(255), message);
}

TEST(PropertiesDeathTest, MalformedTexts)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"a = 1\n===\n", "Error parsing properties file: attribute without name."},
        {"  = value\n", "Error parsing properties file: attribute without name."},
        {"a = 1\nlast =", "Error parsing properties file: attribute with name ('last') but no value."},
        {"name\n{\n{ x\n}\n", "Error parsing properties file: failed to determine a valid token for line '{ x'."},
        {"{\n", "Error parsing properties file: failed to determine a valid token for line '{'."},
    };
    for (const auto& c : cases) {
        ScratchFile file(c.text, ".properties");
        EXPECT_EXIT(Properties::create(file.path()), ::testing::ExitedWithCode(255),
                    engineMessage("gameplay::Properties::readProperties", c.message))
            << c.text;
    }
}

// Namespace l0 holds one property; each level above holds three children
// that inherit the level below, so level n holds 3^n copies of it.
std::string tripling(int levels)
{
    std::string text = "level l0\n{\n    a = 1\n}\n";
    for (int level = 1; level <= levels; ++level) {
        const std::string below = "l" + std::to_string(level - 1);
        text += "level l" + std::to_string(level) + "\n{\n";
        for (const char* copy : {"x", "y", "z"})
            text += "    copy " + std::string(copy) + std::to_string(level) + " : " + below + "\n    {\n    }\n";
        text += "}\n";
    }
    return text;
}

// A namespace of `count` properties and one that inherits it.
std::string inheritedProperties(int count)
{
    std::string text = "base b\n{\n";
    for (int i = 0; i < count; ++i)
        text += "p" + std::to_string(i) + " = 1\n";
    return text + "}\nderived d : b\n{\n}\n";
}

// A namespace whose child holds `count` variables, and one that inherits it.
std::string inheritedVariables(int count)
{
    std::string text = "base b\n{\n  part p\n  {\n";
    for (int i = 0; i < count; ++i)
        text += "    ${v" + std::to_string(i) + "} = " + std::to_string(i) + "\n";
    return text + "  }\n}\nderived d : b\n{\n}\n";
}

// `targets` children of one name and id, and `merged` own children of that
// name and id holding `entries` properties (or variables), which go into
// each of them.
std::string mergedIntoMany(int targets, int entries, int merged = 1, bool variables = false)
{
    std::string text = "base b\n{\n";
    for (int i = 0; i < targets; ++i)
        text += "  x i {}\n";
    text += "}\nderived d : b\n{\n";
    for (int m = 0; m < merged; ++m) {
        text += "  x i\n  {\n";
        for (int i = 0; i < entries; ++i)
            text += (variables ? "    ${p" : "    p") + std::to_string(i) + (variables ? "} = 1\n" : " = 1\n");
        text += "  }\n";
    }
    return text + "}\n";
}

size_t countProperties(Properties* space, const char* name)
{
    size_t count = 0;
    space->rewind();
    while (const char* property = space->getNextProperty())
        count += std::strcmp(property, name) == 0;
    while (Properties* child = space->getNextNamespace())
        count += countProperties(child, name);
    return count;
}

TEST_F(PropertiesTest, InheritanceCopiesUpToItsBound)
{
    // Seven levels: 3^7 copies of the first level's property, 8166 copied
    // namespaces and properties in all.
    auto p = read(tripling(7));
    ASSERT_TRUE(p);
    EXPECT_EQ(countProperties(p->getNamespace("l7", false), "a"), 2187u);
    // Exactly as many properties as inheritance may copy.
    p = read(inheritedProperties(65536));
    ASSERT_TRUE(p);
    EXPECT_EQ(countProperties(p->getNamespace("d", false), "p65535"), 1u);
    // A copied namespace and as many variables as it may carry along.
    p = read(inheritedVariables(65535));
    ASSERT_TRUE(p);
    Properties* copied = p->getNamespace("d", false)->getNamespace("p", false, false);
    ASSERT_TRUE(copied);
    EXPECT_STREQ(copied->getString("${v65534}"), "65534");
    // Each of 200 children gets the 300 properties of the one merged into it:
    // 200 copies, 200 merges and 60,000 properties.
    p = read(mergedIntoMany(200, 300));
    ASSERT_TRUE(p);
    EXPECT_EQ(countProperties(p->getNamespace("d", false), "p299"), 200u);
}

TEST_F(PropertiesTest, NamespacesNestUpTo256Deep)
{
    auto p = read(nestedIn(255, "last {}\n") + "after = 1\n");
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->getString("after"), "1");
    EXPECT_STREQ(p->getNamespace("last", true)->getNamespace(), "last");
}

// ---- time linear in the file ---------------------------------------------------
// Files of hundreds of thousands of entries: a scan of a namespace or of the
// whole tree for every entry would take hours on them, reading them well
// under a second.

TEST_F(PropertiesTest, ParentsAreFoundWithoutSearchingTheTree)
{
    // Every namespace names a parent: one in four the one that exists, and
    // comes last; the others a missing one.
    constexpr int count = 100000;
    auto p = read(namespacesNamingParents(count, 4));
    ASSERT_TRUE(p);
    int seen = 0, outOfOrder = 0, wronglyInherited = 0;
    while (Properties* child = p->getNextNamespace()) {
        if (seen < count) {
            outOfOrder += std::string(child->getId()) != "i" + std::to_string(seen);
            wronglyInherited += child->exists("a") != (seen % 4 == 0);
        }
        ++seen;
    }
    EXPECT_EQ(seen, count + 1);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(wronglyInherited, 0);
}

TEST_F(PropertiesTest, VariablesAreDefinedWithoutScanningTheOthers)
{
    constexpr int count = 300000;
    // The inner namespace updates a variable of the root and defines its own.
    auto p = read(distinctVariables(count) + "inner x\n{\n  ${v7} = seven\n  ${w} = own\n  last = ${v299999}\n}\n");
    ASSERT_TRUE(p);
    int wrong = 0;
    for (int i = 0; i < count; ++i)
        wrong += p->getString(("${v" + std::to_string(i) + "}").c_str()) != (i == 7 ? "seven" : std::to_string(i));
    EXPECT_EQ(wrong, 0);
    EXPECT_STREQ(p->getString("${w}", "none"), "none");
    Properties* inner = p->getNamespace("x");
    ASSERT_TRUE(inner);
    EXPECT_STREQ(inner->getString("last"), "299999");
    EXPECT_STREQ(inner->getString("${w}"), "own");
}

TEST_F(PropertiesTest, MergesFindWhatTheyOverrideWithoutScanning)
{
    // The parent's 20,000 properties and children, and the derived
    // namespace's own 150,000 of each: its first 10,000 go over the
    // parent's last, the others are appended in order.
    constexpr int inherited = 20000, own = 150000, first = inherited / 2;
    auto p = read(overridingNamespace(inherited, own, first));
    ASSERT_TRUE(p);
    Properties* derived = p->getNamespace("d", false, false);
    ASSERT_TRUE(derived);

    int seen = 0, wrong = 0;
    while (const char* name = derived->getNextProperty()) {
        wrong += name != "p" + std::to_string(seen) || derived->getString() != std::string(seen < first ? "base" : "own");
        ++seen;
    }
    EXPECT_EQ(seen, first + own);
    seen = 0;
    while (Properties* child = derived->getNextNamespace()) {
        const bool overrides = seen >= first && seen < inherited;
        wrong += child->getId() != "i" + std::to_string(seen) ||
                 child->getString("v", "none") != (overrides ? std::to_string(seen) : "none");
        ++seen;
    }
    EXPECT_EQ(seen, first + own);
    EXPECT_EQ(wrong, 0);
}

TEST(PropertiesDeathTest, TreesBeyondTheirBoundsAreMalformedFiles)
{
    const std::string tooDeep = "Error parsing properties file: namespaces nested more than 256 deep.";
    const std::string tooMuch =
        "Error parsing properties file: inheritance makes more than 65536 namespaces, properties and variables.";
    const std::string tooLarge =
        "Error parsing properties file: inheritance makes more than 16777216 bytes of names and values.";
    const char* bound = "gameplay::Properties::Inheriting::make";
    const struct {
        const char* what;
        std::string text;
        const char* function;
        std::string message;
    } cases[] = {
        {"257 levels", nestedIn(257, "a = 1\n"), "gameplay::Properties::readProperties", tooDeep},
        {"brace on the next line", nestedIn(257, "", true), "gameplay::Properties::readProperties", tooDeep},
        {"an empty namespace one too deep", nestedIn(256, "last {}\n"), "gameplay::Properties::readProperties",
         tooDeep},
        {"50,000 levels", nestedIn(50000, ""), "gameplay::Properties::readProperties", tooDeep},
        // 200 deep inheriting 100 more below it.
        {"inherited children", nestedIn(100, "x {\n}\n", false).replace(0, 4, "base b {\n") +
                                   nestedIn(199, "derived d : b {\n}\n"),
         "gameplay::Properties::inheritFrom", tooDeep},
        {"a chain of 300 parents", [] {
             std::string chain;
             for (int i = 0; i < 300; ++i)
                 chain += "n a" + std::to_string(i) + " : a" + std::to_string(i + 1) + "\n{\n}\n";
             return chain;
         }(),
         "gameplay::Properties::resolveInheritance",
         "Error parsing properties file: namespaces inherit through more than 256 parents."},
        // A few hundred bytes that would copy 3^20 namespaces.
        {"parents inheriting three copies of parents", tripling(20), bound, tooMuch},
        {"one property more than inheritance may copy", inheritedProperties(65537), bound, tooMuch},
        {"one variable more than a copy may carry along", inheritedVariables(65536), bound, tooMuch},
        {"merges into many children", mergedIntoMany(300, 300), bound, tooMuch},
        {"many empty merges into many children", mergedIntoMany(300, 0, 300), bound, tooMuch},
        {"variables merged into many children", mergedIntoMany(300, 300, 1, true), bound, tooMuch},
        // 33 KB and 130 KB of text that would make a gigabyte and four.
        {"32 KB of variables copied through four levels", carriedVariables(16), bound, tooLarge},
        {"128 KB of variables copied through four levels", carriedVariables(64), bound, tooLarge},
    };
    for (const auto& c : cases) {
        ScratchFile file(c.text, ".properties");
        EXPECT_EXIT(Properties::create(file.path()), ::testing::ExitedWithCode(255),
                    engineMessage(c.function, c.message))
            << c.what;
    }
}

TEST(PropertiesDeathTest, NumbersThatDoNotParse)
{
    ScratchFile file("word = twelve\nempty =\n", ".properties");
    std::unique_ptr<Properties> p(Properties::create(file.path()));
    ASSERT_TRUE(p);
    EXPECT_EXIT(p->getInt("word"), ::testing::ExitedWithCode(255),
                engineMessage("gameplay::Properties::getInt", "Error attempting to parse property 'word' as an integer."));
    EXPECT_EXIT(p->getInt("empty"), ::testing::ExitedWithCode(255),
                engineMessage("gameplay::Properties::getInt", "Error attempting to parse property 'empty' as an integer."));
    EXPECT_EXIT(p->getFloat("word"), ::testing::ExitedWithCode(255),
                engineMessage("gameplay::Properties::getFloat", "Error attempting to parse property 'word' as a float."));
}
