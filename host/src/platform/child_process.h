#pragma once
// The child-process runner: starts a program without a console, reports its output line by line
// and its end as events, and can kill it.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quorix {

class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    virtual pid_t pid() const = 0;
    // Ends the child at once; harmless when it has already ended.
    virtual void kill() = 0;
};

struct ChildProcessEvents {
    std::function<void(std::string line)> on_stdout_line;
    std::function<void(std::string line)> on_stderr_line;
    // Exit code when it exited, signal number when a signal ended it. Comes after every line the
    // child wrote before it ended, unless a process it started keeps the output open for long.
    std::function<void(std::optional<int> exit_code, std::optional<int> signal)> on_end;
    // Both output streams were closed while the child still runs: no line can follow.
    std::function<void()> on_output_closed;
};

struct SpawnOptions {
    std::string program;
    std::vector<std::string> arguments;
    // Added to (or replacing entries of) the host's own environment.
    std::vector<std::pair<std::string, std::string>> extra_environment;
    ChildProcessEvents events;
};

class ChildProcessRunner {
public:
    virtual ~ChildProcessRunner() = default;
    // The cause on failure, without a prefix.
    virtual std::expected<std::shared_ptr<ChildProcess>, std::string> spawn(SpawnOptions options) = 0;
};

std::unique_ptr<ChildProcessRunner> make_child_process_runner();

}
