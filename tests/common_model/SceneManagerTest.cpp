// The scene and "Scene.xml": the exact file the editor writes, reading it
// back, the reader's refusals, the first-branch rules, saves that fail, and
// what a user puts in the file's place.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "SceneManager.h"
#include "os/os.h"
#include "support/HeldChild.h"
#include "support/InChild.h"
#include "support/InTheFilesPlace.h"

namespace {

// Everything a scene holds, as one comparable text.
std::string describe(const SceneManager& scene)
{
    std::string text = "name=" + scene.name + " first=" + scene.firstBranch + "\n";
    for (const auto& branch : scene.branchManager->branches) {
        text += "branch " + branch->ID + " file=" + branch->filename + "\n";
        for (const auto& a : branch->actions)
            text += "  action " + std::to_string(a->type) + " [" + a->parameter + "] -> [" + a->branchID + "]" +
                    (a->immediate ? " now" : "") + "\n";
    }
    return text;
}

void addBranch(SceneManager& scene, const std::string& id, const std::string& file,
               std::vector<std::shared_ptr<Action>> actions)
{
    scene.newBranch();
    const int index = scene.getBranchCount() - 1;
    scene.setBranchID(index, id);
    scene.setBranchFilename(index, file);
    for (auto& action : actions)
        scene.addBranchAction(index, action);
}

// The scene of the golden file: two branches, every action type.
std::shared_ptr<SceneManager> rangeDay()
{
    auto scene = SceneManager::create();
    scene->name = "Range Day";
    addBranch(*scene, "Intro", "intro.ogv",
              {makeAction(DefaultAction, "", "Hostage", false), makeAction(KeypressAction, "A", "Hostage", true)});
    addBranch(*scene, "Hostage", "hostage.ogv",
              {makeAction(ZoneAction, "Head & Neck", "Intro", true), makeAction(RandomAction, "", "Intro", false),
               makeAction(RandomAction, "", "Hostage", false)});
    return scene;
}

}  // namespace

class SceneManagerTest : public ModelTest {};

TEST_F(SceneManagerTest, SaveWritesTheKnownFileAndLoadGivesTheSameScene)
{
    auto scene = rangeDay();
    EXPECT_EQ(scene->firstBranch, "Intro");  // the first branch added to an empty scene
    ASSERT_TRUE(scene->save("Scenes/Range Day/"));
    EXPECT_EQ(folder.read("Scenes/Range Day/Scene.xml"), goldenFile("Scene.xml"));

    auto loaded = SceneManager::create();
    ASSERT_TRUE(loaded->load("Range Day"));
    EXPECT_EQ(describe(*loaded), describe(*scene));
    EXPECT_EQ(takeLog().find("Error:"), std::string::npos);
}

TEST_F(SceneManagerTest, AwkwardValuesSurviveSaveAndLoadAndIncompleteBranchesAreDropped)
{
    auto scene = SceneManager::create();
    scene->name = "Tom & Jerry's <best>";
    addBranch(*scene, "  \"quoted\" & <tagged>", "a&b.ogv",
              {makeAction(KeypressAction, "<", "line one\nline two", true), makeAction(ZoneAction, "]]>", "", false)});
    addBranch(*scene, "No video", "", {makeAction(DefaultAction, "", "x", false)});
    addBranch(*scene, "", "orphan.ogv", {});
    addBranch(*scene, std::string(300, 'L'), "long.ogv", {makeAction(DefaultAction, "", std::string(300, 'T'), false)});
    const std::string folderPath = "Scenes/" + scene->name + "/";
    ASSERT_TRUE(scene->save(folderPath));

    auto loaded = SceneManager::create();
    ASSERT_TRUE(loaded->load(scene->name));
    ASSERT_EQ(loaded->getBranchCount(), 2);
    scene->branchManager->branches.erase(scene->branchManager->branches.begin() + 1,
                                         scene->branchManager->branches.begin() + 3);
    EXPECT_EQ(describe(*loaded), describe(*scene));
}

