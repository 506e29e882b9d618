// The dialog thread as the main thread drives it, and what runs on it: the
// notice, the list reopened after a close without a choice, the end asked
// by the program. Meant to be clean under ThreadSanitizer.
#include <sys/resource.h>

#include <csignal>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DuiLib.h"
#include "File.h"
#include "HeadlessBackend.h"
#include "Translations.h"
#include "UIThread.h"
#include "os/EndSignals.h"
#include "platform/FrameLoop.h"
#include "services/GameSettings.h"
#include "services/Options.h"
#include "services/ProgramState.h"
#include "services/Services.h"
#include "support/InChild.h"
#include "support/LogCapture.h"
#include "support/LogEntry.h"
#include "support/TempFolder.h"
#include "support/Wait.h"
#include "windows/DialogThread.h"
#include "windows/SceneList.h"

using namespace DuiLib;

namespace {

class DialogThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory_symlink(TREMAVEN_SOURCE_DIR "/data/UI", folder.path() / "UI");
        folder.write("Scenes/First/Scene.xml", "<Scene/>");
        folder.write("Scenes/Second/Scene.xml", "<Scene/>");
        languageName = "English";
        setGameSettings(GameSettings::create("ProgramSettings.ini"));
        setOptions(Options::create());
        selectedScene.clear();
        sceneListNotice.clear();
        quitRequested = false;
        showNotification = false;
        dialogEndRequested = false;
        startFreshLog();
    }
    void TearDown() override
    {
        setGameSettings(nullptr);
        setOptions(nullptr);
        finishLog();
    }

    // Polls as the main thread's frames do, until the thread has an outcome.
    static DialogThread::Outcome waitFor(DialogThread& thread)
    {
        auto outcome = DialogThread::Outcome::Running;
        waitUntil([&] { return (outcome = thread.poll()) != DialogThread::Outcome::Running; });
        return outcome;
    }

    static WindowImplBase* windowOf(const std::wstring& className)
    {
        for (WindowImplBase* w : detail::windows())
            if (w->isWindow() && w->windowClassName() == className)
                return w;
        return nullptr;
    }
    static void press(const std::wstring& className, const wchar_t* control)
    {
        WindowImplBase* window = windowOf(className);
        ASSERT_NE(window, nullptr) << toUtf8(className);
        headless::click(headless::screenPoint(*window, control));
    }

    TempFolder folder;
};

TEST_F(DialogThreadTest, OutcomeFollowsTheResultAndTheQuitFlag)
{
    struct Case {
        const char* what;
        DialogsEnd end;
        bool quit;
        DialogThread::Outcome outcome;
    };
    const std::vector<std::string> why = {"Unable to create window LoadSceneWindow: a reason"};
    for (const Case& c : {Case{"a scene chosen", 0, false, DialogThread::Outcome::Start},
                          Case{"the program ends", 1, false, DialogThread::Outcome::Quit},
                          Case{"chosen, but the program ends", 0, true, DialogThread::Outcome::Quit},
                          Case{"the windows failed", DialogsEnd::failed(why), false, DialogThread::Outcome::Failed},
                          Case{"failed as the program ends", DialogsEnd::failed(why), true,
                               DialogThread::Outcome::Failed}}) {
        SCOPED_TRACE(c.what);
        quitRequested = false;
        DialogThread thread;
        EXPECT_EQ(thread.poll(), DialogThread::Outcome::Running) << "no thread yet";
        ASSERT_TRUE(thread.start([&] {
            if (c.quit)
                quitRequested = true;
            return c.end;
        }));
        EXPECT_EQ(waitFor(thread), c.outcome);
        EXPECT_EQ(thread.failure(), c.end.failure);
        EXPECT_FALSE(thread.alive());
        EXPECT_EQ(thread.poll(), DialogThread::Outcome::Running) << "reported once";
    }
}

// The main thread may be blocked a long while with nothing to draw: the
// thread's end wakes it, whatever the outcome, and only the end does.
TEST_F(DialogThreadTest, TheEndOfTheThreadWakesTheMainThread)
{
    for (int result : {0, 1}) {
        SCOPED_TRACE(result);
        while (gameplay::waitForInputOrWake(-1, 0) != gameplay::WaitResult::Timeout) {
        }
        std::promise<void> chosen;
        std::shared_future<void> choice = chosen.get_future().share();
        std::atomic<bool> running{false};
        DialogThread thread;
        ASSERT_TRUE(thread.start([&, choice] {
            running = true;
            choice.wait();
            return result;
        }));
        while (!running)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(gameplay::waitForInputOrWake(-1, 0), gameplay::WaitResult::Timeout) << "woken while open";
        chosen.set_value();
        // a limit only so that a lost wake-up fails instead of hanging
        EXPECT_EQ(gameplay::waitForInputOrWake(-1, 60000), gameplay::WaitResult::Woken);
        // the turn the wake-up gives finds the outcome
        EXPECT_EQ(thread.poll(), result == 0 ? DialogThread::Outcome::Start : DialogThread::Outcome::Quit);
    }
}

