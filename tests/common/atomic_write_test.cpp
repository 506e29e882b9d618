// Saving through a temporary file must not change what the file system and
// the rest of the process see besides the file's content: the permissions a
// user gave an existing file stay, a new file gets those of any new file, and
// the process's umask, which every thread's new files depend on, is never
// changed, not even for a moment.
#include <atomic>
#include <filesystem>

#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "File.h"
#include "support/TempFolder.h"

namespace {

std::atomic<int> umaskChanges{0};

mode_t modeOf(const char* path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path, &st), 0) << path;
    return st.st_mode & 07777;
}

}  // namespace

// Every umask call of this program passes through here; a call that sets a
// mask other than the one in force is counted.
extern "C" mode_t umask(mode_t mask)
{
    using Real = mode_t (*)(mode_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "umask"));
    const mode_t previous = real(mask);
    if (previous != mask)
        ++umaskChanges;
    return previous;
}

TEST(AtomicWrite, KeepsPermissionsAndLeavesTheUmaskAlone)
{
    TempFolder tmp;
    const mode_t saved = umask(027);
    umaskChanges = 0;

    tmp.write("private.ini", "old");
    ASSERT_EQ(::chmod("private.ini", 0600), 0);
    tmp.write("shared.ini", "old");
    ASSERT_EQ(::chmod("shared.ini", 0664), 0);

    ASSERT_TRUE(writeFileAtomically("private.ini", "new\n", true));
    ASSERT_TRUE(writeFileAtomically("shared.ini", "new\n", false));
    ASSERT_TRUE(writeFileAtomically("fresh.ini", "new\n", true));

    EXPECT_EQ(umaskChanges.load(), 0);
    EXPECT_EQ(modeOf("private.ini"), mode_t(0600));
    EXPECT_EQ(modeOf("shared.ini"), mode_t(0664));
    EXPECT_EQ(modeOf("fresh.ini"), mode_t(0640));  // 0666 under the umask 027
    EXPECT_EQ(tmp.read("private.ini"), "new\r\n");
    EXPECT_EQ(tmp.read("shared.ini"), "new\n");
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("."))
        ++entries;
    EXPECT_EQ(entries, 3);  // no temporary file left behind

    umask(saved);
}