TEST_F(SceneManagerTest, ReaderAcceptsAnyRootAndOrderAndLogsUnknownElements)
{
    folder.write("Scenes/Odd/Scene.xml",
                 "<Root>\n<Colour>red</Colour>\n"
                 "<Branch><FirstBranch>ignored</FirstBranch><ID>B</ID><Filename>b.ogv</Filename></Branch>\n"
                 "<Name>First</Name><Name>Odd</Name>\n<FirstBranch>B</FirstBranch>\n</Root>\n");
    auto scene = SceneManager::create();
    ASSERT_TRUE(scene->load("Odd"));
    EXPECT_EQ(describe(*scene), "name=Odd first=B\nbranch B file=b.ogv\n");
    const std::string log = takeLog();
    EXPECT_NE(log.find("Unknown node type: Colour"), std::string::npos) << log;
    EXPECT_NE(log.find("Unknown node type: FirstBranch"), std::string::npos) << log;
}

TEST_F(SceneManagerTest, RefusedFilesReportWhy)
{
    struct Case {
        const char* content;  // nullptr: no file at all
        const char* logged;
    };
    const Case cases[] = {
        {nullptr, "Unable to load scene Scenes/S/Scene.xml"},
        {"", "Unable to load scene"},
        {"<Scene><Name>x</Scene>", "Unable to load scene"},
        {"<?xml version=\"1.0\"?>\n<Scene><Name>S</Name></Scene>", "Scene file has extraneous xml header"},
        {"<!-- made by hand -->\n<Scene><Name>S</Name></Scene>", "Scene file has extraneous xml header"},
        {"<Scene/>", "Scene file has extraneous xml header: Scenes/S/Scene.xml"},
        {"<Scene><Branch><ID>B</ID><Filename>../../etc/clip.ogv</Filename></Branch></Scene>",
         "Invalid video file name: ../../etc/clip.ogv"},
        {"<Scene><Branch><ID>B</ID><Filename>sub/clip.ogv</Filename></Branch></Scene>", "Unable to load branch"},
        {"<Scene><Name>../Elsewhere</Name></Scene>", "Invalid scene name: ../Elsewhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(missing)");
        std::filesystem::remove_all(folder.path() / "Scenes");
        if (c.content)
            folder.write("Scenes/S/Scene.xml", c.content);
        auto scene = SceneManager::create();
        EXPECT_FALSE(scene->load("S"));
        const std::string log = takeLog();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

TEST_F(SceneManagerTest, UnsafeSceneNamesAreRefusedBeforeAnythingChanges)
{
    folder.write("Secret/Scene.xml", "<Scene><Name>Secret</Name></Scene>");
    auto scene = rangeDay();
    const std::string before = describe(*scene);
    for (const std::string bad : {"../Secret", "..", "a/b", "a\\b", "/tmp", "bad\nname"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(scene->load(bad));
        EXPECT_EQ(describe(*scene), before);
        EXPECT_NE(takeLog().find("Invalid scene name"), std::string::npos);
    }
    scene->name.clear();
    EXPECT_FALSE(scene->load(""));  // no name given and none set
    EXPECT_EQ(scene->getBranchCount(), 2);
}

TEST_F(SceneManagerTest, LoadStartsFromAnEmptySceneAndTakesTheNameFromTheFile)
{
    folder.write("Scenes/Alpha/Scene.xml",
                 "<Scene><Name>Alpha Title</Name><FirstBranch>A1</FirstBranch>"
                 "<Branch><ID>A1</ID><Filename>a.ogv</Filename></Branch></Scene>");
    folder.write("Scenes/Beta/Scene.xml", "<Scene><Branch><ID>B1</ID><Filename>b.ogv</Filename></Branch></Scene>");
    auto scene = SceneManager::create();
    ASSERT_TRUE(scene->load("Alpha"));
    EXPECT_EQ(describe(*scene), "name=Alpha Title first=A1\nbranch A1 file=a.ogv\n");

    // The earlier scene's first branch does not carry over into one whose
    // file names none.
    scene->name = "Beta";
    ASSERT_TRUE(scene->load(""));
    EXPECT_EQ(describe(*scene), "name=Beta first=\nbranch B1 file=b.ogv\n");

    // Saving then names branch 0 the first branch, in memory too.
    ASSERT_TRUE(scene->save("Scenes/Beta/"));
    EXPECT_EQ(scene->firstBranch, "B1");
    EXPECT_NE(folder.read("Scenes/Beta/Scene.xml").find("\t<FirstBranch>B1</FirstBranch>\r\n"), std::string::npos);
}

TEST_F(SceneManagerTest, SavingASceneWithoutBranchesWritesAnEmptyFirstBranch)
{
    auto scene = SceneManager::create();
    scene->name = "Empty";
    ASSERT_TRUE(scene->save("Scenes/Empty/"));
    EXPECT_EQ(folder.read("Scenes/Empty/Scene.xml"),
              "<Scene>\r\n\t<Name>Empty</Name>\r\n\t<FirstBranch></FirstBranch>\r\n</Scene>\r\n");
    EXPECT_EQ(countChecks(takeLog(), "BranchManager.cpp", "Invalid branch index"), 1);
}

TEST_F(SceneManagerTest, FirstBranchFollowsNewBranchAndRenames)
{
    auto scene = SceneManager::create();
    scene->newBranch();
    EXPECT_EQ(scene->firstBranch, "New Branch 1");
    scene->newBranch();
    EXPECT_EQ(scene->firstBranch, "New Branch 1");

    scene->addBranchAction(1, makeAction(DefaultAction, "", "New Branch 1", false));
    scene->setBranchID(0, "Start");
    EXPECT_EQ(scene->firstBranch, "Start");
    EXPECT_EQ(scene->getBranchAction(1, 0)->branchID, "Start");  // targets follow the rename

    scene->setBranchID(1, "Start");  // another branch taking the same ID
    EXPECT_EQ(scene->firstBranch, "Start");
    EXPECT_EQ(scene->getBranchID(1), "Start");

    scene->setBranchID(5, "Other");
    EXPECT_EQ(scene->firstBranch, "Start");
    EXPECT_EQ(countChecks(takeLog(), "BranchManager.cpp", "Invalid branch index"), 1);
}

TEST_F(SceneManagerTest, RenameCarriesTheActionsAlongUnlessTheOldIDStaysTaken)
{
    auto scene = SceneManager::create();
    addBranch(*scene, "Intro", "intro.ogv",
              {makeAction(ZoneAction, "Head", "Miss", false), makeAction(DefaultAction, "", "Dup", false),
               makeAction(RandomAction, "", "", false)});
    addBranch(*scene, "Miss", "miss.ogv", {makeAction(DefaultAction, "", "Miss", false)});
    addBranch(*scene, "Dup", "dup.ogv", {});
    addBranch(*scene, "Dup", "dup2.ogv", {});
    addBranch(*scene, "", "none.ogv", {});

    scene->setBranchID(1, "Missed");
    scene->setBranchID(2, "Single");  // branch 3 still answers to "Dup"
    scene->setBranchID(4, "Named");   // no old ID: the empty target stays empty
    EXPECT_EQ(describe(*scene), "name= first=Intro\n"
                                "branch Intro file=intro.ogv\n"
                                "  action 2 [Head] -> [Missed]\n"
                                "  action 0 [] -> [Dup]\n"
                                "  action 3 [] -> []\n"
                                "branch Missed file=miss.ogv\n"
                                "  action 0 [] -> [Missed]\n"
                                "branch Single file=dup.ogv\n"
                                "branch Dup file=dup2.ogv\n"
                                "branch Named file=none.ogv\n");
}

TEST_F(SceneManagerTest, AFailedLoadLeavesNoBranchBehind)
{
    folder.write("Scenes/Half/Scene.xml", "<Scene><Name>Half</Name><FirstBranch>A</FirstBranch>"
                                          "<Branch><ID>A</ID><Filename>a.ogv</Filename></Branch>"
                                          "<Branch><ID>B</ID><Filename>../b.ogv</Filename></Branch></Scene>");
    auto scene = SceneManager::create();
    EXPECT_FALSE(scene->load("Half"));
    EXPECT_EQ(scene->getBranchCount(), 0);
    EXPECT_EQ(scene->firstBranch, "");
    EXPECT_NE(takeLog().find("Unable to load branch"), std::string::npos);
}

TEST_F(SceneManagerTest, WithoutBranchManagerEveryOperationLogsAndDoesNothing)
{
    auto scene = SceneManager::create();
    scene->branchManager.reset();
    EXPECT_EQ(scene->getBranchCount(), 0);
    EXPECT_EQ(scene->getBranchID(0), "");
    EXPECT_FALSE(scene->newBranch());
    EXPECT_FALSE(scene->getBranchAction(0, 0));
    EXPECT_FALSE(scene->save("Scenes/X/"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Scenes/X/Scene.xml"));
    const std::string log = takeLog();
    EXPECT_EQ(countChecks(log, "SceneManager.cpp", "Branch Manager is invalid"), 5) << log;
}

TEST_F(SceneManagerTest, AFailedSaveIsReportedAndLeavesTheOldFile)
{
    auto scene = rangeDay();
    folder.write("Scenes/Range Day/Scene.xml", "old contents");

    const bool saved = withFileSizeLimit(16, [&] { return scene->save("Scenes/Range Day/"); });

    EXPECT_FALSE(saved);
    EXPECT_EQ(folder.read("Scenes/Range Day/Scene.xml"), "old contents");
    // The line names the system's reason, which the window sends the user to.
    std::string log = takeLog();
    EXPECT_NE(log.find("Unable to save scene file Scenes/Range Day/Scene.xml (" + std::string(std::strerror(EFBIG)) + ")"),
              std::string::npos)
        << log;
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path() / "Scenes/Range Day"))
        ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left behind

    // A folder that cannot be made is a failure too.
    folder.write("Blocked", "a file where a folder should be");
    EXPECT_FALSE(scene->save("Blocked/Scene/"));
    log = takeLog();
    EXPECT_NE(log.find("Unable to save scene file Blocked/Scene/Scene.xml (" + std::string(std::strerror(ENOTDIR)) + ")"),
              std::string::npos)
        << log;
}

// A folder in the file's place is named as such, as the settings files name
// it, not by the system's words for the rename that failed.
TEST_F(SceneManagerTest, AFolderInTheFilesPlaceIsNamedAsSuch)
{
    std::filesystem::create_directories("Scenes/Range Day/Scene.xml/inside");
    EXPECT_FALSE(rangeDay()->save("Scenes/Range Day/"));
    const std::string log = takeLog();
    EXPECT_EQ(countOf(log, "Unable to save scene file Scenes/Range Day/Scene.xml (a folder stands in its place)"), 1)
        << log;
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("Scenes/Range Day"))
        ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left behind
}

// A save first removes what killed saves of the scene file left beside it:
// their temporary files, where the process named in one no longer runs;
// nothing else.
TEST_F(SceneManagerTest, ASaveRemovesWhatKilledSavesOfTheFileLeft)
{
    const std::string gone = idOfNoProcess();
    const std::string scene = "Scenes/Range Day/";
    folder.write(scene + "Scene.xml", "old contents");
    for (const std::string& name : {"Scene.xml." + gone + "-1.tmp", "Scene.xml." + gone + "-22.tmp"})
        folder.write(scene + name, "a half-written scene");
    const std::vector<std::string> others = {
        "Scene.xml.1-3.tmp",                    // a running process's save
        "Scene.xml." + gone + "-4.tmp.mine",    // no name a save makes
        "Scene.xml." + gone + "-x.tmp",
        "Other.xml." + gone + "-5.tmp",         // another file's
        "Target-ZoneInfo.xml." + gone + "-6.tmp",
        "Scene.xml.bak",
    };
    for (const std::string& name : others)
        folder.write(scene + name, "not the scene save's: " + name);

    ASSERT_TRUE(rangeDay()->save(scene));
    EXPECT_EQ(folder.read(scene + "Scene.xml"), goldenFile("Scene.xml"));
    std::vector<std::string> expected = others;
    expected.push_back("Scene.xml");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(scene), expected);
    for (const std::string& name : others)
        EXPECT_EQ(folder.read(scene + name), "not the scene save's: " + name);
}


// What takes Scene.xml's place after the scene was loaded, or while the save
// writes its new file, is what the save goes by: a link stays a link and the
// file it names gets the scene (and what killed saves left beside that file
// goes); a named pipe, a socket or a link to a device is refused, named in
// the save's line and left as it is, never waited on (the save runs in a
// child, so that waiting fails the test instead of stopping it).
TEST_F(SceneManagerTest, WhatTakesTheFilesPlaceBeforeTheSaveIsWrittenThroughOrRefused)
{
    const std::string scene = "Scenes/Range Day/", path = scene + "Scene.xml";
    const std::string linked = "../../Shared/Scene.xml";
    const std::string killedSave = "Scene.xml." + idOfNoProcess() + "-1.tmp";
    for (const bool whileWritten : {false, true}) {
        for (const StandCase& c : kStands) {
            SCOPED_TRACE(std::string(c.name) + (whileWritten ? ", put there while the new file is written" : ""));
            std::filesystem::remove_all("Scenes");
            std::filesystem::remove_all("Shared");
            ASSERT_TRUE(rangeDay()->save(scene));
            const std::string old = folder.read(path);
            folder.write("Shared/Scene.xml", old);
            folder.write("Shared/" + killedSave, "a half-written scene");
            auto edited = SceneManager::create();
            ASSERT_TRUE(edited->load("Range Day"));
            edited->setBranchID(1, "Rescue");
            ASSERT_TRUE(edited->save("Expected/"));
            const std::string saved = folder.read("Expected/Scene.xml");
            ASSERT_NE(saved, old);
            takeLog();
            if (!whileWritten) {
                ASSERT_TRUE(putInPlace(c.stand, path, linked));
            }

            const int result = runInChild(
                [&] {
                    Log::resetForTesting();
                    if (whileWritten)
                        putInPlaceWhileTheNewFileIsWritten(c.stand, path, linked);
                    const bool ok = edited->save(scene);
                    Log::releaseInstance();
                    return ok ? 1 : 0;
                },
                kWaitBound);
            ASSERT_NE(result, -1) << "the save waited on what stands in the file's place";
            const std::string log = takeLog();
            EXPECT_TRUE(standsInPlace(c.stand, path, linked));
            EXPECT_EQ(namesIn(scene), std::vector<std::string>{"Scene.xml"});
            if (!c.said) {
                EXPECT_EQ(result, 1) << log;
                EXPECT_EQ(folder.read("Shared/Scene.xml"), saved);
                // the save cleared beside the file it wrote, as it found the place
                EXPECT_EQ(namesIn("Shared"), whileWritten ? (std::vector<std::string>{"Scene.xml", killedSave})
                                                          : std::vector<std::string>{"Scene.xml"});
            } else {
                EXPECT_EQ(result, 0) << "the save did not report its failure";
                EXPECT_EQ(countOf(log, "Unable to save scene file " + path + " (" + c.said + ")"), 1) << log;
                EXPECT_EQ(folder.read("Shared/Scene.xml"), old);
            }
        }
    }
}

// What cannot be read as Scene.xml is named with its cause: a named pipe, a
// socket or a link to a device is refused at once, never waited on (in a
// child, as above), and a missing file is said to be missing; a link to a
// scene file reads as that file.
TEST_F(SceneManagerTest, ASceneFileThatCannotBeReadIsNamedWithItsCause)
{
    const std::string path = "Scenes/S/Scene.xml";
    for (const StandCase& c : kStands) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("Scenes");
        folder.write("Shared/Scene.xml", "<Scene><Name>S</Name></Scene>");
        std::filesystem::create_directories("Scenes/S");
        ASSERT_TRUE(putInPlace(c.stand, path, "../../Shared/Scene.xml"));
        const int result = runInChild(
            [] {
                Log::resetForTesting();
                const bool loaded = SceneManager::create()->load("S");
                Log::releaseInstance();
                return loaded ? 1 : 0;
            },
            kWaitBound);
        ASSERT_NE(result, -1) << "the reader waited on what stands in the file's place";
        const std::string log = takeLog();
        EXPECT_EQ(result, c.said ? 0 : 1) << log;
        if (c.said) {
            EXPECT_EQ(countOf(log, "Unable to load scene " + path + " (" + c.said + ")"), 1) << log;
        }
    }
    std::filesystem::remove_all("Scenes");
    EXPECT_FALSE(SceneManager::create()->load("S"));
    const std::string log = takeLog();
    EXPECT_EQ(countOf(log, "Unable to load scene " + path + " (" + std::strerror(ENOENT) + ")"), 1) << log;
}

