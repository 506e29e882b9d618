// scripts/refresh-workdir: the user's working folder takes the new program
// data, and keeps the user's scenes, settings and log whatever the build holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "support/TempFolder.h"

namespace {

int refresh(const std::filesystem::path& staged, const std::filesystem::path& work)
{
    const std::string command = std::string("'" TREMAVEN_SOURCE_DIR "/scripts/refresh-workdir' '")
        + staged.string() + "' '" + work.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path() / "work"))
        EXPECT_EQ(entry.path().string().find("refresh-tmp"), std::string::npos) << entry.path();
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

TEST(RefreshWorkdir, AMissingStagedFolderFailsAndWritesNothing)
{
    TempFolder folder;
    EXPECT_NE(refresh(folder.path() / "nothing", folder.path() / "work"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "work"));
}
