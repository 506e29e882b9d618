// The thread on which the upgrade notice and the scene list run. The main
// thread starts it, looks each frame whether it has finished, and joins it
// before it reads what the windows chose (`selectedScene`, the program
// settings) or starts a new one. The thread wakes the main thread's loop
// (Platform::wake) as it ends, so the outcome is taken up at once. Stopping
// asks the windows to close (they look at `dialogEndRequested` on a timer),
// so a join never waits on a user.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// How the windows of one thread ended: `code` 0 when a scene may start, 1
// when the program is to end as the user or the program asked; a failure
// (the windows could not be shown) carries the lines logged for it and ends
// the program as a start that failed.
struct DialogsEnd {
    DialogsEnd(int code = 1) : code(code) {}
    static DialogsEnd failed(std::vector<std::string> why)
    {
        DialogsEnd end(1);
        end.failure = std::move(why);
        return end;
    }
    int code;
    std::vector<std::string> failure;
};

class DialogThread {
public:
    enum class Outcome { Running, Start, Quit, Failed };

    ~DialogThread();

    // Joins an earlier thread, then runs `dialogs` on a new one. False when
    // no thread can be made ("Unable to create dialog thread" and the
    // system's reason logged; failure() has that line).
    bool start(std::function<DialogsEnd()> dialogs);

    // Main thread, each frame: Running while the windows are open or no
    // thread exists; once the thread has ended, joins it and says whether a
    // scene starts, the program quits, or the windows failed (failure()
    // says why). Each outcome is reported once.
    Outcome poll();

    // Main thread: why the last start or thread failed, the lines logged.
    const std::vector<std::string>& failure() const { return failure_; }

    // True from start until poll has joined the ended thread.
    bool alive() const { return thread_.joinable(); }

    // Asks the windows to close without a choice and joins the thread.
    void stop();

private:
    std::thread thread_;
    // Set by the thread as it ends (release), after `end_`.
    std::atomic<bool> finished_{false};
    // Written by the thread before it sets `finished_`; read by the main
    // thread only once it has joined the thread.
    DialogsEnd end_;
    // Main thread only.
    std::vector<std::string> failure_;
};

// What the thread runs: the upgrade notice when `showNotification` is set,
// then the scene list until the user chooses (a list closed without a
// choice opens again). Code 0 when a scene was chosen; 1 when the program is
// to end (exit or update button, the program asked the windows to close, an
// end signal); a failure when a window cannot be made or shown (a skin file
// missing or refused, no window from the X server, input gone, "Scenes/"
// unreadable), with the lines it logged.
DialogsEnd runDialogs();