// Two editors read the scene; the first saves, and the second's save comes
// while the first one's runs: it waits for the folder, looks only once the
// first save has ended, finds the file changed and writes nothing.
TEST_F(SceneManagerTest, ASaveThatWaitsForAnotherLooksAfterItAndWritesNothing)
{
    const std::string scene = "Scenes/Range Day/";
    ASSERT_TRUE(rangeDay()->save(scene));
    auto first = SceneManager::create();
    auto second = SceneManager::create();
    ASSERT_TRUE(first->load("Range Day"));
    ASSERT_TRUE(second->load("Range Day"));
    first->setBranchID(0, "First");
    second->setBranchID(0, "Second");

    // held before its rename: the old file in its place
    const auto beforeTheRename = [](std::string_view step, const std::string& path) {
        return step == "rename" && path.ends_with("/Scene.xml");
    };
    HeldChild firstSave(beforeTheRename, [&] { return first->save(scene) ? 0 : 1; });
    ASSERT_EQ(firstSave.waitUntilHeld(), "rename");
    HeldChild secondSave([](std::string_view step, const std::string&) { return step == "wait for lock"; },
                         [&] { return second->save(scene) ? 0 : second->changedByAnother() ? 2 : 1; });
    EXPECT_EQ(secondSave.waitUntilHeld(), "wait for lock") << "the second save did not wait for the first";
    EXPECT_EQ(firstSave.release(), 0);
    EXPECT_EQ(secondSave.release(), 2) << "the second save did not find the first one's file";

    auto saved = SceneManager::create();
    ASSERT_TRUE(saved->load("Range Day"));
    EXPECT_EQ(saved->getBranchID(0), "First");
}

