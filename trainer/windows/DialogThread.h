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
#include <thread>

class DialogThread {
public:
    enum class Outcome { Running, Start, Quit };

    ~DialogThread();

    // Joins an earlier thread, then runs `dialogs` (0: a scene may start) on
    // a new one. False when no thread can be made.
    bool start(std::function<int()> dialogs);

    // Main thread, each frame: Running while the windows are open or no
    // thread exists; once the thread has ended, joins it and says whether a
    // scene starts or the program quits (each outcome is reported once).
    Outcome poll();

    // True from start until poll has joined the ended thread.
    bool alive() const { return thread_.joinable(); }

    // Asks the windows to close without a choice and joins the thread.
    void stop();

private:
    std::thread thread_;
    std::atomic<bool> finished_{false};
    std::atomic<int> result_{1};
};

// What the thread runs: the upgrade notice when `showNotification` is set,
// then the scene list until the user chooses (a list closed without a
// choice opens again). 0 when a scene was chosen; 1 when the program is to
// end (exit or update button, a window that cannot be shown, lost display,
// or the program asked the windows to close).
int runDialogs();