TEST_F(DialogThreadTest, NoticeThenAListClosedWithoutAChoiceReopensUntilOneIsChosen)
{
    showNotification = true;
    sceneListNotice = "Unable to load scene Broken";
    DialogThread thread;
    ASSERT_TRUE(thread.start([] {
        headless::use();
        headless::script([] { press(L"UpgradeAvailableWindow", L"ButtonClose"); });
        headless::script([] {
            Control* notice = windowOf(L"LoadSceneWindow")->paintManager().findControl(L"LoadError");
            EXPECT_TRUE(notice && notice->isVisible() && toUtf8(notice->text()) == sceneListNotice);
            headless::requestClose(*windowOf(L"LoadSceneWindow"));
        });
        headless::script([] {
            auto* list = dynamic_cast<List*>(windowOf(L"LoadSceneWindow")->paintManager().findControl(L"ListContainer"));
            list->selectItem(1);
        });
        headless::script([] { press(L"LoadSceneWindow", L"ButtonLoadScene"); });
        return runDialogs();
    }));
    EXPECT_EQ(waitFor(thread), DialogThread::Outcome::Start);
    EXPECT_EQ(selectedScene, "Second");
}

// Ticking "Do not show this again" keeps the notice away from the lists
// that open later in the same session (after a review's Back), not only
// from the next start.
TEST_F(DialogThreadTest, ANoticeTurnedOffStaysAwayForTheRestOfTheSession)
{
    showNotification = true;
    DialogThread thread;
    ASSERT_TRUE(thread.start([] {
        headless::use();
        headless::script([] {
            auto* box = dynamic_cast<Option*>(
                windowOf(L"UpgradeAvailableWindow")->paintManager().findControl(L"CheckDisable"));
            ASSERT_TRUE(box);
            box->selected(true);
            press(L"UpgradeAvailableWindow", L"ButtonClose");
        });
        headless::script([] { press(L"LoadSceneWindow", L"ButtonLoadScene"); });
        return runDialogs();
    }));
    ASSERT_EQ(waitFor(thread), DialogThread::Outcome::Start);
    EXPECT_FALSE(getOptions()->ShowNotification);

    std::atomic<bool> listFirst{false};
    ASSERT_TRUE(thread.start([&] {
        headless::use();
        headless::script([&] {
            listFirst = windowOf(L"LoadSceneWindow") != nullptr;
            if (listFirst)
                press(L"LoadSceneWindow", L"ButtonLoadScene");
        });
        return runDialogs();
    }));
    waitFor(thread);
    EXPECT_TRUE(listFirst) << "the notice showed again";
}

