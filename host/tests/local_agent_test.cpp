// start_local_agent and stop_local_agent with fake agents (host/tests/fixtures/agents): where the
// agent is looked for, what its first output decides, which child the host keeps, and the grant
// key it passes on.

#include "agent_test_support.h"

#include "commands/host_commands.h"
#include "commands/local_agent.h"
#include "core/encoding.h"
#include "grants/command_grant.h"

#include <sys/stat.h>

using namespace quorix;
using namespace quorix::testing;
using namespace std::chrono_literals;

namespace {

const std::string kHandshakeLine = R"({"port":4312,"token":"t","admin_token":"a","instance":"i"})";

// Reads the recorded child's pid under the agent_process guard, or -1 when the slot is empty.
pid_t recorded_pid(HostState& state)
{
    return state.agent_process.with([](std::shared_ptr<ChildProcess>& child) { return child ? child->pid() : -1; }).value();
}

std::string recorded_instance(HostState& state)
{
    return state.agent_secrets.with([](std::optional<AgentSecretsRecord>& record) { return record ? record->instance : "<none>"; }).value();
}

// Points the start at the fake install's folder. The limit defaults to kAgentHandshakeLimit, and
// tests pass a short one to avoid waiting.
LocalAgentOptions options_for(const FakeAgentInstall& install, std::chrono::milliseconds limit = kAgentHandshakeLimit)
{
    return LocalAgentOptions { .executable_dir = install.executable_dir(), .handshake_limit = limit };
}

// A lossy decode returns the same bytes only when the text is already valid UTF-8.
bool valid_utf8(const std::string& text)
{
    return decode_utf8_lossy(text) == text;
}

TEST(LocalAgentStart, TheFirstOutputOfTheAgentDecides)
{
    struct Case {
        std::string fixture;
        std::string first_line; // for first_line.sh
        std::string error; // empty: the handshake is expected
        bool error_is_prefix;
        bool keeps_running; // the fake agent is still alive when the start returns
        std::chrono::milliseconds limit;
    };
    // An empty error means the handshake must succeed. The first case shows that surrounding
    // spaces, CRLF and extra fields are accepted. With error_is_prefix, the parser's own message
    // follows the given text. A port sent as a string is reported as missing. Invalid bytes in the
    // agent's line reach the error only as replacement characters. The silent case uses a 300 ms
    // limit, and the timeout error quotes that limit.
    Case cases[] = {
        { "first_line.sh", R"(  {"version":"1.0.0","port":4312,"token":"t","admin_token":"a","instance":"i","pid":7}  )" "\r\n", "", false, true, kAgentHandshakeLimit },
        { "first_line.sh", "Local agent 1.0 starting\n", "invalid handshake JSON 'Local agent 1.0 starting': ", true, true, kAgentHandshakeLimit },
        { "first_line.sh", "Запуск агента \xff\xfe\n", "invalid handshake JSON 'Запуск агента \xEF\xBF\xBD\xEF\xBF\xBD': ", true, true, kAgentHandshakeLimit },
        { "first_line.sh", R"({"port":"4312","token":"t","admin_token":"a","instance":"i"})" "\n", "handshake missing port", false, true, kAgentHandshakeLimit },
        { "stderr_first.sh", "", "agent error: DeprecationWarning: the agent's policy module is old", false, true, kAgentHandshakeLimit },
        { "exits_with_1.sh", "", "agent exited prematurely: exit code 1", false, false, kAgentHandshakeLimit },
        { "killed_by_signal.sh", "", "agent exited prematurely: signal 9", false, false, kAgentHandshakeLimit },
        { "closes_output.sh", "", "agent closed stdout without handshake", false, true, kAgentHandshakeLimit },
        { "silent.sh", "", "agent handshake timeout (300ms)", false, true, 300ms },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fixture + " " + c.first_line);
        FakeAgentInstall install(c.fixture);
        // Written for every case; only first_line.sh reads it.
        write_file(install.agent_dir() / "first_line", c.first_line);
        HostState state;
        RecordingRunner runner;

        auto handshake = start_local_agent(state, runner, options_for(install, c.limit));

        // Exactly one child is spawned per case, whatever the outcome.
        ASSERT_EQ(runner.children().size(), 1u);
        auto child = runner.children().front();
        EXPECT_EQ(recorded_pid(state), child->pid()) << "the child stays recorded whatever the outcome";
        if (c.error.empty()) {
            ASSERT_TRUE(handshake) << handshake.error();
            EXPECT_EQ(*handshake, (AgentHandshake { 4312, "t", "a", "i" }));
            EXPECT_EQ(recorded_instance(state), "i");
        } else {
            ASSERT_FALSE(handshake);
            if (c.error_is_prefix) {
                EXPECT_TRUE(handshake.error().starts_with(c.error)) << handshake.error();
                EXPECT_GT(handshake.error().size(), c.error.size()) << "the parser's cause follows";
            } else {
                EXPECT_EQ(handshake.error(), c.error);
            }
            EXPECT_TRUE(valid_utf8(handshake.error())) << "pages receive the text as a JSON string";
            EXPECT_EQ(recorded_instance(state), "") << "no handshake, no instance";
        }
        // Fixtures that exit on their own are not checked for being alive.
        if (c.keeps_running) {
            EXPECT_TRUE(process_runs(child->pid()));
        }

        // Stopping empties the slot and the child goes away, whether or not the start succeeded.
        stop_local_agent(state);
        EXPECT_EQ(recorded_pid(state), -1);
        EXPECT_TRUE(eventually_gone(child->pid()));
    }
}

