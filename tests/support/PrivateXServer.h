// An X server of the test's own, for tests that change the screen's mode,
// send input through the server or read the screen, so that tests sharing
// the CI server neither disturb them nor are disturbed.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

// Xvfb at 1920 x 1080 x 24, or the size given ("1366x768x24"). DISPLAY names
// it while the object lives. A death test's
// child, which runs the test again, finds the parent's server through the
// environment and uses it instead of starting another.
class PrivateXServer {
public:
    explicit PrivateXServer(const std::string& screen = "1920x1080x24")
    {
        if (const char* previous = getenv("DISPLAY"))
            previousDisplay_ = previous;
        if (const char* inherited = getenv("TREMAVEN_PRIVATE_DISPLAY")) {
            setenv("DISPLAY", inherited, 1);
            return;
        }
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("PrivateXServer: pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (pid_ < 0 || number.empty())
            throw std::runtime_error("PrivateXServer: Xvfb did not start");
        const std::string display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        setenv("TREMAVEN_PRIVATE_DISPLAY", display.c_str(), 1);
    }
    ~PrivateXServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            unsetenv("TREMAVEN_PRIVATE_DISPLAY");
        }
        if (!previousDisplay_.empty())
            setenv("DISPLAY", previousDisplay_.c_str(), 1);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

private:
    pid_t pid_ = 0;
    std::string previousDisplay_;
};
