/*
 * Tests the host's start-up and its end-of-run decisions against FakeShell, which only records
 * calls and has no windows. run_host builds the shell, arms a splash timer through post_after and
 * enters the loop. The timer's task (finish_splash) shows the main window, then closes the splash.
 * handle_run_event decides whether the process outlives an exit request, calling the agent stop
 * callback once either way. A last test checks that Guarded stays poisoned after a holder throws.
 */
#include "core/guarded.h"
#include "core/host_app.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quorix;

namespace {

// Records what the host asks of the shell, without any windows.
class FakeShell final : public Shell {
public:
    // close_window removes a label from this list, so a later show or close of the same label is
    // logged with " (gone)".
    std::vector<std::string> windows { "main", "splash" };
    std::vector<std::string> log;
    // Stays -1 until post_after is called, which tells "never armed" apart from any real delay.
    std::chrono::milliseconds timer_delay { -1 };
    std::function<void()> timer;
    bool fail_build { false };
    bool loop_entered { false };

    std::expected<void, std::string> build(const AppConfig&) override
    {
        if (fail_build)
            return std::unexpected(std::string("no display"));
        return {};
    }
    // Runs the task at once, on the caller's thread, so its effects are visible as soon as post
    // returns.
    void post(std::function<void()> task) override { task(); }
    // Keeps only the latest delay and task without running them; a test fires the task by calling
    // timer() itself.
    void post_after(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        timer_delay = delay;
        timer = std::move(task);
    }
    bool show_window(std::string_view label) override { return record("show " + std::string(label), label); }
    bool close_window(std::string_view label) override
    {
        bool found = record("close " + std::string(label), label);
        std::erase(windows, std::string(label));
        return found;
    }
    void close_all_windows() override { windows.clear(); }
    void emit(std::string_view, const Json&) override { }
    // Returns 0 at once instead of running an event loop, so run_host does not block in these
    // tests.
    int run(RunEventHandler) override
    {
        loop_entered = true;
        return 0;
    }
    void request_exit(int) override { }
    void restart() override { }

private:
    // Logs the entry, adding " (gone)" when the label is no longer in windows, and returns whether
    // it was found.
    bool record(std::string entry, std::string_view label)
    {
        bool found = std::ranges::find(windows, std::string(label)) != windows.end();
        log.push_back(entry + (found ? "" : " (gone)"));
        return found;
    }
};

struct RunEventCase {
    const char* name;
    RunEvent event;
    bool update_in_progress;
    bool keeps_running;
};

// Only an exit request with no code while an update runs keeps the process; an explicit code, even
// 0, ends it. The agent is stopped exactly once in every case, including the one that keeps
// running.
TEST(HostApp, RunEventsStopTheAgentAndOnlyAnUpdateKeepsTheProcess)
{
    RunEventCase cases[] = {
        { "last window closed", { RunEventKind::ExitRequested, std::nullopt }, false, false },
        { "last window closed during update", { RunEventKind::ExitRequested, std::nullopt }, true, true },
        { "exit with code during update", { RunEventKind::ExitRequested, 0 }, true, false },
        { "exit with code", { RunEventKind::ExitRequested, 3 }, false, false },
        { "loop ending", { RunEventKind::Exit, std::nullopt }, true, false },
    };
    for (auto const& c : cases) {
        HostState state;
        state.update_in_progress = c.update_in_progress;
        int stops = 0;
        EXPECT_EQ(handle_run_event(c.event, state, [&] { ++stops; }), c.keeps_running) << c.name;
        EXPECT_EQ(stops, 1) << c.name;
    }
}

TEST(HostApp, SplashTimerShowsMainThenClosesSplash)
{
    FakeShell shell;
    HostState state;
    EXPECT_EQ(run_host(shell, { .config = app_config(), .state = state, .stop_agent = [] { } }), 0);
    EXPECT_TRUE(shell.loop_entered);
    // The splash stays up for 4200 ms before the main window is shown.
    EXPECT_EQ(shell.timer_delay, std::chrono::milliseconds(4200));
    ASSERT_TRUE(shell.timer);
    // Fires the armed task by hand, as the shell's timer would.
    shell.timer();
    EXPECT_EQ(shell.log, (std::vector<std::string> { "show main", "close splash" }));
}

TEST(HostApp, SplashTimerSkipsWindowsThatAreGone)
{
    FakeShell shell;
    shell.windows = { "main" }; // the user closed the splash early
    // Called directly, without run_host, to check that a splash closed early still lets the main
    // window be shown.
    finish_splash(shell);
    EXPECT_EQ(shell.log, (std::vector<std::string> { "show main", "close splash (gone)" }));
}

TEST(HostApp, FailingBuildEndsWithoutEnteringTheLoop)
{
    FakeShell shell;
    shell.fail_build = true;
    HostState state;
    // Captures stderr so the build error's wording can be checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_host(shell, { .config = app_config(), .state = state, .stop_agent = [] { } }), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("the application could not be built: no display"), std::string::npos);
    EXPECT_FALSE(shell.loop_entered);
    // No timer is armed when the build fails.
    EXPECT_FALSE(shell.timer);
}

TEST(Guarded, AHolderThatThrowsPoisonsTheValueForGood)
{
    Guarded<int> value(1);
    // with runs the holder under the guard and returns its result, here 1 incremented to 2.
    EXPECT_EQ(value.with([](int& v) { return ++v; }).value(), 2);
    EXPECT_THROW((void)value.with([](int&) -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    EXPECT_TRUE(value.poisoned());
    // Once poisoned, with no longer runs the holder; it returns LockError::Poisoned instead.
    auto after = value.with([](int& v) { return v; });
    ASSERT_FALSE(after.has_value());
    EXPECT_EQ(after.error(), LockError::Poisoned);
}

}
