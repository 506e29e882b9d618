// Resource paths, aliases and file streams.
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "core/FileSystem.h"
#include "core/Properties.h"
#include "support/TempFolder.h"

using namespace gameplay;
using enginetest::engineMessage;

namespace {

// Every test starts from the state at program load: resource path "./".
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { FileSystem::setResourcePath("./"); }
    void TearDown() override { FileSystem::setResourcePath("./"); }

    std::string fullPath(const char* path)
    {
        std::string out;
        FileSystem::getFullPath(path, &out);
        return out;
    }

    // Loads the aliases from "aliases { ... }" text.
    void loadAliases(const std::string& body)
    {
        folder.write("aliases.config", "aliases\n{\n" + body + "}\n");
        std::unique_ptr<Properties> config(Properties::create("aliases.config"));
        ASSERT_TRUE(config);
        FileSystem::loadResourceAliases(config->getNamespace("aliases", true));
    }

    TempFolder folder;
};

}  // namespace

TEST_F(FileSystemTest, FullPaths)
{
    loadAliases("tex = res/textures/\nabs = /opt/shared/\ndrive = D:/assets\n");
    const struct {
        const char* path;
        const char* full;
    } cases[] = {
        {"res/a.png", "./res/a.png"},
        {"C:/data/a.png", "C:/data/a.png"},  // a drive letter is kept as is
        {"c:\\data\\a.png", "c:\\data\\a.png"},
        {"/abs/a.png", "/abs/a.png"},  // a leading separator makes it absolute
        {"\\abs\\a.png", "\\abs\\a.png"},
        {"1:/a.png", "./1:/a.png"},  // not a drive letter
        {"@tex", "./res/textures/"},
        {"@abs", "/opt/shared/"},      // an alias to an absolute folder stays absolute
        {"@drive", "D:/assets"},
        {"@unknown", "./@unknown"},    // not in the table: kept, at sign included
        {"@tex/a.png", "./@tex/a.png"},  // the whole rest is the alias name
        {"@", "./@"},                  // a lone at sign is no alias
        {"", "./"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fullPath(c.path), c.full) << c.path;

    FileSystem::setResourcePath("assets");
    EXPECT_EQ(fullPath("x.png"), "assetsx.png");  // nothing added between them
    FileSystem::setResourcePath(nullptr);
    EXPECT_STREQ(FileSystem::getResourcePath(), "");
    EXPECT_EQ(fullPath("x.png"), "x.png");
}

TEST_F(FileSystemTest, AliasesResolveVariablesAndLaterNamesWin)
{
    folder.write("aliases.config",
                 "${root} = res/\n"
                 "aliases\n{\n"
                 "  base = ${root}\n"
                 "  tex = res/old/\n"
                 "  tex = res/textures/\n"
                 "}\n");
    std::unique_ptr<Properties> config(Properties::create("aliases.config"));
    ASSERT_TRUE(config);
    FileSystem::loadResourceAliases(config->getNamespace("aliases", true));
    EXPECT_STREQ(FileSystem::resolvePath("@base"), "res/");
    EXPECT_STREQ(FileSystem::resolvePath("@tex"), "res/textures/");
    const char* plain = "res/a.png";
    EXPECT_EQ(FileSystem::resolvePath(plain), plain);
    EXPECT_EQ(FileSystem::resolvePath(nullptr), nullptr);
}

TEST_F(FileSystemTest, FileExistsOnlyForFiles)
{
    folder.write("res/Textures/Shot.png", "png");
    EXPECT_TRUE(FileSystem::fileExists("res/Textures/Shot.png"));
    EXPECT_TRUE(FileSystem::fileExists("res\\Textures\\Shot.png"));  // as written in a data file on Windows
    EXPECT_TRUE(FileSystem::fileExists("RES/textures/shot.PNG"));    // case-insensitive fall-back
    EXPECT_TRUE(FileSystem::fileExists((folder.path() / "res/Textures/Shot.png").c_str()));
    EXPECT_FALSE(FileSystem::fileExists("res/Textures"));  // a folder is not a file
    EXPECT_FALSE(FileSystem::fileExists("res/missing.png"));
    EXPECT_FALSE(FileSystem::fileExists(nullptr));
}

TEST_F(FileSystemTest, OpenModesAndFolders)
{
    folder.write("data/in.bin", "abc");
    std::unique_ptr<Stream> in(FileSystem::open("data/in.bin"));
    ASSERT_TRUE(in);
    EXPECT_TRUE(in->canRead());
    EXPECT_FALSE(in->canWrite());

    std::unique_ptr<Stream> out(FileSystem::open("data/out.bin", FileSystem::WRITE));
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->canRead());
    EXPECT_TRUE(out->canWrite());
    EXPECT_EQ(out->write("line\n", 1, 5), 5u);
    out.reset();
    EXPECT_EQ(folder.read("data/out.bin"), "line\n");  // binary: no CR added

    EXPECT_EQ(FileSystem::open("data"), nullptr);  // never a folder as a stream
    EXPECT_EQ(FileSystem::open("data/missing.bin"), nullptr);
    EXPECT_EQ(FileSystem::open(nullptr), nullptr);
}

