// The POSIX child-process runner that starts the local agent: output as lines in order with the
// end last, what the child inherits (environment, an open standard input, no other descriptors,
// default signals), kill, and output closed by a child that keeps running.

#include "agent_test_support.h"

#include "platform/posix/output_line_splitter.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>

using namespace quorix;
using namespace quorix::testing;
using namespace std::chrono_literals;

namespace {

// Collects a child's events; waits are bounded only so that a broken runner fails instead of
// hanging the suite.
class EventLog {
public:
    // Each callback captures this, so the log must outlive the child. Every change goes through
    // add(), so fields change under the mutex and waiters are woken.
    ChildProcessEvents events()
    {
        return {
            .on_stdout_line = [this](std::string line) { add([&] { stdout_lines.push_back(std::move(line)); }); },
            .on_stderr_line = [this](std::string line) { add([&] { stderr_lines.push_back(std::move(line)); }); },
            .on_end = [this](std::optional<int> code, std::optional<int> signal) {
                add([&] {
                    ended = true;
                    exit_code = code;
                    end_signal = signal;
                    // Snapshot of how many lines had arrived when the end was reported; tests
                    // compare it with the totals to show that no line was delivered after the end.
                    lines_before_end = stdout_lines.size() + stderr_lines.size();
                });
            },
            .on_output_closed = [this] { add([&] { output_closed = true; }); },
        };
    }

    template <typename Predicate>
    bool wait_until(Predicate predicate)
    {
        std::unique_lock lock(mutex);
        // The predicate runs under the lock, so it may read the fields directly; the result is
        // false only when 30 seconds pass without it holding.
        return changed.wait_for(lock, 30s, predicate);
    }

