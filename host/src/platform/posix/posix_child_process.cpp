#include "platform/posix/posix_child_process.h"

#include "platform/posix/output_line_splitter.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace quorix {

PosixChildProcess::PosixChildProcess(std::shared_ptr<PosixChildState> state)
    : m_state(std::move(state))
{
}

pid_t PosixChildProcess::pid() const
{
    return m_state->pid;
}

void PosixChildProcess::kill()
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->reaped)
        ::kill(m_state->pid, SIGKILL);
}

void read_child_output(std::shared_ptr<PosixChildState> state, int fd, OutputStream stream)
{
    const auto& handler = stream == OutputStream::Stdout ? state->events.on_stdout_line : state->events.on_stderr_line;
    OutputLineSplitter::Sink sink = [&handler](std::string line) {
        if (handler)
            handler(std::move(line));
    };
    OutputLineSplitter splitter;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // A read error ends the stream like its end does; there is nothing more to read from it.
        if (got <= 0)
            break;
        splitter.feed(std::string_view(buffer, static_cast<std::size_t>(got)), sink);
    }
    splitter.finish(sink);
    ::close(fd);

    std::unique_lock lock(state->mutex);
    --state->open_output_streams;
    state->changed.notify_all();
    if (state->open_output_streams > 0)
        return;
    // Output also closes when the child ends; that is reported by the end event alone.
    bool ended = state->changed.wait_for(lock, kOutputEndGrace, [&] { return state->reaped; });
    lock.unlock();
    if (!ended && state->events.on_output_closed)
        state->events.on_output_closed();
}

void wait_for_child(std::shared_ptr<PosixChildState> state)
{
    // Wait without reaping first: the pid stays ours until the lock below is held, so a kill()
    // racing with the end can never reach a process that reused the pid.
    siginfo_t info {};
    int waited;
    do {
        waited = ::waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT);
    } while (waited < 0 && errno == EINTR);

    std::optional<int> exit_code;
    std::optional<int> signal;
    std::unique_lock lock(state->mutex);
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(state->pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == state->pid) {
        if (WIFEXITED(status))
            exit_code = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            signal = WTERMSIG(status);
    }
    state->reaped = true;
    if (state->stdin_fd >= 0) {
        ::close(state->stdin_fd);
        state->stdin_fd = -1;
    }
    state->changed.notify_all();
    state->changed.wait_for(lock, kOutputEndGrace, [&] { return state->open_output_streams == 0; });
    lock.unlock();
    if (state->events.on_end)
        state->events.on_end(exit_code, signal);
}

}
