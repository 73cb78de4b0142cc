/*
 * Starts a child with posix_spawn and hands back a handle to it. The program path and extra
 * environment are checked first, then three close-on-exec pipes are made and wired to the child's
 * standard input, output and error. Every other descriptor is closed in the child, and its signal
 * mask and dispositions are reset. After a successful spawn the host closes the child's ends and
 * keeps the pid and the stdin write end in a shared PosixChildState. It then starts the waiter
 * thread and two reader threads, each holding that state. If a thread cannot start, the child is
 * killed and the stream count is lowered so the waiter's grace wait can end.
 */
#include "platform/posix/posix_child_process_runner.h"

#include "platform/posix/posix_child_process.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <string_view>
#include <thread>
#include <unistd.h>

// POSIX requires the program itself to declare environ; child_environment copies from it.
extern char** environ;

namespace quorix {

namespace {

std::string os_error(std::string_view call, int error)
{
    return std::string(call) + " failed: " + std::strerror(error);
}

// Owns the descriptors of the three pipes until they are handed on.
struct Pipes {
    // For each array, [0] is the read end and [1] the write end, as pipe2 fills them; -1 marks an
    // end already handed on.
    std::array<int, 2> in { -1, -1 };
    std::array<int, 2> out { -1, -1 };
    std::array<int, 2> err { -1, -1 };

    // Closes only the ends not taken, so an early return from spawn releases every pipe.
    ~Pipes()
    {
        for (int fd : { in[0], in[1], out[0], out[1], err[0], err[1] })
            if (fd >= 0)
                ::close(fd);
    }

    // If a later pipe2 fails, the pipes made before it stay open until the destructor closes them.
    std::expected<void, std::string> open()
    {
        // Close-on-exec, so that children started at the same time from other threads do not
        // inherit these ends and keep the pipes open.
        for (auto* pipe : { &in, &out, &err })
            if (::pipe2(pipe->data(), O_CLOEXEC) != 0)
                return std::unexpected(os_error("pipe2", errno));
        return {};
    }

    // Ownership moves to the caller; the -1 left behind keeps the destructor from closing it
    // twice.
    static int take(int& fd) { return std::exchange(fd, -1); }
};

// Rejects empty names, names holding '=' or NUL, and values holding NUL. It copies the host
// environment without the entries an extra one overrides, then appends the extras in order. For
// example, host PATH=/bin with extra {PATH, /opt} gives a single PATH=/opt at the end. A name
// given twice in `extra` is appended twice.
std::expected<std::vector<std::string>, std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& extra)
{
    for (auto const& [name, value] : extra)
        if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos
            || value.find('\0') != std::string::npos)
            return std::unexpected("invalid environment variable name or value: " + name);

    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        // An entry without '=' makes find answer npos, so the whole entry counts as the name.
        auto name = text.substr(0, text.find('='));
        bool replaced = false;
        for (auto const& pair : extra)
            replaced = replaced || pair.first == name;
        if (!replaced)
            entries.emplace_back(text);
    }
    for (auto const& [name, value] : extra)
        entries.push_back(name + "=" + value);
    return entries;
}

// The pointers point into `strings`, which must outlive them and stay unresized; the trailing
// nullptr ends the list as posix_spawn expects.
std::vector<char*> null_terminated(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (auto& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}

std::expected<std::shared_ptr<ChildProcess>, std::string> PosixChildProcessRunner::spawn(SpawnOptions options)
{
    // c_str() would cut the path at an embedded NUL, so such a path is refused; posix_spawn does
    // not search PATH.
    if (options.program.empty() || options.program.find('\0') != std::string::npos)
        return std::unexpected(std::string("invalid program path"));

    auto environment = child_environment(options.extra_environment);
    if (!environment)
        return std::unexpected(environment.error());

    Pipes pipes;
    if (auto opened = pipes.open(); !opened)
        return std::unexpected(opened.error());

    SpawnSetup setup;
    // The dup2 copies lack close-on-exec, so only these three survive into the child's program
    // while the originals close at exec.
    posix_spawn_file_actions_adddup2(&setup.actions, pipes.in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, pipes.out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, pipes.err[1], STDERR_FILENO);
    // Descriptors the host or its libraries opened without close-on-exec (display connections,
    // sockets) must not leak into the agent, which outlives neither them nor their meaning.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);

    // The host's threads may block or ignore signals; the child starts with the defaults.
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t all_signals;
    sigfillset(&all_signals);
    posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
    posix_spawnattr_setsigdefault(&setup.attributes, &all_signals);
    // Without these flags, posix_spawn ignores the mask and default set above.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // argv[0] is the program path itself, followed by the caller's arguments.
    std::vector<std::string> argument_strings { options.program };
    argument_strings.insert(argument_strings.end(), options.arguments.begin(), options.arguments.end());
    auto argv = null_terminated(argument_strings);
    auto envp = null_terminated(*environment);

    auto state = std::make_shared<PosixChildState>();
    state->events = std::move(options.events);
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, options.program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    // posix_spawn answers an error number instead of setting errno; Pipes closes every end on this
    // return.
    if (spawned != 0)
        return std::unexpected(std::string(std::strerror(spawned)));

    // The child has its copies; the host keeps only its own ends.
    ::close(Pipes::take(pipes.in[0]));
    ::close(Pipes::take(pipes.out[1]));
    ::close(Pipes::take(pipes.err[1]));
    state->pid = pid;
    state->stdin_fd = Pipes::take(pipes.in[1]);
    int stdout_fd = Pipes::take(pipes.out[0]);
    int stderr_fd = Pipes::take(pipes.err[0]);

    // The waiter starts first: once it runs, the child is reaped whatever happens below.
    try {
        // If the thread cannot start, the child is killed and reaped here, and every host end is
        // closed, because no thread would do either.
        std::thread(wait_for_child, state).detach();
    } catch (const std::system_error& error) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(stdout_fd);
        ::close(stderr_fd);
        ::close(std::exchange(state->stdin_fd, -1));
        return std::unexpected("failed to start a thread: " + std::string(error.what()));
    }
    for (auto [fd, stream] : { std::pair { stdout_fd, OutputStream::Stdout }, std::pair { stderr_fd, OutputStream::Stderr } }) {
        try {
            std::thread(read_child_output, state, fd, stream).detach();
        } catch (const std::system_error& error) {
            // Without its reader the child could block on a full pipe; it is ended instead.
            int unread_streams = 1;
            ::close(fd);
            // When stdout's reader fails, stderr's was never started, so its descriptor closes too
            // and both counts drop. When stderr's fails, stdout's reader already owns its
            // descriptor.
            if (stream == OutputStream::Stdout) {
                ::close(stderr_fd);
                unread_streams = 2;
            }
            // Holding the mutex keeps the waiter from reaping between the check and the kill.
            // Dropping the count lets the waiter's wait for zero streams finish without the full
            // grace.
            std::lock_guard lock(state->mutex);
            if (!state->reaped)
                ::kill(pid, SIGKILL);
            state->open_output_streams -= unread_streams;
            state->changed.notify_all();
            return std::unexpected("failed to start a thread: " + std::string(error.what()));
        }
    }
    return std::make_shared<PosixChildProcess>(state);
}

std::unique_ptr<ChildProcessRunner> make_child_process_runner()
{
    return std::make_unique<PosixChildProcessRunner>();
}

}
