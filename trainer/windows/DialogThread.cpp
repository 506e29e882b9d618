/*
 * Runs the dialog windows on a thread of their own and hands what they ended with to the main
 * thread. start joins any earlier thread, clears the last result and launches the function; the
 * thread stores its DialogsEnd, sets finished_ with release order and wakes the main loop. poll
 * joins only once it sees that flag, so end_ is read after the join; stop raises
 * dialogEndRequested so the open window closes and the join returns.
 */
#include "windows/DialogThread.h"

#include <system_error>

#include "Log.h"
#include "Utility.h"
#include "platform/Platform.h"
#include "services/ProgramState.h"
#include "windows/SceneList.h"

DialogThread::~DialogThread() { stop(); }

bool DialogThread::start(std::function<DialogsEnd()> dialogs)
{
    // Assigning a new thread over one still joinable would call std::terminate, so any earlier
    // thread is joined first.
    stop();
    dialogEndRequested = false;
    finished_ = false;
    end_ = DialogsEnd();
    failure_.clear();
    try {
        thread_ = std::thread([this, dialogs = std::move(dialogs)] {
            end_ = dialogs();
            finished_.store(true, std::memory_order_release);
            // the main thread may be waiting a long while with nothing to
            // draw; the outcome is for its next turn
            gameplay::Platform::wake();
        });
    } catch (const std::system_error& error) {
        // a service's thread limit, say: the user must learn why nothing shows
        failure_ = {formatString("Unable to create dialog thread (%s)", error.code().message().c_str())};
        Log::error("%s", failure_.front().c_str());
        return false;
    }
    return true;
}

DialogThread::Outcome DialogThread::poll()
{
    if (!thread_.joinable() || !finished_.load(std::memory_order_acquire))
        return Outcome::Running;
    thread_.join();
    if (!end_.failure.empty()) {
        failure_ = std::move(end_.failure);
        return Outcome::Failed;
    }
    // A window that set quitRequested turns even code 0 into Quit.
    return end_.code == 0 && !quitRequested ? Outcome::Start : Outcome::Quit;
}

void DialogThread::stop()
{
    if (!thread_.joinable())
        return;
    dialogEndRequested = true;
    thread_.join();
    // Cleared after the join so the next thread's windows are not closed by their end timer at
    // once.
    dialogEndRequested = false;
}

DialogsEnd runDialogs()
{
    if (showNotification) {
        auto notice = UpgradeAvailable::create();
        if (!notice->show() || notice->endedByProgram())
            return notice->ending();
    }
    for (;;) {
        std::string failure;
        auto list = LoadScene::create(&failure);
        if (!list)
            return DialogsEnd::failed({failure});
        if (!list->show() || list->endedByProgram())
            return list->ending();
        switch (list->choice()) {
        case LoadScene::Choice::Load:
            // Converted through DialogsEnd's int constructor: code 0, no failure.
            return 0;
        case LoadScene::Choice::None:
            continue;  // closed without a choice: the list comes back
        default:
            return 1;
        }
    }
}