// Through the command registry, the start uses the default limit, so this test waits the full 15
// seconds. The silent agent is left running after the timeout until stop_local_agent kills it.
TEST(LocalAgentStart, TheRealLimitIs15SecondsAndASilentAgentKeepsRunning)
{
    FakeAgentInstall install("silent.sh");
    HostState state;
    RecordingRunner runner;
    CommandRegistry registry;
    // HostServices holds pointers to state and runner owned by this test, which must outlive the
    // registry calls.
    HostServices services { .config = &app_config(), .state = &state, .runner = &runner, .executable_dir = install.executable_dir() };
    register_host_commands(registry, services);

    auto result = registry.invoke("start_local_agent", Json::object());

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "agent handshake timeout (15s)");
    ASSERT_EQ(runner.children().size(), 1u);
    EXPECT_TRUE(process_runs(runner.children().front()->pid()));
    stop_local_agent(state);
    EXPECT_TRUE(eventually_gone(runner.children().front()->pid()));
}

TEST(LocalAgentStart, ThroughTheBridgeTheResultHasExactlyTheFourFields)
{
    FakeAgentInstall install("first_line.sh");
    // Carries extra fields, which must not reach the result.
    write_file(install.agent_dir() / "first_line", R"({"port":65535,"token":"tok","admin_token":"adm","instance":"inst","version":"2","extra":{"a":1}})" "\n");
    HostState state;
    RecordingRunner runner;
    CommandRegistry registry;
    HostServices services { .config = &app_config(), .state = &state, .runner = &runner, .executable_dir = install.executable_dir() };
    register_host_commands(registry, services);

    auto result = registry.invoke("start_local_agent", Json::object());

    ASSERT_TRUE(result) << result.error();
    // Only the four handshake fields are returned; version and extra are dropped.
    EXPECT_EQ(*result, (Json { { "port", 65535 }, { "token", "tok" }, { "admin_token", "adm" }, { "instance", "inst" } }));
    stop_local_agent(state);
}

TEST(LocalAgentStart, MissingFilesAndAnUnknownFolderAreReportedBeforeAnythingStarts)
{
    struct Case {
        bool interpreter;
        bool script;
        std::string error; // "<dir>" stands for the resources folder
    };
    // The interpreter is checked before the script, so with both missing the python error is
    // reported.
    Case cases[] = {
        { false, false, "portable python not found (<dir>/python/bin/python3); run scripts/fetch-python.ps1 first" },
        { false, true, "portable python not found (<dir>/python/bin/python3); run scripts/fetch-python.ps1 first" },
        { true, false, "agent script not found: <dir>/agent/agent.py" },
    };
    for (auto const& c : cases) {
        FakeAgentInstall install("silent.sh");
        if (!c.interpreter)
            fs::remove(install.interpreter());
        if (!c.script)
            fs::remove(install.agent_dir() / "agent.py");
        HostState state;
        RecordingRunner runner;
        auto handshake = start_local_agent(state, runner, options_for(install));
        auto expected = c.error;
        // Replaces the five characters of "<dir>" with the fake install's resources path.
        expected.replace(expected.find("<dir>"), 5, install.resources().string());
        ASSERT_FALSE(handshake);
        EXPECT_EQ(handshake.error(), expected);
        // The checks happen before any spawn, so no child is created.
        EXPECT_TRUE(runner.children().empty());
    }

    HostState state;
    RecordingRunner runner;
    // Default options carry no executable folder, and resolving the resource folder fails before
    // any file check.
    auto handshake = start_local_agent(state, runner, LocalAgentOptions {});
    ASSERT_FALSE(handshake);
    EXPECT_EQ(handshake.error(), "failed to resolve resource dir: the executable's folder is unknown");
}

TEST(LocalAgentStart, AnInterpreterThatCannotRunGivesTheSpawnError)
{
    FakeAgentInstall install("silent.sh");
    fs::remove(install.interpreter());
    // An interpreter that exists but lacks the execute bit makes the spawn itself fail, with the
    // system's error text, and nothing is recorded.
    write_file(install.interpreter(), "not a program");
    ::chmod(install.interpreter().c_str(), 0644);
    HostState state;
    RecordingRunner runner;

    auto handshake = start_local_agent(state, runner, options_for(install));

    ASSERT_FALSE(handshake);
    EXPECT_EQ(handshake.error(), "failed to spawn local agent: Permission denied");
    EXPECT_EQ(recorded_pid(state), -1);
}