    bool wait_for_end()
    {
        return wait_until([this] { return ended; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> stdout_lines;
    std::vector<std::string> stderr_lines;
    bool ended { false };
    bool output_closed { false };
    std::optional<int> exit_code;
    std::optional<int> end_signal;
    std::size_t lines_before_end { 0 };

private:
    template <typename Change>
    void add(Change change)
    {
        {
            std::lock_guard lock(mutex);
            change();
        }
        // Waiters are notified after the lock is released, so a woken waiter does not block at
        // once on the mutex.
        changed.notify_all();
    }
};

// Runs the script through /bin/sh -c. A failed spawn is recorded as a test failure and gives null,
// so callers follow with ASSERT_TRUE(child).
std::shared_ptr<ChildProcess> spawn_shell(ChildProcessRunner& runner, EventLog& log, const std::string& script,
    std::vector<std::pair<std::string, std::string>> environment = {})
{
    auto child = runner.spawn({
        .program = "/bin/sh",
        .arguments = { "-c", script },
        .extra_environment = std::move(environment),
        .events = log.events(),
    });
    EXPECT_TRUE(child) << child.error();
    return child ? *child : nullptr;
}

TEST(ChildProcessRunner, EveryLineOfBothStreamsArrivesBeforeTheEnd)
{
    auto runner = make_child_process_runner();
    EventLog log;
    // 3000 rounds write interleaved lines to both streams, then a CRLF-ended line and a last line
    // without an end, then exit with code 3.
    auto child = spawn_shell(*runner, log,
        "i=0; while [ $i -lt 3000 ]; do echo out$i; echo err$i >&2; i=$((i+1)); done; printf 'crlf\\r\\n'; printf 'last'; exit 3");
    ASSERT_TRUE(child);
    ASSERT_TRUE(log.wait_for_end());

    std::lock_guard lock(log.mutex);
    // 3000 loop lines plus "crlf" and "last" make 3002 on stdout; with 3000 on stderr the total is
    // 6002.
    ASSERT_EQ(log.stdout_lines.size(), 3002u);
    ASSERT_EQ(log.stderr_lines.size(), 3000u);
    EXPECT_EQ(log.stdout_lines[0], "out0");
    EXPECT_EQ(log.stdout_lines[2999], "out2999");
    // The carriage return before the newline is removed.
    EXPECT_EQ(log.stdout_lines[3000], "crlf");
    EXPECT_EQ(log.stdout_lines[3001], "last") << "a last line without a line end still counts";
    EXPECT_EQ(log.stderr_lines[2999], "err2999");
    EXPECT_EQ(log.lines_before_end, 6002u) << "the end came before all output was handed on";
    EXPECT_EQ(log.exit_code, 3);
    EXPECT_EQ(log.end_signal, std::nullopt);
    EXPECT_FALSE(log.output_closed) << "output that ends with the child is reported by the end alone";
}

TEST(ChildProcessRunner, TheEndWaitsForOutputStillInThePipe)
{
    auto runner = make_child_process_runner();
    EventLog log;
    auto events = log.events();
    // A slow consumer: while it handles the first line the child writes the rest and exits, so
    // the rest is still in the pipe when the child's end is known.
    auto record_line = events.on_stdout_line;
    // Shared and atomic because the callback is copied into the runner; only the first line
    // sleeps.
    auto first_line = std::make_shared<std::atomic<bool>>(true);
    events.on_stdout_line = [record_line, first_line](std::string line) {
        if (first_line->exchange(false))
            std::this_thread::sleep_for(100ms);
        record_line(std::move(line));
    };
    auto child = runner->spawn({ .program = "/bin/sh", .arguments = { "-c", "echo first; echo second; echo third" }, .events = events });
    ASSERT_TRUE(child) << child.error();
    ASSERT_TRUE(log.wait_for_end());
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.lines_before_end, 3u);
    EXPECT_EQ(log.exit_code, 0);
}

TEST(ChildProcessRunner, ExtraEnvironmentIsAddedOrReplacesAndTheRestIsInherited)
{
    auto runner = make_child_process_runner();
    EventLog log;
    ASSERT_NE(std::getenv("PATH"), nullptr);
    // ${PATH:+inherited} prints a fixed word only when PATH is set. grep -c '^HOME=' must print 1,
    // so the extra HOME replaces the inherited one instead of adding a second entry.
    auto child = spawn_shell(*runner, log, R"(echo "$QUORIX_CONSENT_KEY|$HOME|${PATH:+inherited}"; env | grep -c '^HOME=')",
        { { "QUORIX_CONSENT_KEY", "00ff" }, { "HOME", "/nowhere" } });
    ASSERT_TRUE(child);
    ASSERT_TRUE(log.wait_for_end());
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.stdout_lines, (std::vector<std::string> { "00ff|/nowhere|inherited", "1" }));

    // A name containing '=' is refused by spawn itself, with the offending name in the message.
    auto refused = runner->spawn({ .program = "/bin/true", .extra_environment = { { "A=B", "c" } } });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "invalid environment variable name or value: A=B");
}

TEST(ChildProcessRunner, StandardInputIsAPipeTheHostKeepsOpenUntilTheChildEnds)
{
    // Lists the pipe targets of this process's descriptors. A pipe's "pipe:[inode]" text is the
    // same at both ends, so finding the child's stdin text here means the host holds the other
    // end.
    auto own_pipe_ends = [] {
        std::vector<std::string> targets;
        for (auto const& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            auto target = fs::read_symlink(entry.path(), error);
            if (!error && target.string().starts_with("pipe:"))
                targets.push_back(target.string());
        }
        return targets;
    };
    auto runner = make_child_process_runner();
    EventLog log;
    // exec keeps the same process and standard input alive after the readlink line is printed.
    auto child = spawn_shell(*runner, log, "readlink /proc/$$/fd/0; exec sleep 120");
    ASSERT_TRUE(child);
    ASSERT_TRUE(log.wait_until([&] { return !log.stdout_lines.empty(); }));
    std::string stdin_pipe;
    {
        std::lock_guard lock(log.mutex);
        stdin_pipe = log.stdout_lines.front();
    }
    ASSERT_TRUE(stdin_pipe.starts_with("pipe:")) << stdin_pipe;
    auto held = own_pipe_ends();
    EXPECT_NE(std::ranges::find(held, stdin_pipe), held.end()) << "the host holds the other end, so the child never sees an end of input";

    child->kill();
    ASSERT_TRUE(log.wait_for_end());
    held = own_pipe_ends();
    EXPECT_EQ(std::ranges::find(held, stdin_pipe), held.end()) << "the host's end is closed once the child has ended";
}

TEST(ChildProcessRunner, TheChildGetsNoOtherDescriptorsAndDefaultSignals)
{
    // A descriptor the host opened without close-on-exec, as libraries sometimes do.
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    // The host ignores SIGPIPE and its calling thread blocks SIGUSR1; neither may reach the child.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    sigset_t usr1, previous_mask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, &previous_mask);

    // The spawn runs while the ignored SIGPIPE, the blocked SIGUSR1 and the leaked descriptor are
    // in place. All three are undone before any ASSERT, so a failing assertion cannot leave them
    // behind for later tests.
    auto runner = make_child_process_runner();
    EventLog log;
    auto child = spawn_shell(*runner, log,
        "if [ -e /proc/$$/fd/" + std::to_string(leaked) + " ]; then echo inherited; else echo closed; fi; "
        "exec grep -E '^Sig(Blk|Ign)' /proc/self/status");

    ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(leaked);
    ASSERT_TRUE(child);
    ASSERT_TRUE(log.wait_for_end());
    std::lock_guard lock(log.mutex);
    // Three lines: the descriptor check, then SigBlk, then SigIgn.
    ASSERT_EQ(log.stdout_lines.size(), 3u);
    EXPECT_EQ(log.stdout_lines[0], "closed");
    // Signals 1 to 31. The C library's own real-time signals are set up again by the child's
    // C library when it starts, whatever they were at exec.
    auto standard_signals = [](const std::string& line) {
        // The field after the tab is a hex mask in which bit n-1 stands for signal n. Masking with
        // 0x7fffffff keeps signals 1 to 31; for example, an ignored SIGPIPE (13) would show as
        // 0x1000.
        return std::stoull(line.substr(line.find('\t') + 1), nullptr, 16) & 0x7fffffffull;
    };
    EXPECT_TRUE(log.stdout_lines[1].starts_with("SigBlk:"));
    EXPECT_EQ(standard_signals(log.stdout_lines[1]), 0u) << log.stdout_lines[1];
    EXPECT_TRUE(log.stdout_lines[2].starts_with("SigIgn:"));
    EXPECT_EQ(standard_signals(log.stdout_lines[2]), 0u) << log.stdout_lines[2];
}

TEST(ChildProcessRunner, AHostStartedWithoutStandardInputStillWiresAllThreeStreams)
{
    // A desktop program may be started with descriptor 0 closed; the pipes then get low numbers.
    int saved_stdin = ::dup(STDIN_FILENO);
    ASSERT_GE(saved_stdin, 0);
    ::close(STDIN_FILENO);

    auto runner = make_child_process_runner();
    EventLog log;
    // cut keeps only the first five characters ("pipe:"), because the inode number after them
    // varies.
    auto child = spawn_shell(*runner, log, "readlink /proc/$$/fd/0 | cut -c1-5; echo to-stderr >&2");

    ::dup2(saved_stdin, STDIN_FILENO);
    ::close(saved_stdin);
    ASSERT_TRUE(child);
    ASSERT_TRUE(log.wait_for_end());
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.stdout_lines, (std::vector<std::string> { "pipe:" }));
    EXPECT_EQ(log.stderr_lines, (std::vector<std::string> { "to-stderr" }));
}

