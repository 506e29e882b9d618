// Every file of the installation, missing, cut short and filled with junk,
// each in a trainer of its own: the rows come from the staged folder itself
// when the test program lists its cases, so a file the build installs later
// has its rows without a word here.
//
// A row starts the trainer in a copy of the staged installation with the
// one file damaged and goes as far as the trainer lets it: the start (the
// upgrade notice closed, as a user closes it), then Load Scene, then Escape
// into the review and back to the list, then Exit. Where it ends is how the
// trainer took the file, and it must be one of:
//  - the start refused: exit 1 and one line on stderr naming the file, the
//    log naming it;
//  - the scene's start refused: the list back with "The installation is
//    damaged (see Log.html): <file>", the log naming the file with why;
//  - the engine's end at the scene's start: 255 and the engine's own line
//    alone on stderr, the log naming the file and that line;
//  - the trainer going on through the scene and its review to an Exit with
//    0, nothing on stderr and no error logged but one naming the file: only
//    for the files it does without (game.config, whose keys all have
//    defaults; the window's icon, set when it loads; the translations, whose
//    keys stand in for their texts).
// Left out, with why:
//  - the sample scene's files (Scenes/): a damaged scene is the scene's
//    own matter, which the list names as the scene's;
//  - the shared settings two levels up (Settings/): the user's, written
//    only where missing, and read on its defaults when it cannot be;
//  - files the trainer never reads: the editor's skins and images under UI/
//    (all but the trainer's two skins and the images they name), and the
//    engine's text shaders (no form of the trainer's draws the engine's
//    text; its texts are the GUI layer's). Three rows show it, each with all
//    of them damaged one way: the trainer goes on and opens none.
// Each row has an X server of its own (the trainer looks for its window by
// class and title, and on a shared server can find another row's), so ctest
// runs the rows side by side.
#include <gtest/gtest.h>

#include "support/LogEntry.h"
#include "support/PrivateXServer.h"
#include "support/ScreenProbe.h"
#include "support/TempFolder.h"
#include "support/TrainerRun.h"
#include "support/Wait.h"

// Last: Xlib's macros (None, Status...) must not meet the headers above.
#include "support/XDriver.h"
#include "support/SceneListLine.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kProgram = TREMAVEN_BINARY_DIR "/trainer/Tremaven";
const fs::path kStaged = TREMAVEN_BINARY_DIR "/stage";
// where the trainer runs, below the staged folder; the trainer names its
// files relative to it
const fs::path kWork = fs::path("app") / "bin";
const std::string kLogEnd = "<FONT COLOR=#00FF00>Logging ended</FONT><BR></BODY></HTML>\r\n";
const std::string kJunk = trainer_run::junk();

// The review dialog's Back button (GUI/AARDialog.xml: a 440-wide layer 40
// from the window's right and top, the button at (40, 138), 360 x 84, in
// GUI/Buttons.png's blue): a spot of its face, from the window's right.
constexpr int kBackFaceFromRight = 480 - 40 - 30, kBackFaceY = 40 + 138 + 32;
constexpr uint32_t kButtonColour = 0x2F6BC4;

// The files the trainer does without: damaged, they must leave it going on.
const std::set<std::string> kOptional = {"app/bin/game.config", "app/bin/res/Icon.png", "app/bin/Translations.ini"};

// The skins of the trainer's own windows; every other file under UI/ that
// they do not name is the editor's.
const char* const kTrainerSkins[] = {"LoadScene.xml", "UpgradeAvailable.xml"};
// The engine's files that the trainer never reads.
const std::set<std::string> kUnreadEngineFiles = {"app/bin/res/shaders/font.vert", "app/bin/res/shaders/font.frag"};

enum class Damage { Missing, Cut, Junk };

