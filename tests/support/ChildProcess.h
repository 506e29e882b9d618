// A program started by a test or a benchmark: an argument vector (never a
// shell), a working folder, and variables added to (or replacing those of)
// this process's environment; its stderr into a file when one is named.
// Killed when the object goes, unless it has ended by then.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/Wait.h"

extern char** environ;

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& words,
                 const std::filesystem::path& folder,
                 const std::vector<std::pair<std::string, std::string>>& variables = {},
                 const std::filesystem::path& errorFile = {})
    {
        std::vector<std::string> environment;
        for (char** v = environ; *v; ++v) {
            const std::string entry = *v;
            bool replaced = false;
            for (const auto& [name, value] : variables)
                replaced = replaced || entry.rfind(name + "=", 0) == 0;
            if (!replaced)
                environment.push_back(entry);
        }
        for (const auto& [name, value] : variables)
            environment.push_back(name + "=" + value);
        std::vector<std::string> arguments{program};
        arguments.insert(arguments.end(), words.begin(), words.end());
        std::vector<char*> argv, envp;
        for (auto& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        const std::string errors = errorFile.empty() ? std::string() : std::filesystem::absolute(errorFile).string();
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0 || status_ != kRunning; }
    pid_t pid() const { return pid_; }

    // True while the program runs.
    bool running()
    {
        poll();
        return pid_ > 0;
    }

    // The exit code; -1 when it did not end within the time, -2 when a
    // signal ended it.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        if (!waitUntil([this] { return !running(); }, limit, std::chrono::milliseconds(20)))
            return -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -2;
    }

    // Sends `signal` every `every` until the program ends or `limit` passes;
    // how many were sent. The program is not reaped meanwhile, so its id
    // cannot pass to another process under the signals.
    int signalUntilEnded(int signal, std::chrono::microseconds every,
                         std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        int sent = 0;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            siginfo_t info{};
            if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
                break;
            sent += kill(pid_, signal) == 0;
            std::this_thread::sleep_for(every);
        }
        return sent;
    }

    // The signal that ended the program, once it has ended by one; else 0.
    int endedBySignal() const { return pid_ <= 0 && status_ != kRunning && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

private:
    static constexpr int kRunning = -1;
    void poll()
    {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            pid_ = -1;
        }
    }
    pid_t pid_ = -1;
    int status_ = kRunning;
};