// Another program holds the scene's folder through the whole wait: the save
// is refused, says so, and leaves the file as it was.
TEST_F(SceneManagerTest, ASaveWhileAnotherHoldsTheFolderThroughTheWaitIsRefusedSayingSo)
{
    const std::string scene = "Scenes/Range Day/";
    ASSERT_TRUE(rangeDay()->save(scene));
    auto edited = rangeDay();
    edited->setBranchID(0, "Edited");
    HeldChild other([](std::string_view step, const std::string& path) { return step == "rename" && path.ends_with("/Scene.xml"); },
                    [] { return rangeDay()->save("Scenes/Range Day/") ? 0 : 1; });
    ASSERT_EQ(other.waitUntilHeld(), "rename");
    takeLog();
    EXPECT_FALSE(edited->save(scene));
    EXPECT_FALSE(edited->changedByAnother());
    const std::string log = takeLog();
    EXPECT_EQ(countOf(log, "Unable to save scene file " + scene + "Scene.xml (another program is saving in this "
                           "scene's folder)"),
              1)
        << log;
    EXPECT_EQ(folder.read(scene + "Scene.xml"), goldenFile("Scene.xml"));
    EXPECT_EQ(other.release(), 0);
}

// A link in Scene.xml's place that another program replaces by a file, or
// takes away, while the save looks at it: the save looks again and writes
// what then belongs there, and the file the link named stays as it was.
TEST_F(SceneManagerTest, ALinkReplacedWhileTheSaveLooksAtItIsLookedAtAgain)
{
    const std::string scene = "Scenes/Range Day/", path = scene + "Scene.xml";
    const struct {
        const char* what;
        bool fileInItsPlace;
    } cases[] = {{"a file put in its place", true}, {"taken away", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("Scenes");
        std::filesystem::remove_all("Shared");
        folder.write("Shared/Scene.xml", "the shared scene");
        std::filesystem::create_directories(scene);
        std::filesystem::create_symlink("../../Shared/Scene.xml", path);
        os::setFileStepHook([&](std::string_view step, const std::string& at) {
            if (step != "read link" || at != path)
                return;
            std::filesystem::remove(path);
            if (c.fileInItsPlace)
                folder.write(path, "a file of its own");
        });
        const bool saved = rangeDay()->save(scene);
        os::setFileStepHook(nullptr);
        EXPECT_TRUE(saved) << takeLog();
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_EQ(folder.read(path), goldenFile("Scene.xml"));
        EXPECT_EQ(folder.read("Shared/Scene.xml"), "the shared scene");
    }
}
