#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/SharedMemory.h"
#include "services/CameraInterface.h"
#include "support/FileSizeLimit.h"
#include "support/InChild.h"
#include "support/LogCapture.h"
#include "support/LogEntry.h"
#include "support/TempFolder.h"

namespace {

// A block as the camera program sees it: plain bytes with the documented
// offsets, written here the way that program writes them.
struct Block {
    alignas(8) unsigned char bytes[CameraInterface::kBlockSize] = {};

    void shot(int index, float x, float y)
    {
        std::memcpy(bytes + 4 * index, &x, 4);
        std::memcpy(bytes + 64 + 4 * index, &y, 4);
        const int32_t value = 100 + index;
        std::memcpy(bytes + 128 + 4 * index, &value, 4);
    }
    void indices(int32_t read, int32_t write)
    {
        std::memcpy(bytes + 320, &read, 4);
        std::memcpy(bytes + 324, &write, 4);
    }
    int32_t readIndex() const { return int32At(320); }
    int32_t writeIndex() const { return int32At(324); }
    int32_t int32At(size_t at) const
    {
        int32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    }
};

struct PollCase {
    const char* name;
    int32_t read, write;
    unsigned char active, noPoll;
    std::vector<std::pair<int, std::pair<float, float>>> entries;  // index, (x, y)
    std::vector<std::pair<int, int>> expectedPresses;
    int32_t readAfter, writeAfter;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(CameraInterface, PollTable)
{
    const std::vector<PollCase> cases = {
        {"wraps from 15 to 0", 15, 1, 1, 0, {{15, {10.7f, 20.2f}}, {0, {-3.9f, 4.0f}}}, {{10, 20}, {-3, 4}}, 1, 1},
        {"empty ring", 4, 4, 1, 0, {{4, {1, 1}}}, {}, 4, 4},
        {"noPoll set", 0, 2, 1, 1, {{0, {1, 1}}, {1, {2, 2}}}, {}, 0, 2},
        {"inactive", 0, 2, 0, 0, {{0, {1, 1}}, {1, {2, 2}}}, {}, 0, 2},
        {"active byte other than 1", 0, 1, 2, 0, {{0, {1, 1}}}, {}, 0, 1},
        {"read index 16", 16, 3, 1, 0, {}, {}, 0, 0},
        {"read index negative", -1, 3, 1, 0, {}, {}, 0, 0},
        {"write index huge", 2, 99, 1, 0, {}, {}, 0, 0},
        {"NaN, infinity and out-of-int skipped",
         0,
         5,
         1,
         0,
         {{0, {kNaN, 1}}, {1, {1, kInf}}, {2, {-kInf, 1}}, {3, {3e9f, 1}}, {4, {7, 8}}},
         {{7, 8}},
         5,
         5},
        {"largest float under 2^31 kept", 0, 1, 1, 0, {{0, {2147483520.0f, -2147483648.0f + 128}}},
         {{2147483520, -2147483520}}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        startFreshLog();
        Block block;
        for (const auto& [index, xy] : c.entries)
            block.shot(index, xy.first, xy.second);
        block.indices(c.read, c.write);
        block.bytes[328] = c.active;
        block.bytes[329] = c.noPoll;
        auto camera = CameraInterface::overMemory(block.bytes);
        std::vector<std::pair<int, int>> presses;
        camera->poll([&](int x, int y) { presses.emplace_back(x, y); });
        EXPECT_EQ(presses, c.expectedPresses);
        EXPECT_EQ(block.readIndex(), c.readAfter);
        EXPECT_EQ(block.writeIndex(), c.writeAfter);
        finishLog();
    }
}

TEST(CameraInterface, ShotCarriesValueAndExtraAndAdvancesOneAtATime)
{
    Block block;
    block.shot(3, 5, 6);
    const uint64_t extraIn = 0x1122334455667788ull;
    std::memcpy(block.bytes + 192 + 8 * 3, &extraIn, 8);
    block.indices(3, 5);
    auto camera = CameraInterface::overMemory(block.bytes);
    float x = 0, y = 0;
    int32_t value = 0;
    uint64_t extra = 0;
    ASSERT_TRUE(camera->getNextShot(x, y, value, extra));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(5.0f, 6.0f));
    EXPECT_EQ(value, 103);
    EXPECT_EQ(extra, extraIn);
    EXPECT_EQ(block.readIndex(), 4);
}

TEST(CameraInterface, SetActiveResetsBothIndicesAndSetsTheByte)
{
    Block block;
    for (bool active : {true, false}) {
        block.indices(7, 11);
        auto camera = CameraInterface::overMemory(block.bytes);
        camera->setActive(active);
        EXPECT_EQ(block.readIndex(), 0);
        EXPECT_EQ(block.writeIndex(), 0);
        EXPECT_EQ(block.bytes[328], active ? 1 : 0);
        EXPECT_EQ(camera->isActive(), active);
    }
}

std::string uniqueBlock(const char* what) { return std::string("tremaven-camera-") + what + "-" + std::to_string(::getpid()); }

TEST(CameraInterface, CreatorZeroesTheControlWordsAnOpenerKeepsThem)
{
    const std::string name = uniqueBlock("creator");
    auto creator = CameraInterface::create(name);
    ASSERT_TRUE(creator);
    bool created = true;
    auto view = os::SharedMemory::openOrCreate(name, CameraInterface::kBlockSize, created);
    ASSERT_TRUE(view);
    EXPECT_FALSE(created);
    for (size_t at : {320, 324, 328})
        EXPECT_EQ(view->data()[at], 0) << at;

    // the camera program (here: `view`) has written; a second trainer-side
    // opener must not wipe that
    view->data()[328] = 1;
    const int32_t w = 6;
    std::memcpy(view->data() + 324, &w, 4);
    auto opener = CameraInterface::create(name);
    ASSERT_TRUE(opener);
    EXPECT_TRUE(opener->isActive());
    EXPECT_EQ(view->data()[324], 6);
    os::SharedMemory::unlink(name);
}

TEST(CameraInterface, AShortExistingBlockIsSizedBeforeUse)
{
    const std::string name = uniqueBlock("short");
    const int fd = ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);  // zero bytes long: an unsized block
    auto camera = CameraInterface::create(name);
    ASSERT_TRUE(camera);
    camera->setActive(true);  // touches byte 328: SIGBUS on an unsized block
    EXPECT_TRUE(camera->isActive());
    os::SharedMemory::unlink(name);
}

// A block under the test's name, removed when the test ends, whoever made it.
struct BlockGuard {
    std::string name;
    ~BlockGuard() { os::SharedMemory::unlink(name); }
};

// Makes the block `name` of `size` bytes with `mode`, as another program
// might have left it.
bool makeBlock(const std::string& name, mode_t mode, off_t size)
{
    const int fd = ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
    if (fd < 0)
        return false;
    const bool sized = ::ftruncate(fd, size) == 0 && ::fchmod(fd, mode) == 0;
    ::close(fd);
    return sized;
}

// The trainer's open of the block in a child, after `prepare` (which may
// make it another user) and before `after`; the child's log page is left
// in the working folder. False when the block was opened or the child
// failed.
bool refusedInChild(const std::string& name, const std::function<bool()>& prepare,
                    const std::function<void()>& after = [] {})
{
    // the child, maybe another user, writes its page here
    std::filesystem::permissions(".", std::filesystem::perms::all);
    return runInChild([&] {
               if (!prepare())
                   return 2;
               // the test's log: no page yet (another user makes no
               // folder aside in TMPDIR)
               const bool refused = !CameraInterface::create(name);
               after();
               Log::releaseInstance();
               return refused ? 0 : 1;
           }) == 0;
}

std::string readLogPage()
{
    std::ifstream in("Log.html", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Without the block the trainer does not start; the user learns which block
// it is and why, not only that the camera interface could not be made.
TEST(CameraInterface, ABlockItCannotUseIsNamedWithTheReason)
{
    struct Case {
        const char* what;
        std::function<bool(const std::string& name)> prepare;  // in the child
        std::string reason;
        bool limitsFiles;  // the log's page is written once the limit is lifted
    };
    const Case cases[] = {
        {"its own block it may not write",
         [](const std::string& name) { return becomeOtherUser() && makeBlock(name, 0400, 336); }, "Permission denied",
         false},
        {"a short block that cannot be grown",
         [](const std::string& name) { return makeBlock(name, 0600, 100) && limitFileSize(200); },
         "it is 100 bytes, not the 336 it needs, and cannot be grown: File too large", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlockGuard block{uniqueBlock("unusable")};
        std::filesystem::remove("Log.html");
        ASSERT_TRUE(refusedInChild(block.name, [&] { return c.prepare(block.name); },
                                   [&] {
                                       if (c.limitsFiles)
                                           limitFileSize(RLIM_INFINITY);
                                   }));
        const std::string page = readLogPage();
        const std::string line = "Unable to open the camera block \"" + block.name + "\" (" + c.reason + ")";
        EXPECT_EQ(countOf(page, errorEntry(line)), 1) << line << "\n" << page;
    }
}

// A second user of the machine finds the first one's block (made 0600 and
// kept after that trainer ends, for the camera program): it is named, with
// the system's words and whose it is.
TEST(CameraInterface, AnotherUsersBlockIsNamedAsTheirs)
{
    if (!canBecomeOtherUser())
        GTEST_SKIP() << "needs root: a second user opens the block of this one";
    BlockGuard block{uniqueBlock("other-user")};
    bool created = false;
    ASSERT_TRUE(os::SharedMemory::openOrCreate(block.name, CameraInterface::kBlockSize, created));
    ASSERT_TRUE(created);
    ASSERT_TRUE(refusedInChild(block.name, becomeOtherUser));
    const std::string page = readLogPage();
    EXPECT_EQ(countOf(page, errorEntry("Unable to open the camera block \"" + block.name +
                                       "\" (Permission denied; it belongs to another user (root))")),
              1)
        << page;
}

TEST(CameraInterface, BlockNameComesFromTheEnvironment)
{
    ::unsetenv("TREMAVEN_CAMERA_BLOCK");
    EXPECT_EQ(CameraInterface::blockName(), "CameraInterfaceHandle");
    ::setenv("TREMAVEN_CAMERA_BLOCK", "test-block", 1);
    EXPECT_EQ(CameraInterface::blockName(), "test-block");
    ::unsetenv("TREMAVEN_CAMERA_BLOCK");
}

TEST(CameraInterface, MarkerIsNeverRealMouseInput)
{
    EXPECT_FALSE(isCameraInput(0));
    EXPECT_TRUE(isCameraInput(kCameraMarker));
}

}  // namespace