TEST_F(FileSystemTest, StreamFlagsFollowTheModeLetters)
{
    folder.write("f.txt", "x");
    const struct {
        const char* mode;
        bool read, write;
    } cases[] = {{"rb", true, false}, {"r+", true, false}, {"wb", false, true}, {"w+", false, true}, {"a", false, false}};
    for (const auto& c : cases) {
        std::unique_ptr<FileStream> stream(FileStream::create("f.txt", c.mode));
        ASSERT_TRUE(stream) << c.mode;
        EXPECT_EQ(stream->canRead(), c.read) << c.mode;
        EXPECT_EQ(stream->canWrite(), c.write) << c.mode;
        EXPECT_TRUE(stream->canSeek());
    }
}

TEST_F(FileSystemTest, StreamPositionsLengthAndEnd)
{
    folder.write("lines.txt", "first\nsecond\n");
    std::unique_ptr<Stream> stream(FileSystem::open("lines.txt"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->length(), 13u);
    EXPECT_FALSE(stream->eof());

    char line[64];
    ASSERT_NE(stream->readLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "first\n");
    EXPECT_EQ(stream->length(), 13u);  // length leaves the position alone
    EXPECT_EQ(stream->position(), 6);

    // At the length before any read has hit the end.
    ASSERT_TRUE(stream->seek(0, SEEK_END));
    EXPECT_TRUE(stream->eof());

    ASSERT_TRUE(stream->seek(-7, SEEK_CUR));
    char word[7] = {};
    EXPECT_EQ(stream->read(word, 1, 6), 6u);
    EXPECT_STREQ(word, "second");
    EXPECT_TRUE(stream->rewind());
    EXPECT_EQ(stream->position(), 0);

    // A short line buffer splits a line.
    char small[4];
    ASSERT_NE(stream->readLine(small, sizeof(small)), nullptr);
    EXPECT_STREQ(small, "fir");
}

// A read that failed leaves the stream short of its end, also where the
// system gives no length (its memory file says 0 and fails at offset 0):
// a reader that asks whether it ran out must not take the failure for the end.
TEST_F(FileSystemTest, AStreamWhoseReadFailedIsNotAtItsEnd)
{
    std::unique_ptr<Stream> stream(FileSystem::open("/proc/self/mem"));
    ASSERT_TRUE(stream);
    char buffer[16];
    ASSERT_EQ(stream->read(buffer, 1, sizeof buffer), 0u);
    EXPECT_EQ(stream->length(), 0u);
    EXPECT_FALSE(stream->eof());
}

TEST_F(FileSystemTest, ClosedStreamDoesNothing)
{
    folder.write("f.txt", "abc");
    std::unique_ptr<Stream> stream(FileSystem::open("f.txt"));
    ASSERT_TRUE(stream);
    stream->close();
    char buffer[8];
    EXPECT_FALSE(stream->canRead());
    EXPECT_FALSE(stream->canWrite());
    EXPECT_FALSE(stream->canSeek());
    EXPECT_EQ(stream->read(buffer, 1, 3), 0u);
    EXPECT_EQ(stream->readLine(buffer, sizeof(buffer)), nullptr);
    EXPECT_EQ(stream->write("x", 1, 1), 0u);
    EXPECT_TRUE(stream->eof());
    EXPECT_EQ(stream->length(), 0u);
    EXPECT_EQ(stream->position(), -1);
    EXPECT_FALSE(stream->seek(0, SEEK_SET));
    EXPECT_FALSE(stream->rewind());
    stream->close();  // twice is harmless
}

TEST_F(FileSystemTest, ReadAll)
{
    folder.write("empty.txt", "");
    int length = -1;
    std::unique_ptr<char[]> empty(FileSystem::readAll("empty.txt", &length));
    ASSERT_TRUE(empty);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(empty[0], '\0');

    const std::string bytes("a\0b\r\nc", 6);
    folder.write("res/data.bin", bytes);
    FileSystem::setResourcePath("res/");
    std::unique_ptr<char[]> data(FileSystem::readAll("data.bin", &length));
    ASSERT_TRUE(data);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(std::string(data.get(), 6), bytes);
    EXPECT_EQ(data[6], '\0');
    std::unique_ptr<char[]> again(FileSystem::readAll("data.bin"));  // length optional
    EXPECT_EQ(std::memcmp(again.get(), bytes.data(), 6), 0);
}

TEST(FileSystemDeathTest, ReadAllOfAMissingFileIsFatal)
{
    EXPECT_EXIT(FileSystem::readAll("no/such/file.txt"), ::testing::ExitedWithCode(255),
                engineMessage("gameplay::FileSystem::readAll", "Failed to load file: no/such/file.txt"));
}

TEST(FileSystemDeathTest, ReadAllOfAFolderIsFatal)
{
    EXPECT_EXIT(FileSystem::readAll("."), ::testing::ExitedWithCode(255),
                engineMessage("gameplay::FileSystem::readAll", "Failed to load file: ."));
}

TEST(FileSystem, DirectoryNames)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"res\\textures\\a.png", "res/textures/"},
        {"res/ui/theme.theme", "res/ui/"},
        {"a.png", ""},
        {"", ""},
        {"C:\\data\\a.png", "C:/data/"},
        {"C:a.png", "C:"},
        {"/abs/a.png", "/abs/"},
        {"res/", "res/"},
        {"mixed/sub\\a.png", "mixed/sub/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSystem::getDirectoryName(c.path), c.folder) << c.path;
    EXPECT_EQ(FileSystem::getDirectoryName(nullptr), "");
}