TEST(LocalAgentStart, ASecondStartKillsTheFirstAndBothGetTheKeyASigningMadeEarlier)
{
    FakeAgentInstall install("first_line.sh");
    HostState state;
    RecordingRunner runner;
    GrantSigningOptions signing;

    // A grant asked for before any agent runs makes the key.
    ASSERT_TRUE(sign_command_grant(state.agent_secrets, { .command = "c", .project = "p", .run_id = "r" }, signing));
    // Returns the key the grant above created, so the test knows which key both agents must
    // receive.
    auto key = get_or_create_grant_key(state.agent_secrets, signing.random_bytes);
    ASSERT_TRUE(key);

    write_file(install.agent_dir() / "first_line", R"({"port":1,"token":"t","admin_token":"a","instance":"first"})" "\n");
    ASSERT_TRUE(start_local_agent(state, runner, options_for(install)));
    write_file(install.agent_dir() / "first_line", R"({"port":2,"token":"t","admin_token":"a","instance":"second"})" "\n");
    auto second = start_local_agent(state, runner, options_for(install));
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->instance, "second");

    auto children = runner.children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_TRUE(eventually_gone(children[0]->pid())) << "the older agent is killed";
    EXPECT_TRUE(process_runs(children[1]->pid()));
    EXPECT_EQ(recorded_pid(state), children[1]->pid());
    EXPECT_EQ(recorded_instance(state), "second");
    // The fake agent appends, as a hex line in "keys", each key it was given. Both starts received
    // the same key, the one made by the earlier signing.
    EXPECT_EQ(install.recorded_lines("keys"), (std::vector<std::string> { hex_lower(*key), hex_lower(*key) }));

    stop_local_agent(state);
    EXPECT_TRUE(eventually_gone(children[1]->pid()));
}

TEST(LocalAgentStart, PoisonedLocks)
{
    FakeAgentInstall install("silent.sh");
    {
        HostState state;
        RecordingRunner runner;
        // Poisons agent_secrets first. The key cannot be read, so the start fails before spawning
        // anything.
        EXPECT_THROW((void)state.agent_secrets.with([](auto&) -> int { throw std::runtime_error("x"); }), std::runtime_error);
        auto handshake = start_local_agent(state, runner, options_for(install));
        ASSERT_FALSE(handshake);
        EXPECT_EQ(handshake.error(), "agent secrets poisoned");
        EXPECT_TRUE(runner.children().empty()) << "nothing is started without the key";
    }
    {
        HostState state;
        RecordingRunner runner;
        // With agent_process poisoned, the agent is spawned but cannot be recorded. The start
        // reports an error and kills that child, and stop_local_agent then finds nothing it can
        // do.
        EXPECT_THROW((void)state.agent_process.with([](auto&) -> int { throw std::runtime_error("x"); }), std::runtime_error);
        auto handshake = start_local_agent(state, runner, options_for(install));
        ASSERT_FALSE(handshake);
        EXPECT_EQ(handshake.error(), "agent state poisoned");
        ASSERT_EQ(runner.children().size(), 1u);
        EXPECT_TRUE(eventually_gone(runner.children().front()->pid())) << "an agent nobody could stop is not left running";
        stop_local_agent(state); // skips its work, does not throw
    }
}

// The fixture writes 8 MiB to stdout and to stderr after its handshake, then creates flood_done.
// That file appears only if the host keeps draining both pipes after the start returns.
TEST(LocalAgentStart, OutputAfterTheHandshakeIsReadSoTheAgentNeverBlocks)
{
    FakeAgentInstall install("floods_after_handshake.sh");
    HostState state;
    RecordingRunner runner;

    auto handshake = start_local_agent(state, runner, options_for(install));

    ASSERT_TRUE(handshake) << handshake.error();
    EXPECT_TRUE(eventually_exists(install.agent_dir() / "flood_done"))
        << "the agent got stuck writing 8 MiB to each stream after its handshake";
    stop_local_agent(state);
}

TEST(LocalAgentStop, KillsTheRecordedAgentAndEmptiesTheSlot)
{
    FakeAgentInstall install("silent.sh");
    HostState state;
    RecordingRunner runner;
    (void)start_local_agent(state, runner, options_for(install, 50ms));
    auto pid = recorded_pid(state);
    ASSERT_GT(pid, 0);

    stop_local_agent(state);
    EXPECT_EQ(recorded_pid(state), -1);
    EXPECT_TRUE(eventually_gone(pid));
    // A second stop on an empty slot does nothing.
    stop_local_agent(state); // nothing left to stop
}

}
