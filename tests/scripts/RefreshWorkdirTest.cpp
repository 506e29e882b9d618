// scripts/refresh-workdir: the user's working folder takes the new program
// data, and keeps the user's scenes, settings and log whatever the build holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "support/FileSizeLimit.h"
#include "support/InChild.h"
#include "support/TempFolder.h"

namespace {

int refresh(const std::filesystem::path& staged, const std::filesystem::path& work)
{
    const std::string command = std::string("'" TREMAVEN_SOURCE_DIR "/scripts/refresh-workdir' '")
        + staged.string() + "' '" + work.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The refresh under a file-size limit that stands in for a full disk: a
// file of 64 KiB cannot be copied.
int refreshOnAFullDisk(const TempFolder& folder)
{
    return runInChild(
        [&] { return limitFileSize(16 * 1024) ? refresh(folder.path() / "stage", folder.path() / "work") : 100; });
}

// No copy of the refresh's own is left below the working folder.
void expectNoTemporary(const TempFolder& folder)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path() / "work"))
        EXPECT_EQ(entry.path().string().find("refresh-tmp"), std::string::npos) << entry.path();
}

struct Case {
    const char* file;
    bool userKeeps; // the user's copy stays when the build brings another
};

// What a build stages, as scripts/run sees it.
const Case stagedFiles[] = {
    { "Settings/Settings.ini", true },
    { "app/bin/Options/Options.ini", true },
    { "app/bin/Options/SystemOptions.ini", true },
    { "app/bin/ProgramSettings.ini", true },
    { "app/bin/SpaceToStart.ini", true },
    { "app/bin/Log.html", true },
    { "app/bin/Scenes/Sample/Scene.xml", true },
    { "app/bin/Scenes/Sample/a.ogv", true },
    { "app/bin/Translations.ini", false },
    { "app/bin/game.config", false },
    { "app/bin/UI/English/BranchList.xml", false },
    { "app/bin/res/shaders/sprite.vert", false },
};

} // namespace

TEST(RefreshWorkdir, ProgramDataIsRefreshedAndTheUsersFilesStay)
{
    TempFolder folder;
    for (const Case& c : stagedFiles)
        folder.write(std::string("stage/") + c.file, "new");
    for (const Case& c : stagedFiles)
        folder.write(std::string("work/") + c.file, "user's");
    folder.write("work/app/bin/Scenes/Mine/Scene.xml", "mine");
    folder.write("work/app/bin/Options/Leftover.txt", "stale");

    ASSERT_EQ(refresh(folder.path() / "stage", folder.path() / "work"), 0);

    for (const Case& c : stagedFiles) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(folder.read(std::string("work/") + c.file), c.userKeeps ? "user's" : "new");
    }
    // Nothing the build does not know is touched, and no temporary is left.
    EXPECT_EQ(folder.read("work/app/bin/Scenes/Mine/Scene.xml"), "mine");
    EXPECT_EQ(folder.read("work/app/bin/Options/Leftover.txt"), "stale");
    expectNoTemporary(folder);
}

TEST(RefreshWorkdir, AFreshFolderGetsEverythingAndASceneOnlyWhereItsFolderIsMissing)
{
    TempFolder folder;
    for (const Case& c : stagedFiles)
        folder.write(std::string("stage/") + c.file, "new");
    folder.write("stage/app/bin/Scenes/Second/Scene.xml", "sample");
    folder.write("stage/app/bin/Scenes/Second/b.ogv", "video");
    // The user kept a scene of that name with other files: it stays as it is.
    folder.write("work/app/bin/Scenes/Sample/Scene.xml", "user's");

    ASSERT_EQ(refresh(folder.path() / "stage", folder.path() / "work"), 0);

    for (const Case& c : stagedFiles) {
        SCOPED_TRACE(c.file);
        if (std::string(c.file).starts_with("app/bin/Scenes/Sample/"))
            continue;
        EXPECT_EQ(folder.read(std::string("work/") + c.file), "new");
    }
    EXPECT_EQ(folder.read("work/app/bin/Scenes/Sample/Scene.xml"), "user's");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "work/app/bin/Scenes/Sample/a.ogv"));
    EXPECT_EQ(folder.read("work/app/bin/Scenes/Second/Scene.xml"), "sample");
    EXPECT_EQ(folder.read("work/app/bin/Scenes/Second/b.ogv"), "video");
}

// Folders named as a user types them, from the folder the script is run in
// (the test's own).
TEST(RefreshWorkdir, FoldersNamedFromWhereItRuns)
{
    TempFolder folder;
    folder.write("stage/app/bin/game.config", "new");
    folder.write("stage/app/bin/Scenes/Sample/Scene.xml", "sample");

    ASSERT_EQ(refresh("stage", "work"), 0);

    EXPECT_EQ(folder.read("work/app/bin/game.config"), "new");
    EXPECT_EQ(folder.read("work/app/bin/Scenes/Sample/Scene.xml"), "sample");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "stage/work")) << "written into the staged folder";
}