TEST_F(DialogThreadTest, StoppingClosesOpenWindowsAndJoins)
{
    for (bool notice : {true, false}) {
        SCOPED_TRACE(notice ? "notice open" : "list open");
        showNotification = notice;
        DialogThread thread;
        std::atomic<bool> shown{false};
        ASSERT_TRUE(thread.start([&] {
            headless::use();
            // the user does nothing; only the program's request ends it
            headless::script([&] {
                shown = true;
                while (!dialogEndRequested)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                headless::advanceTime(200);
            });
            return runDialogs();
        }));
        while (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        thread.stop();
        EXPECT_FALSE(thread.alive());
        EXPECT_FALSE(dialogEndRequested) << "cleared for the next thread";
        EXPECT_TRUE(selectedScene.empty());
    }
}

// Input that ends with a window open (the display went away) is no choice
// of the user's: the windows failed, and the log says which one.
TEST_F(DialogThreadTest, LostDisplayEndsTheProgram)
{
    for (bool notice : {true, false}) {
        SCOPED_TRACE(notice ? "at the notice" : "at the list");
        showNotification = notice;
        DialogThread thread;
        ASSERT_TRUE(thread.start([] {
            headless::use();  // and no input at all
            return runDialogs();
        }));
        EXPECT_EQ(waitFor(thread), DialogThread::Outcome::Failed);
        const std::string line =
            std::string("Input ended while window ") + (notice ? "UpgradeAvailableWindow" : "LoadSceneWindow") + " was shown";
        EXPECT_EQ(thread.failure(), std::vector<std::string>{line});
        EXPECT_EQ(countOf(takeLogText(), errorEntry(line)), 1) << line;
    }
}

// A signal asking the program to end (a logout, a kill) while a window
// shows ends the windows as the user's Exit does: the program quits in
// order, and no failed start is reported or logged. The window's input ends
// with the signal, as the X connection's wait ends then; here the script's
// last step brings the signal.
TEST_F(DialogThreadTest, AnEndSignalWhileAWindowShowsQuitsAsExitDoes)
{
    for (bool notice : {true, false}) {
        SCOPED_TRACE(notice ? "at the notice" : "at the list");
        showNotification = notice;
        os::forgetEndSignal();
        const os::EndSignals caught;
        DialogThread thread;
        ASSERT_TRUE(thread.start([] {
            headless::use();
            headless::script([] { std::raise(SIGTERM); });
            return runDialogs();
        }));
        EXPECT_EQ(waitFor(thread), DialogThread::Outcome::Quit);
        EXPECT_EQ(thread.failure(), std::vector<std::string>{});
        EXPECT_EQ(os::endSignal(), SIGTERM) << "the signal did not come while the window showed";
        EXPECT_EQ(countOf(takeLogText(), "Error: "), 0);
        os::forgetEndSignal();
    }
}

// A window that cannot be made ends the windows as failed, not as the
// user's quit, with one line naming the file and why: in the log only, so
// the trainer says its failed start once on stderr.
TEST_F(DialogThreadTest, AWindowThatCannotBeMadeFailsNamingItsFile)
{
    struct Case {
        const char* what;
        bool notice;
        const char* file;      // below the folder
        const char* contents;  // null: removed
        std::string line;
    };
    const Case cases[] = {
        {"the notice's skin missing", true, "UI/English/UpgradeAvailable.xml", nullptr,
         "Unable to create window UpgradeAvailableWindow: UI/English/UpgradeAvailable.xml: No such file or directory"},
        {"the list's skin missing", false, "UI/English/LoadScene.xml", nullptr,
         "Unable to create window LoadSceneWindow: UI/English/LoadScene.xml: No such file or directory"},
        {"the list's skin refused after the notice", true, "UI/English/LoadScene.xml", "<Window><Gadget/></Window>",
         "Unable to create window LoadSceneWindow: UI/English/LoadScene.xml:1: unknown control <Gadget>"},
        {"a folder in the notice's skin's place", true, "UI/English/UpgradeAvailable.xml/", nullptr,
         "Unable to create window UpgradeAvailableWindow: UI/English/UpgradeAvailable.xml: a folder stands in its "
         "place"},
        {"no scene folder", false, "Scenes", nullptr, "Unable to list the scenes in Scenes/: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("UI");
        std::filesystem::copy(TREMAVEN_SOURCE_DIR "/data/UI", "UI", std::filesystem::copy_options::recursive);
        std::string file = c.file;
        const bool folderInItsPlace = file.back() == '/';
        if (folderInItsPlace)
            file.pop_back();
        std::filesystem::remove_all(file);
        if (folderInItsPlace)
            std::filesystem::create_directory(file);
        if (c.contents)
            folder.write(file, c.contents);
        showNotification = c.notice;
        DialogThread thread;
        std::string toolkitSaid;
        ASSERT_TRUE(thread.start([&] {
            headless::use();
            if (c.notice)
                headless::script([] { press(L"UpgradeAvailableWindow", L"ButtonClose"); });
            testing::internal::CaptureStderr();
            DialogsEnd end = runDialogs();
            toolkitSaid = testing::internal::GetCapturedStderr();
            return end;
        }));
        EXPECT_EQ(waitFor(thread), DialogThread::Outcome::Failed);
        EXPECT_EQ(thread.failure(), std::vector<std::string>{c.line});
        EXPECT_EQ(toolkitSaid, "");
        EXPECT_EQ(countOf(takeLogText(), errorEntry(c.line)), 1) << c.line;
        if (std::string(c.file) == "Scenes")
            folder.write("Scenes/First/Scene.xml", "<Scene/>");
    }
}

// A service's thread limit refuses the thread: the trainer cannot show its
// windows and must say why (a child process under a limit of no new thread
// for its user; root is no such user, so the child gives up root first).
TEST_F(DialogThreadTest, AThreadThatIsRefusedIsNamedWithTheSystemsReason)
{
    const std::string line = "Unable to create dialog thread (" + std::system_category().message(EAGAIN) + ")";
    // the child, maybe as another user, logs here
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    const int result = runInChild([&] {
        const rlimit none{0, 0};
        if (!becomeOtherUser() || ::setrlimit(RLIMIT_NPROC, &none) != 0)
            return 10;
        DialogThread thread;
        if (thread.start([] { return 0; }))
            return 11;
        if (thread.alive() || thread.poll() != DialogThread::Outcome::Running)
            return 12;
        return thread.failure() == std::vector<std::string>{line} ? 0 : 13;
    });
    EXPECT_EQ(result, 0) << "10: no limit set, 11: a thread was made, 12: a thread seems alive, 13: another failure";
    // the child logged on the page of this test's folder
    EXPECT_EQ(countOf(folder.read("Log.html"), errorEntry(line)), 1) << folder.read("Log.html");
}

}  // namespace
