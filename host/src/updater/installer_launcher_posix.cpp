#include "updater/installer_launcher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorix {

namespace {

// What the launching children report through the pipe when a step fails.
enum class LaunchStep : int { NewSession = 1, SecondFork = 2, Execute = 3 };

struct LaunchFailure {
    LaunchStep step;
    int error;
};

// Only async-signal-safe calls between fork and exec: the host has other threads.
[[noreturn]] void report_and_exit(int pipe_fd, LaunchStep step)
{
    LaunchFailure failure { step, errno };
    [[maybe_unused]] auto ignored = ::write(pipe_fd, &failure, sizeof failure);
    ::_exit(127);
}

[[noreturn]] void run_installer(int fd, int pipe_fd, char* const* argv)
{
    // Nothing of the host but the installer itself survives the exec; a script installer is
    // read by its interpreter through /dev/fd, so that descriptor must stay open.
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    ::fcntl(fd, F_SETFD, 0);
    sigset_t all;
    sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::fexecve(fd, argv, environ);
    report_and_exit(pipe_fd, LaunchStep::Execute);
}

std::string describe(const LaunchFailure& failure)
{
    const char* step = failure.step == LaunchStep::NewSession ? "cannot start a session"
        : failure.step == LaunchStep::SecondFork             ? "cannot fork"
                                                              : "cannot execute the installer";
    return std::string(step) + ": " + std::strerror(failure.error);
}

}

std::expected<void, std::string> launch_detached_installer(int fd, const DetachedLaunchOptions& options)
{
    std::vector<char*> argv;
    for (auto const& argument : options.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return std::unexpected("cannot create a pipe: " + std::string(std::strerror(errno)));
    pid_t child = ::fork();
    if (child < 0) {
        int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return std::unexpected("cannot fork: " + std::string(std::strerror(error)));
    }
    if (child == 0) {
        ::close(report[0]);
        if (::setsid() < 0)
            report_and_exit(report[1], LaunchStep::NewSession);
        pid_t grandchild = ::fork();
        if (grandchild < 0)
            report_and_exit(report[1], LaunchStep::SecondFork);
        if (grandchild == 0)
            run_installer(fd, report[1], argv.data());
        ::_exit(0);
    }
    ::close(report[1]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
    // The pipe closes without a word when the exec succeeded (close-on-exec) and carries the
    // failure otherwise.
    LaunchFailure failure {};
    ssize_t got;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure))
        return std::unexpected(describe(failure));
    if (got != 0)
        return std::unexpected(std::string("cannot tell whether the installer started"));
    return {};
}

}