// Relative names that start with "-", which a command reads as an option
// unless the script says otherwise.
TEST(RefreshWorkdir, FoldersNamedWithALeadingDash)
{
    const struct {
        const char* staged;
        const char* work;
    } cases[] = {{"-stage", "-work"}, {"-", "--"}, {"-n", "-p"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.staged) + " " + c.work);
        TempFolder folder;
        folder.write(std::string(c.staged) + "/app/bin/game.config", "new");
        folder.write(std::string(c.staged) + "/app/bin/Scenes/Sample/Scene.xml", "sample");

        ASSERT_EQ(refresh(c.staged, c.work), 0);

        EXPECT_EQ(folder.read(std::string(c.work) + "/app/bin/game.config"), "new");
        EXPECT_EQ(folder.read(std::string(c.work) + "/app/bin/Scenes/Sample/Scene.xml"), "sample");
    }
}

TEST(RefreshWorkdir, AMissingStagedFolderFailsAndWritesNothing)
{
    TempFolder folder;
    EXPECT_NE(refresh(folder.path() / "nothing", folder.path() / "work"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "work"));
}

// A user's settings file, log or scene that is a symbolic link stays one
// whatever it names: a file on another disk, one not made yet, a link that
// leads nowhere. What it names is not written either.
TEST(RefreshWorkdir, AUsersLinkStaysALinkWhateverItNames)
{
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        bool targetExists;  // the named file holds the user's bytes
        bool throughALink;  // named through a second link, which dangles when the file is missing
    } kinds[] = {
        {"a file that does not exist yet", false, false},
        {"a file elsewhere", true, false},
        {"a link that leads nowhere", false, true},
    };
    const char* linked[] = {
        "Settings/Settings.ini",          "app/bin/Options/Options.ini", "app/bin/Options/SystemOptions.ini",
        "app/bin/ProgramSettings.ini",    "app/bin/SpaceToStart.ini",    "app/bin/Log.html",
        "app/bin/Scenes/Sample",
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        TempFolder folder;
        for (const Case& c : stagedFiles)
            folder.write(std::string("stage/") + c.file, "new");
        std::vector<std::pair<fs::path, fs::path>> links;  // link, what it names
        for (const char* file : linked) {
            const fs::path target = folder.path() / "elsewhere" / file;
            if (kind.targetExists)
                folder.write((fs::path("elsewhere") / file).string(), "user's");
            fs::path named = target;
            if (kind.throughALink) {
                named = folder.path() / "elsewhere" / (std::string(fs::path(file).filename()) + ".link");
                fs::create_directories(named.parent_path());
                fs::create_symlink(target, named);
            }
            const fs::path link = folder.path() / "work" / file;
            fs::create_directories(link.parent_path());
            fs::create_symlink(named, link);
            links.emplace_back(link, named);
        }

        ASSERT_EQ(refresh(folder.path() / "stage", folder.path() / "work"), 0);

        for (const auto& [link, named] : links) {
            SCOPED_TRACE(link.string());
            std::error_code error;
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::read_symlink(link, error), named);
        }
        for (const char* file : linked) {
            const fs::path target = folder.path() / "elsewhere" / file;
            if (kind.targetExists)
                EXPECT_EQ(folder.read((fs::path("elsewhere") / file).string()), "user's") << file;
            else
                EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << file;
        }
        // program data beside the links is refreshed as ever
        EXPECT_EQ(folder.read("work/app/bin/game.config"), "new");
    }
}

// A copy that runs out of room fails the refresh, and leaves the old file
// and no half-made copy beside it.
TEST(RefreshWorkdir, ACopyThatRunsOutOfRoomLeavesTheOldFileAndNoTemporary)
{
    TempFolder folder;
    folder.write("stage/app/bin/game.config", std::string(64 * 1024, 'n'));
    folder.write("work/app/bin/game.config", "old");

    EXPECT_EQ(refreshOnAFullDisk(folder), 1);

    EXPECT_EQ(folder.read("work/app/bin/game.config"), "old");
    expectNoTemporary(folder);
}

// A new scene whose copy runs out of room is not left half there: a scene
// folder that exists is the user's and never refreshed, so the next refresh
// with room brings it whole.
TEST(RefreshWorkdir, ASceneThatRunsOutOfRoomIsNotLeftHalfAndComesWholeNextTime)
{
    TempFolder folder;
    folder.write("stage/app/bin/Scenes/Sample/Scene.xml", "<scene/>");
    folder.write("stage/app/bin/Scenes/Sample/a.ogv", std::string(64 * 1024, 'v'));

    EXPECT_EQ(refreshOnAFullDisk(folder), 1);

    EXPECT_FALSE(std::filesystem::exists(folder.path() / "work/app/bin/Scenes/Sample"));
    expectNoTemporary(folder);

    ASSERT_EQ(refresh(folder.path() / "stage", folder.path() / "work"), 0);
    EXPECT_EQ(folder.read("work/app/bin/Scenes/Sample/Scene.xml"), "<scene/>");
    const std::string video = folder.read("work/app/bin/Scenes/Sample/a.ogv");
    EXPECT_TRUE(video == std::string(64 * 1024, 'v')) << "a.ogv holds " << video.size() << " bytes";
}
