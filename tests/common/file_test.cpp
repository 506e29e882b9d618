#include <climits>
#include <filesystem>

#include <gtest/gtest.h>

#include "File.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

TEST(File, WriteStringStoresNulOnlyInBinaryMode)
{
    TempFolder tmp;
    auto file = File::create();
    ASSERT_TRUE(file->open("text", "wt"));
    EXPECT_TRUE(file->writeString("abc"));
    EXPECT_TRUE(file->writeString(""));
    EXPECT_TRUE(file->close());
    ASSERT_TRUE(file->open("binary", "wb"));
    EXPECT_TRUE(file->writeString("abc"));
    EXPECT_TRUE(file->writeString(""));
    EXPECT_TRUE(file->writeU32(0x01020304));
    EXPECT_TRUE(file->close());
    EXPECT_EQ(tmp.read("text"), "abc");
    EXPECT_EQ(tmp.read("binary"), std::string("abc\0\x04\x03\x02\x01", 8));
}

TEST(File, UseWithoutStreamLogsEachTime)
{
    TempFolder tmp;
    startFreshLog();
    auto file = File::create();
    char byte;
    char* buffer = nullptr;
    EXPECT_FALSE(file->read(&byte, 1));
    EXPECT_FALSE(file->readBuffer(buffer, 16));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_FALSE(file->writeString("x"));
    EXPECT_EQ(file->getSize(), 0);
    EXPECT_FALSE(file->open("missing", "rb"));
    EXPECT_TRUE(file->close());
    EXPECT_EQ(countOf(finishLog(), "Error: FILE handle is invalid"), 4);
}

TEST(File, ReadsAndSizeKeepThePosition)
{
    TempFolder tmp;
    tmp.write("data", "0123456789");
    auto file = File::create();
    ASSERT_TRUE(file->open("data", "rb"));
    char head[3];
    ASSERT_TRUE(file->read(head, 3));
    EXPECT_EQ(file->getSize(), 10);
    char* rest = nullptr;
    ASSERT_TRUE(file->readBuffer(rest, 7));
    EXPECT_EQ(std::string(rest, 7), "3456789");
    delete[] rest;
    EXPECT_FALSE(file->read(head, 1));  // short read at the end
}

TEST(File, SizeAboveIntMaxIsRefused)
{
    TempFolder tmp;
    {
        std::ofstream sparse("big", std::ios::binary);
    }
    std::filesystem::resize_file("big", std::uintmax_t(INT_MAX) + 2);
    auto file = File::create();
    ASSERT_TRUE(file->open("big", "rb"));
    EXPECT_EQ(file->getSize(), -1);
}