const char* nameOf(Damage damage)
{
    return damage == Damage::Missing ? "Missing" : damage == Damage::Cut ? "Cut" : "Junk";
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of the staged folder, relative to it, sorted; none when
// nothing is staged (the check of the list says so).
std::vector<std::string> installedFiles()
{
    std::vector<std::string> files;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(kStaged, error); !error && entry != fs::end(entry);
         entry.increment(error))
        if (entry->is_regular_file())
            files.push_back(entry->path().lexically_relative(kStaged).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// The user's or the scene's: no row damages them.
bool leftOut(const std::string& file)
{
    return file.rfind("Settings/", 0) == 0 || file.rfind("app/bin/Scenes/", 0) == 0;
}

bool editorsFile(const std::string& file)
{
    if (file.rfind("app/bin/UI/", 0) != 0)
        return false;
    const fs::path path(file);
    const std::string name = path.filename().string();
    for (const char* skin : kTrainerSkins)
        if (name == skin || readFile(kStaged / path.parent_path() / skin).find(name) != std::string::npos)
            return false;
    return true;
}

bool unread(const std::string& file) { return editorsFile(file) || kUnreadEngineFiles.count(file) > 0; }

std::vector<std::string> unreadFiles()
{
    std::vector<std::string> files;
    for (const std::string& file : installedFiles())
        if (unread(file))
            files.push_back(file);
    return files;
}

struct Row {
    std::vector<std::string> files;  // damaged together; one but in the unread files' rows
    Damage damage;
    std::string name;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::string testName(const std::string& file, Damage damage)
{
    std::string name = fs::path(file).lexically_relative(kWork).generic_string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + "_" + nameOf(damage);
}

std::vector<Row> fileRows()
{
    std::vector<Row> rows;
    for (const std::string& file : installedFiles())
        if (!leftOut(file) && !unread(file))
            for (Damage damage : {Damage::Missing, Damage::Cut, Damage::Junk})
                rows.push_back({{file}, damage, testName(file, damage)});
    return rows;
}

std::vector<Row> unreadRows()
{
    const std::vector<std::string> files = unreadFiles();
    std::vector<Row> rows;
    for (Damage damage : {Damage::Missing, Damage::Cut, Damage::Junk})
        rows.push_back({files, damage, std::string("UnreadFiles_") + nameOf(damage)});
    return rows;
}

// The names of the files opened in a folder from now on.
class Openings {
public:
    explicit Openings(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            watch_ = inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
    }
    ~Openings()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Openings(const Openings&) = delete;
    Openings& operator=(const Openings&) = delete;

    bool ok() const { return fd_ >= 0 && watch_ >= 0; }

    const std::set<std::string>& names()
    {
        alignas(inotify_event) char buffer[16384];
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    names_.insert(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return names_;
    }

private:
    int fd_;
    int watch_ = -1;
    std::set<std::string> names_;
};

// How a row's trainer took its damaged file.
enum class Outcome {
    StartRefused,   // ended before the scene was asked for
    SceneRefused,   // the list came back after Load Scene, the review unseen
    EndedAtScene,   // ended after Load Scene
    WentOn,         // through the review back to the list, then Exit
    Stalled,        // none of these in the time
};

const char* nameOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::StartRefused: return "the start ended";
    case Outcome::SceneRefused: return "the scene's start refused";
    case Outcome::EndedAtScene: return "ended at the scene's start";
    case Outcome::WentOn: return "went on";
    case Outcome::Stalled: return "stalled";
    }
    return "?";
}

class DamagedInstall : public ::testing::TestWithParam<Row> {
protected:
    DamagedInstall() : ring(trainer_run::uniqueName("TremavenTable")) {}

    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "no X display";
        ASSERT_TRUE(ring.ok()) << "camera block " << ring.name();
        DuiLib::headless::use();
        std::error_code error;
        fs::copy(kStaged, folder.path(), fs::copy_options::recursive, error);
        ASSERT_FALSE(error) << "cannot copy the staged folder: " << error.message();
        environment = trainer_run::runEnvironment(folder.path(), ring.name());
        // OpenAL says its errors, among them a device left open at exit
        environment.push_back({"ALSOFT_LOGLEVEL", "1"});
    }

    fs::path work() const { return folder.path() / kWork; }
    std::string log() const { return readFile(work() / "Log.html"); }
    std::string errors() const { return folder.read("stderr.txt"); }

    void damage(const std::string& file, Damage how)
    {
        const fs::path path = folder.path() / file;
        ASSERT_TRUE(fs::is_regular_file(path)) << file << " is not installed";
        const std::string bytes = readFile(path);
        fs::remove(path);
        if (how == Damage::Cut)
            folder.write(file, bytes.substr(0, bytes.size() / 2));
        else if (how == Damage::Junk)
            folder.write(file, kJunk);
    }

    // The upgrade notice closed as a user closes it, whenever it shows.
    void closeNotice()
    {
        if (const Window notice = x.find("UpgradeAvailableWindow")) {
            x.settle();
            clickControl(x, notice, "UpgradeAvailable.xml", L"ButtonClose");
            x.waitGone("UpgradeAvailableWindow");
        }
    }

    // Waits for the scene list, closing the notice on the way; 0 when the
    // trainer ended or nothing came.
    Window waitList(std::chrono::seconds limit)
    {
        Window list = 0;
        waitUntil(
            [&] {
                closeNotice();
                return !trainer->running() || (list = x.find("LoadSceneWindow")) != 0;
            },
            limit, 100ms);
        if (list)
            x.settle();
        return trainer->running() ? list : 0;
    }

    // Whether the game window shows the review (its Back button's face).
    bool reviewShown(Window game)
    {
        const DuiLib::Rect box = x.geometry(game);
        const PixelView shown = x.look(game);
        if (!shown.data)
            return false;
        const screen::Pixels pixels{shown.data, shown.width, shown.height, shown.stride};
        const screen::Box face{box.width() - kBackFaceFromRight, kBackFaceY - 10, 20, 20};
        return screen::colourCount(pixels, face, kButtonColour, 24) > face.width * face.height * 8 / 10;
    }

    void gameKey(Window game, KeySym key)
    {
        const DuiLib::Rect box = x.geometry(game);
        x.moveTo(box.left + 4, box.top + 4);
        x.key(key);
    }

    // Starts the trainer and goes as far as it lets a user go.
    Outcome drive()
    {
        trainer = std::make_unique<ChildProcess>(kProgram, std::vector<std::string>{}, work(), environment,
                                                 folder.path() / "stderr.txt");
        if (!trainer->started())
            return Outcome::Stalled;
        Window list = waitList(90s);
        if (!list)
            return ended(Outcome::StartRefused);

        clickControl(x, list, "LoadScene.xml", L"ButtonLoadScene");
        if (!waitUntil([&] { return !trainer->running() || !x.find("LoadSceneWindow"); }, 30s, 50ms))
            return Outcome::Stalled;
        // the run is asked for: the camera's shots count from here on
        bool asked = false;
        waitUntil(
            [&] {
                return !trainer->running() || (asked = ring.active()) || x.find("UpgradeAvailableWindow") ||
                       x.find("LoadSceneWindow");
            },
            60s, 20ms);
        if (!trainer->running())
            return ended(Outcome::EndedAtScene);
        if (!asked) {
            list = waitList(60s);
            return list ? sceneRefused(list) : ended(Outcome::EndedAtScene);
        }

        // Escape ends the scene from its start panel: the end panel, then
        // the review. Pressed once the run is asked for, it is read after
        // the run is made (or refused). Back when the review shows.
        // the window gone: the run's start ended the trainer
        const Window game = x.find("gameplay");
        if (!game)
            return ended(Outcome::EndedAtScene);
        gameKey(game, XK_Escape);
        bool reviewed = false;
        auto lastEscape = std::chrono::steady_clock::now();
        waitUntil(
            [&] {
                if (!trainer->running() || x.find("UpgradeAvailableWindow") || x.find("LoadSceneWindow"))
                    return true;
                if (reviewShown(game)) {
                    reviewed = true;
                    const DuiLib::Rect box = x.geometry(game);
                    x.click(box.right - kBackFaceFromRight + 10, box.top + kBackFaceY);
                } else if (!reviewed && std::chrono::steady_clock::now() - lastEscape > 15s) {
                    // a key that came before the run took keys
                    gameKey(game, XK_Escape);
                    lastEscape = std::chrono::steady_clock::now();
                }
                return false;
            },
            90s, 100ms);
        if (!trainer->running())
            return ended(Outcome::EndedAtScene);
        list = waitList(60s);
        if (!list)
            return ended(Outcome::EndedAtScene);
        if (!reviewed)
            return sceneRefused(list);
        clickControl(x, list, "LoadScene.xml", L"ButtonExit");
        exitCode = trainer->wait(60s);
        return Outcome::WentOn;
    }

    // `outcome` with the exit code kept, when the trainer ends (it may be
    // on its way: its window gone, its log being ended).
    Outcome ended(Outcome outcome)
    {
        exitCode = trainer->wait(60s);
        return trainer->running() ? Outcome::Stalled : outcome;
    }

    // The list back after Load Scene: what its line says, then Exit.
    Outcome sceneRefused(Window list)
    {
        const DuiLib::Rect window = x.geometry(list);
        DuiLib::Rect where;
        const auto wanted = drawnLine({window.width(), window.height()},
                                      "The installation is damaged (see Log.html): " + named, where);
        namedOnList = !wanted.empty() && waitUntil([&] { return shownLine(x, list, where) == wanted; }, 20s, 50ms);
        clickControl(x, list, "LoadScene.xml", L"ButtonExit", L"LoadError");
        exitCode = trainer->wait(60s);
        return Outcome::SceneRefused;
    }

    // The log's error entries.
    std::vector<std::string> loggedErrors() const
    {
        std::vector<std::string> entries;
        const std::string page = log();
        for (size_t at = page.find("Error: "); at != std::string::npos; at = page.find("Error: ", at + 1))
            entries.push_back(page.substr(at + 7, page.find("</FONT>", at) - at - 7));
        return entries;
    }

    bool logNames(const std::string& what) const
    {
        for (const std::string& entry : loggedErrors())
            if (entry.find(what) != std::string::npos)
                return true;
        return false;
    }

    bool logEnded() const
    {
        const std::string page = log();
        return page.size() >= kLogEnd.size() && page.compare(page.size() - kLogEnd.size(), kLogEnd.size(), kLogEnd) == 0;
    }

    // What is wrong with how the trainer took the file; nothing when it is
    // one of the allowed ways.
    std::vector<std::string> faults(Outcome outcome, bool optional)
    {
        std::vector<std::string> found;
        const std::string said = errors();
        const auto fault = [&](const std::string& what) { found.push_back(what); };
        const std::string lines = "\nstderr:\n" + said + "\nLog.html errors:\n" + [&] {
            std::string all;
            for (const std::string& entry : loggedErrors())
                all += "  " + entry + "\n";
            return all;
        }();
        const bool oneLine = !said.empty() && said.find('\n') == said.size() - 1;
        if (optional && outcome != Outcome::WentOn) {
            fault("the trainer does without " + named + ", but " + nameOf(outcome) + lines);
            return found;
        }
        switch (outcome) {
        case Outcome::StartRefused: {
            const std::string see = "; see " + (fs::canonical(work()) / "Log.html").string() + "\n";
            if (exitCode != 1)
                fault("the start ended with " + std::to_string(exitCode) + ", not 1" + lines);
            else if (!oneLine || said.rfind("Tremaven did not start: ", 0) != 0 || said.size() < see.size() ||
                     said.compare(said.size() - see.size(), see.size(), see) != 0)
                fault("the start's end is not one line saying so" + lines);
            else if (said.find(named) == std::string::npos)
                fault("the start's line does not name " + named + lines);
            if (!logNames(named))
                fault("Log.html does not name " + named + lines);
            if (!logEnded())
                fault("Log.html was not ended");
            break;
        }
        case Outcome::EndedAtScene:
            if (exitCode != 255)
                fault("the scene's start ended the trainer with " + std::to_string(exitCode) + lines);
            else if (!oneLine || said.rfind("gameplay::", 0) != 0 || said.find(" -- ") == std::string::npos)
                fault("the engine's line is not alone on stderr" + lines);
            else if (!logNames(said.substr(0, said.size() - 1)))
                fault("Log.html lacks the engine's line" + lines);
            if (!logNames(named))
                fault("Log.html does not name " + named + lines);
            if (!logEnded())
                fault("Log.html was not ended");
            break;
        case Outcome::SceneRefused:
            if (!namedOnList)
                fault("the list came back without naming " + named + lines);
            if (!logNames("Unable to load " + named + ": "))
                fault("Log.html does not say why " + named + " was not loaded" + lines);
            if (exitCode != 0)
                fault("Exit from the list ended with " + std::to_string(exitCode) + lines);
            break;
        case Outcome::WentOn:
            if (!optional)
                fault("the trainer went on through the scene and its review" + lines);
            if (exitCode != 0)
                fault("Exit ended with " + std::to_string(exitCode) + lines);
            if (!said.empty())
                fault("stderr is not empty" + lines);
            for (const std::string& entry : loggedErrors())
                if (entry.find(named) == std::string::npos)
                    fault("an error was logged that does not name " + named + lines);
            break;
        case Outcome::Stalled:
            fault("the trainer neither ended nor came to a window it was driven to" + lines);
            break;
        }
        return found;
    }

    PrivateXServer server;
    XDriver x;
    TempFolder folder;
    trainer_run::CameraRing ring;
    std::vector<std::pair<std::string, std::string>> environment;
    std::unique_ptr<ChildProcess> trainer;
    std::string named;  // the damaged file as the trainer names it
    bool namedOnList = false;
    int exitCode = -1;
};

class DamagedFile : public DamagedInstall {};

TEST_P(DamagedFile, IsRefusedWhereItIsUsedOrDoneWithout)
{
    const Row& row = GetParam();
    const std::string& file = row.files.front();
    named = fs::path(file).lexically_relative(kWork).generic_string();
    ASSERT_NO_FATAL_FAILURE(damage(file, row.damage));
    const Outcome outcome = drive();
    const std::vector<std::string> found = faults(outcome, kOptional.count(file) > 0);
    std::cout << "[ row ] " << named << " " << nameOf(row.damage) << ": " << nameOf(outcome)
              << (found.empty() ? "" : " (not as it must)") << std::endl;
    for (const std::string& what : found)
        ADD_FAILURE() << what;
}

INSTANTIATE_TEST_SUITE_P(Install, DamagedFile, ::testing::ValuesIn(fileRows()),
                         [](const auto& info) { return info.param.name; });

class DamagedUnreadFiles : public DamagedInstall {};

// The files the trainer never reads: with all of them damaged it plays and
// reviews as with none, logs nothing, and opens none.
TEST_P(DamagedUnreadFiles, LeaveTheTrainerAsItWas)
{
    const Row& row = GetParam();
    ASSERT_FALSE(row.files.empty()) << "no unread files found";
    for (const std::string& file : row.files)
        ASSERT_NO_FATAL_FAILURE(damage(file, row.damage));
    std::set<fs::path> folders;
    for (const std::string& file : row.files)
        folders.insert((folder.path() / file).parent_path());
    std::vector<std::unique_ptr<Openings>> openings;
    for (const fs::path& watched : folders) {
        openings.push_back(std::make_unique<Openings>(watched));
        ASSERT_TRUE(openings.back()->ok()) << "cannot watch " << watched;
    }

    const Outcome outcome = drive();
    for (const std::string& what : faults(outcome, true))
        ADD_FAILURE() << what;
    EXPECT_EQ(outcome, Outcome::WentOn) << nameOf(outcome);
    EXPECT_TRUE(loggedErrors().empty()) << log();
    std::set<std::string> opened;
    for (const auto& watch : openings)
        opened.insert(watch->names().begin(), watch->names().end());
    for (const std::string& file : row.files)
        EXPECT_EQ(opened.count(fs::path(file).filename().string()), 0u) << "the trainer opened " << file;
}

INSTANTIATE_TEST_SUITE_P(Install, DamagedUnreadFiles, ::testing::ValuesIn(unreadRows()),
                         [](const auto& info) { return info.param.name; });

// Every file the build installs has its rows or is left out for a reason
// given above: walked here apart from the rows' own listing, and checked
// against the program data the build copies in.
TEST(InstallTable, EveryInstalledFileHasItsRows)
{
    std::set<std::string> damaged, unreadDamaged;
    for (const Row& row : fileRows())
        damaged.insert(row.files.front() + " " + nameOf(row.damage));
    for (const Row& row : unreadRows())
        for (const std::string& file : row.files)
            unreadDamaged.insert(file + " " + nameOf(row.damage));

    std::vector<std::string> staged;
    for (auto entry = fs::recursive_directory_iterator(kStaged); entry != fs::recursive_directory_iterator(); ++entry)
        if (entry->is_regular_file())
            staged.push_back(entry->path().lexically_relative(kStaged).generic_string());
    ASSERT_FALSE(staged.empty()) << "nothing staged in " << kStaged;
    int leftOutCount = 0;
    for (const std::string& file : staged) {
        if (file.rfind("Settings/", 0) == 0 || file.rfind("app/bin/Scenes/", 0) == 0) {
            ++leftOutCount;
            continue;
        }
        for (Damage damage : {Damage::Missing, Damage::Cut, Damage::Junk}) {
            const std::string key = file + " " + nameOf(damage);
            EXPECT_TRUE(damaged.count(key) + unreadDamaged.count(key) == 1) << key << " has no row, or two";
        }
    }
    EXPECT_EQ(damaged.size() + unreadDamaged.size() + 3 * size_t(leftOutCount), 3 * staged.size())
        << "rows of files that are not staged";

    // the program data of the checkout, all staged in app/bin
    const fs::path data = TREMAVEN_SOURCE_DIR "/data";
    for (const auto& entry : fs::recursive_directory_iterator(data))
        if (entry.is_regular_file()) {
            const std::string file = (kWork / entry.path().lexically_relative(data)).generic_string();
            EXPECT_NE(std::find(staged.begin(), staged.end(), file), staged.end()) << file << " is not staged";
        }
}

}  // namespace