TEST(ChildProcessRunner, KillEndsTheChildAndIsHarmlessAfterwards)
{
    auto runner = make_child_process_runner();
    EventLog log;
    auto child = spawn_shell(*runner, log, "exec sleep 120");
    ASSERT_TRUE(child);
    // The kill comes right after the spawn; the end must report SIGKILL and no exit code.
    child->kill();
    ASSERT_TRUE(log.wait_for_end());
    EXPECT_EQ(log.end_signal, SIGKILL);
    EXPECT_EQ(log.exit_code, std::nullopt);
    EXPECT_FALSE(process_runs(child->pid()));
    // A second kill after the end has been reported must return without harm; the test only checks
    // that it does.
    child->kill();
}

TEST(ChildProcessRunner, OutputClosedByARunningChildIsReportedBeforeItsEnd)
{
    auto runner = make_child_process_runner();
    EventLog log;
    // The child closes stdout and stderr, then keeps running, so the output-closed event must come
    // while it is still alive.
    auto child = spawn_shell(*runner, log, "echo bye; exec 1>&- 2>&-; exec sleep 120");
    ASSERT_TRUE(child);
    ASSERT_TRUE(log.wait_until([&] { return log.output_closed; }));
    {
        std::lock_guard lock(log.mutex);
        EXPECT_FALSE(log.ended);
        EXPECT_EQ(log.stdout_lines, (std::vector<std::string> { "bye" }));
    }
    EXPECT_TRUE(process_runs(child->pid()));
    child->kill();
    ASSERT_TRUE(log.wait_for_end());
    EXPECT_EQ(log.end_signal, SIGKILL);
}