TEST(File, PathHelpers)
{
    struct Case {
        std::string path, separatorAdded, name, nameAndExtension, folder;
    } cases[] = {
        {"C:\\Videos\\clip.ogv", "C:\\Videos\\clip.ogv\\", "clip", "clip.ogv", "C:\\Videos\\"},
        {"C:\\Videos\\", "C:\\Videos\\", "", "", "C:\\Videos\\"},
        {"C:\\Videos", "C:\\Videos\\", "Videos", "Videos", "C:\\"},
        {"Scenes/Bank", "Scenes/Bank/", "Bank", "Bank", "Scenes/"},
        {"Scenes/Ba\\nk", "Scenes/Ba\\nk\\", "nk", "nk", "Scenes/Ba\\"},
        {"clip.tar.ogv", "clip.tar.ogv/", "clip.tar", "clip.tar.ogv", ""},
        {"", "/", "", "", ""},
        {"/home/u/a.b/c", "/home/u/a.b/c/", "c", "c", "/home/u/a.b/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(File::addTrailingSeparator(c.path), c.separatorAdded);
        EXPECT_EQ(File::getFileName(c.path), c.name);
        EXPECT_EQ(File::getFileNameAndExtension(c.path), c.nameAndExtension);
        EXPECT_EQ(File::getFolder(c.path), c.folder);
    }
    const std::string current = File::getCurrentFolder();
    EXPECT_EQ(current, std::filesystem::current_path().string() + "/");
}

TEST(File, ListingsAreSortedAndKeepTheirContract)
{
    TempFolder tmp;
    tmp.write("Scenes/zeta/Scene.xml", "");
    tmp.write("Scenes/Alpha/Scene.xml", "");
    tmp.write("Scenes/beta.ini", "");
    tmp.write("Scenes/Gamma.INI", "");
    std::vector<std::string> folders{"kept"};
    ASSERT_TRUE(File::listFolders("Scenes", folders));
    ASSERT_TRUE(File::listFolders("Scenes/", folders));
    EXPECT_EQ(folders, (std::vector<std::string>{"kept", "Alpha", "zeta", "Alpha", "zeta"}));

    std::vector<std::string> files{"stale"};
    ASSERT_TRUE(File::listFiles("Scenes/*.ini", files));
    EXPECT_EQ(files, (std::vector<std::string>{"beta.ini", "Gamma.INI"}));
    EXPECT_FALSE(File::listFiles("Scenes/*.xml", files));
    EXPECT_TRUE(files.empty());

    std::filesystem::create_directory("Empty");
    std::vector<std::string> none;
    EXPECT_TRUE(File::listFolders("Empty", none));
    EXPECT_FALSE(File::listFolders("Missing", none));
    EXPECT_TRUE(none.empty());
}

TEST(File, AtomicWriteReplacesWholeOrNothing)
{
    TempFolder tmp;
    tmp.write("Scenes/a/Scene.xml", "old");
    ASSERT_TRUE(writeFileAtomically("Scenes/a/Scene.xml", "<Scene>\n</Scene>\n", true));
    EXPECT_EQ(tmp.read("Scenes/a/Scene.xml"), "<Scene>\r\n</Scene>\r\n");
    ASSERT_TRUE(writeFileAtomically("Scenes/a/zone.bin", std::string("\n\0", 2), false));
    EXPECT_EQ(tmp.read("Scenes/a/zone.bin"), std::string("\n\0", 2));

    // A rename that cannot happen (the target is a folder) leaves the old
    // entry and no temporary file behind.
    std::filesystem::create_directories("Scenes/a/Folder.xml/inside");
    EXPECT_FALSE(writeFileAtomically("Scenes/a/Folder.xml", "new", true));
    EXPECT_TRUE(std::filesystem::is_directory("Scenes/a/Folder.xml/inside"));
    EXPECT_FALSE(writeFileAtomically("Missing/Scene.xml", "new", true));
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("Scenes/a"))
        ++entries;
    EXPECT_EQ(entries, 3);
}

TEST(File, LocalizedSkinFileFallsBackToEnglish)
{
    TempFolder tmp;
    struct Restore {
        ~Restore() { languageName = "English"; }
    } restore;
    EXPECT_EQ(getSkinFolder(), L"UI/");

    languageName = "German";
    EXPECT_EQ(getLocalizedSkinFile("BranchList.xml"), L"English/BranchList.xml");  // neither exists
    std::filesystem::create_directories("UI/German");
    EXPECT_EQ(getLocalizedSkinFile("BranchList.xml"), L"English/BranchList.xml");  // folder only
    tmp.write("UI/German/BranchList.xml", "<Window/>");
    EXPECT_EQ(getLocalizedSkinFile("BranchList.xml"), L"German/BranchList.xml");
    std::filesystem::create_directories("UI/German/Folder.xml");
    EXPECT_EQ(getLocalizedSkinFile("Folder.xml"), L"English/Folder.xml");  // a folder is no skin

    // The language names a folder: it may not climb out of "UI/".
    tmp.write("secret/BranchList.xml", "<Window/>");
    languageName = "../secret";
    EXPECT_EQ(getLocalizedSkinFile("BranchList.xml"), L"English/BranchList.xml");
}
