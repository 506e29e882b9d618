// The open-file dialog: what it lists, choosing one file or several,
// moving between folders, and refusing files that do not exist.
#include "TestWindow.h"
#include "support/TempFolder.h"

#include "FileDialog.h"
#include "os/os.h"

#include <gtest/gtest.h>

using namespace DuiLib;
using Names = std::vector<std::string>;

namespace {

// Each test gets a fresh folder holding Scenes and Scenes/Lobby; the options allow several files
// and start in Scenes.
struct FileDialogFixture : ::testing::Test {
    TempFolder folder;
    OpenFileOptions options;
    void SetUp() override
    {
        useHeadless();
        // b.OGG checks that matching ignores case, notes.txt fails the patterns, and .hidden.ogg
        // matches them but is expected not to be listed.
        for (const char* file : {"Scenes/b.OGG", "Scenes/a.ogv", "Scenes/notes.txt", "Scenes/.hidden.ogg",
                                 "Scenes/Lobby/c.ogg", "Scenes/Lobby/d.ogv"})
            folder.write(file, "x");
        options.title = L"Select Video";
        options.filterName = L"Theora Video Files";
        options.patterns = L"*.ogg;*.ogv";
        // With its trailing slash, this is the same form that dialog.folder() is compared against.
        options.initialFolder = os::currentFolder() + "/Scenes/";
        options.multiple = true;
    }
    static std::vector<std::wstring> listed(OpenFileDialog& dialog)
    {
        std::vector<std::wstring> out;
        auto* list = dynamic_cast<List*>(dialog.paintManager().findControl(L"FileList"));
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->itemAt(i)->text());
        return out;
    }
    static Point row(OpenFileDialog& dialog, int index)
    {
        auto* list = dynamic_cast<List*>(dialog.paintManager().findControl(L"FileList"));
        const Rect r = list->itemAt(index)->pos();
        const Rect w = dialog.windowRect();
        // Screen point 10 px in from the row's left edge and halfway down it: the window origin
        // plus the item's position.
        return {w.left + r.left + 10, w.top + r.top + r.height() / 2};
    }
};

}  // namespace

TEST_F(FileDialogFixture, ListsFoldersThenMatchingFilesAndReturnsSeveral)
{
    OpenFileDialog dialog(options);
    std::vector<std::wstring> seen;
    // Script steps run while show() below is running, one per call and in order; show() returns
    // once a step closes the dialog.
    headless::script([&] {
        seen = listed(dialog);
        // Row 0 is the folder Lobby/, so rows 1 and 2 are a.ogv and b.OGG; Control adds the second
        // to the selection.
        headless::click(row(dialog, 1));
        headless::click(row(dialog, 2), ModControl);
    });
    headless::script([&] {
        // Several chosen names are shown each in double quotes, separated by a space.
        EXPECT_EQ(dialog.paintManager().findControl(L"FileName")->text(), L"\"a.ogv\" \"b.OGG\"");
        dialog.paintNow();
        // For looking at; the checks above do not depend on it.
        headless::writePng(dialog, TREMAVEN_BINARY_DIR "/tests/platform_duilib/duilib-file-dialog.png");
        headless::click(headless::screenPoint(dialog, L"ButtonOpen"));
    });
    ASSERT_TRUE(dialog.show(nullptr));
    // Folders come first with a trailing slash, then the matching files.
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"Lobby/", L"a.ogv", L"b.OGG"}));
    EXPECT_EQ(dialog.folder(), os::currentFolder() + "/Scenes/");
    EXPECT_EQ(dialog.files(), (Names{"a.ogv", "b.OGG"}));
    EXPECT_EQ(headless::windowClass(dialog), "");  // destroyed once shown
}

TEST_F(FileDialogFixture, DoubleClickEntersAFolderAndPicksAFile)
{
    OpenFileDialog dialog(options);
    // Row 0 is Lobby/; a double click enters it rather than choosing it.
    headless::script([&] { headless::doubleClick(row(dialog, 0)); });
    headless::script([&] {
        EXPECT_EQ(listed(dialog), (std::vector<std::wstring>{L"c.ogg", L"d.ogv"}));
        // Inside Lobby, row 1 is d.ogv; a double click chooses it and closes the dialog.
        headless::doubleClick(row(dialog, 1));
    });
    ASSERT_TRUE(dialog.show(nullptr));
    EXPECT_EQ(dialog.folder(), os::currentFolder() + "/Scenes/Lobby/");
    EXPECT_EQ(dialog.files(), (Names{"d.ogv"}));
}

TEST_F(FileDialogFixture, TypedNamesMustExistAndCancelGivesNothing)
{
    OpenFileDialog dialog(options);
    headless::script([&] {
        headless::click(headless::screenPoint(dialog, L"FileName"));
        headless::type(L"missing.ogg");
        // Return with a name that does not exist keeps the dialog open and reports the name in
        // Status.
        headless::keyDown(Key::Return);
    });
    headless::script([&] {
        EXPECT_TRUE(dialog.isWindow());
        EXPECT_EQ(dialog.paintManager().findControl(L"Status")->text(), L"missing.ogg: no such file.");
        auto* name = dynamic_cast<Edit*>(dialog.paintManager().findControl(L"FileName"));
        // A relative path moves the chosen folder to Scenes/Lobby/ and leaves only the file name
        // in files().
        name->setText(L"Lobby/c.ogg");  // a path below the folder
        headless::click(headless::screenPoint(dialog, L"ButtonOpen"));
    });
    ASSERT_TRUE(dialog.show(nullptr));
    EXPECT_EQ(dialog.folder(), os::currentFolder() + "/Scenes/Lobby/");
    EXPECT_EQ(dialog.files(), (Names{"c.ogg"}));

    std::string chosenFolder = "unchanged";
    Names chosen;
    headless::script([] { headless::keyDown(Key::Escape); });
    // Cancelling returns false and leaves both out parameters as they were.
    EXPECT_FALSE(showOpenFileDialog(nullptr, options, chosenFolder, chosen));
    EXPECT_EQ(chosenFolder, "unchanged");
    EXPECT_TRUE(chosen.empty());
}

TEST_F(FileDialogFixture, TheOwnerIsDisabledWhileTheDialogShows)
{
    TestWindow owner("<Window size='300,200'><VerticalLayout/></Window>");
    ASSERT_TRUE(owner.open());
    OpenFileDialog dialog(options);
    bool ownerEnabled = true;
    headless::script([&] {
        // Read while the dialog is up; after show() returns, the owner must be enabled again.
        ownerEnabled = owner.isEnabled();
        EXPECT_EQ(headless::transientFor(dialog), owner.nativeHandle());
        headless::click(headless::screenPoint(dialog, L"ButtonCancel"));
    });
    EXPECT_FALSE(dialog.show(&owner));
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(owner.isEnabled());
}
