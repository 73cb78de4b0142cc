#pragma once
// A child started by the POSIX runner. The handle and the runner's threads share its state, so
// dropping the handle neither ends the child nor stops its output from being read.

#include "platform/child_process.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace quorix {

// State of one child, shared by its handle and the threads that read its output and wait for it.
struct PosixChildState {
    pid_t pid { -1 };
    ChildProcessEvents events;

    std::mutex mutex;
    std::condition_variable changed;
    // Set once the child has been waited for: from then on its pid may belong to another process.
    bool reaped { false };
    int open_output_streams { 2 };
    // The write end of the child's standard input: kept open, never written, closed when the child
    // has ended. A child that reads its input sees no end of it while it runs.
    int stdin_fd { -1 };
};

class PosixChildProcess final : public ChildProcess {
public:
    explicit PosixChildProcess(std::shared_ptr<PosixChildState> state);

    pid_t pid() const override;
    // SIGKILL, only while the child has not been waited for, so a reused pid is never hit.
    void kill() override;

private:
    std::shared_ptr<PosixChildState> m_state;
};

// After the child ends, its remaining output is still in the pipes; the end event waits this long
// for the readers to hand it on first. Only a grandchild that keeps the pipes open makes the wait
// this long; the same grace tells output closed by a running child from output closed by its end.
inline constexpr std::chrono::milliseconds kOutputEndGrace { 1000 };

enum class OutputStream { Stdout, Stderr };

// The reader of one output stream and the waiter for the child's end; each runs on its own thread.
void read_child_output(std::shared_ptr<PosixChildState> state, int fd, OutputStream stream);
void wait_for_child(std::shared_ptr<PosixChildState> state);

}
