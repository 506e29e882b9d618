#include "windows/DialogThread.h"

#include <system_error>

#include "Log.h"
#include "platform/Platform.h"
#include "services/ProgramState.h"
#include "windows/SceneList.h"

DialogThread::~DialogThread() { stop(); }

bool DialogThread::start(std::function<int()> dialogs)
{
    stop();
    dialogEndRequested = false;
    finished_ = false;
    result_ = 1;
    try {
        thread_ = std::thread([this, dialogs = std::move(dialogs)] {
            result_ = dialogs();
            finished_.store(true, std::memory_order_release);
            // the main thread may be waiting a long while with nothing to
            // draw; the outcome is for its next turn
            gameplay::Platform::wake();
        });
    } catch (const std::system_error&) {
        Log::error("Unable to create dialog thread");
        return false;
    }
    return true;
}

DialogThread::Outcome DialogThread::poll()
{
    if (!thread_.joinable() || !finished_.load(std::memory_order_acquire))
        return Outcome::Running;
    thread_.join();
    return result_ == 0 && !quitRequested ? Outcome::Start : Outcome::Quit;
}

void DialogThread::stop()
{
    if (!thread_.joinable())
        return;
    dialogEndRequested = true;
    thread_.join();
    dialogEndRequested = false;
}

int runDialogs()
{
    if (showNotification) {
        auto notice = UpgradeAvailable::create();
        if (!notice || !notice->show() || notice->endedByProgram())
            return 1;
    }
    for (;;) {
        auto list = LoadScene::create();
        if (!list || !list->show() || list->endedByProgram())
            return 1;
        switch (list->choice()) {
        case LoadScene::Choice::Load:
            return 0;
        case LoadScene::Choice::None:
            continue;  // closed without a choice: the list comes back
        default:
            return 1;
        }
    }
}