TEST(ChildProcessRunner, ProgramsThatCannotStartGiveTheSystemsReason)
{
    TempDir dir;
    auto not_executable = dir.path() / "script";
    write_file(not_executable, "echo hi\n");
    struct Case {
        std::string program;
        std::string error;
    };
    // A missing file, a non-executable file and a directory give the system's message; an empty
    // path is refused by the runner with its own text.
    Case cases[] = {
        { (dir.path() / "missing").string(), "No such file or directory" },
        { not_executable.string(), "Permission denied" },
        { dir.path().string(), "Permission denied" },
        { "", "invalid program path" },
    };
    auto runner = make_child_process_runner();
    for (auto const& c : cases) {
        auto child = runner->spawn({ .program = c.program });
        ASSERT_FALSE(child) << c.program;
        EXPECT_EQ(child.error(), c.error) << c.program;
    }
}

TEST(OutputLineSplitter, ChunksBecomeLines)
{
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    // kMaxLineBytes + 10 bytes without a newline: the splitter cuts a line of exactly
    // kMaxLineBytes, and the trailing newline ends a second line of the 10 remaining bytes.
    const std::string long_run(OutputLineSplitter::kMaxLineBytes + 10, 'x');
    // Only a carriage return directly before the newline is removed, so "cr\rinside" keeps its
    // inner \r; a newline split across chunks still joins the parts into one line.
    Case cases[] = {
        { { "a\nb\n" }, { "a", "b" } },
        { { "hel", "lo\nwor", "ld" }, { "hello", "world" } },
        { { "\n\n" }, { "", "" } },
        { { "dos\r\n", "\r\n" }, { "dos", "" } },
        { { "cr\rinside\n" }, { "cr\rinside" } },
        { { "tail" }, { "tail" } },
        { { long_run, "\n" }, { long_run.substr(0, OutputLineSplitter::kMaxLineBytes), "xxxxxxxxxx" } },
    };
    for (auto const& c : cases) {
        OutputLineSplitter splitter;
        std::vector<std::string> lines;
        OutputLineSplitter::Sink sink = [&](std::string line) { lines.push_back(std::move(line)); };
        for (auto const& chunk : c.chunks)
            splitter.feed(chunk, sink);
        // finish() hands on a tail that has no line end, as in the "tail" case.
        splitter.finish(sink);
        EXPECT_EQ(lines, c.lines) << ::testing::PrintToString(c.chunks).substr(0, 80);
    }
}

}
