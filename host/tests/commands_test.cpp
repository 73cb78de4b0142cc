/*
 * Tests for the host commands that hand URLs and local paths to an opener, and for the command
 * registry, the host command table, agent shutdown, the hex and base64url encoders and the random
 * byte source. RecordingOpener replaces the system opener so each test can see exactly which
 * addresses reached it, or make it fail. The OpenLocalPath fixture builds a temporary project tree
 * with symlinks that stay inside it or lead out of it. Its tests check that only targets resolving
 * inside the folder are opened, passed on as file URIs of canonical paths, and that every refusal
 * carries a specific message.
 */
#include "commands/host_commands.h"
#include "commands/local_agent.h"
#include "commands/open_external.h"
#include "commands/open_local_path.h"
#include "core/encoding.h"
#include "core/random_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace quorix;

namespace {

// Records each URL it receives. When failure is non-empty, it refuses every call with that text
// and records nothing.
class RecordingOpener final : public UrlOpener {
public:
    std::vector<std::string> opened;
    std::string failure;
    std::expected<void, std::string> open(std::string_view url) override
    {
        if (!failure.empty())
            return std::unexpected(failure);
        opened.emplace_back(url);
        return {};
    }
};

// http, https (matched in any case) and mailto are opened. An http(s) address with no "//" or no
// host is refused, as are other schemes and the empty string. A missing or numeric url gives the
// argument error. No refusal reaches the opener.
TEST(OpenExternal, OpensOnlyWebAndMailAddresses)
{
    struct Case {
        Json args;
        std::string error; // empty: opened
    };
    const std::string unsupported = "failed to open url: unsupported scheme";
    Case cases[] = {
        { { { "url", "https://quorix.ru/pay?id=1" } }, "" },
        { { { "url", "http://127.0.0.1:8787/" } }, "" },
        { { { "url", "HTTPS://example.org" } }, "" },
        { { { "url", "mailto:support@quorix.ru" } }, "" },
        { { { "url", "file:///etc/passwd" } }, unsupported },
        { { { "url", "javascript:alert(1)" } }, unsupported },
        { { { "url", "tel:+7000" } }, unsupported },
        { { { "url", "quorix://localhost/" } }, unsupported },
        { { { "url", "https:relative" } }, unsupported },
        { { { "url", "https://" } }, unsupported },
        { { { "url", "" } }, unsupported },
        { { { "url", 42 } }, "invalid args `url` for command `open_external`: expected a string" },
        { Json::object(), "invalid args `url` for command `open_external`: expected a string" },
    };
    for (auto const& c : cases) {
        RecordingOpener opener;
        auto result = open_external(opener, c.args);
        if (c.error.empty()) {
            ASSERT_TRUE(result.has_value()) << c.args.dump() << ": " << result.error();
            EXPECT_TRUE(result->is_null());
            EXPECT_EQ(opener.opened, (std::vector<std::string> { c.args["url"].get<std::string>() }));
        } else {
            ASSERT_FALSE(result.has_value()) << c.args.dump();
            EXPECT_EQ(result.error(), c.error);
            EXPECT_TRUE(opener.opened.empty());
        }
    }
}

TEST(OpenExternal, OpenerFailureCarriesItsCause)
{
    RecordingOpener opener;
    opener.failure = "no handler for https";
    auto result = open_external(opener, { { "url", "https://quorix.ru" } });
    ASSERT_FALSE(result.has_value());
    // The opener's own text is kept after the "failed to open url: " prefix.
    EXPECT_EQ(result.error(), "failed to open url: no handler for https");
}

// A project folder with a file, a script, a folder, and links that stay in or lead out, beside a
// secret file outside the project.
class OpenLocalPath : public ::testing::Test {
protected:
    std::filesystem::path base;
    std::filesystem::path project;

    // mkdtemp swaps XXXXXX for a unique name and creates the directory. The space in "my project"
    // exercises URI escaping. run.sh is marked executable and app.desktop is a desktop entry, and
    // both count as program files. out-link and out-folder point outside the project, while
    // in-link points back into src.
    void SetUp() override
    {
        namespace fs = std::filesystem;
        std::string name = (fs::temp_directory_path() / "quorix-open-path-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        base = name;
        project = base / "my project";
        fs::create_directories(project / "src");
        std::ofstream(project / "src" / "main file.py") << "print(1)\n";
        std::ofstream(project / "run.sh") << "#!/bin/sh\n";
        fs::permissions(project / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
        std::ofstream(project / "app.desktop") << "[Desktop Entry]\n";
        std::ofstream(base / "secret.txt") << "outside\n";
        fs::create_symlink(base / "secret.txt", project / "out-link");
        fs::create_symlink(base, project / "out-folder");
        fs::create_symlink(project / "src", project / "in-link");
    }

    // remove_all deletes the symlinks themselves without following them, so the whole temporary
    // tree goes.
    void TearDown() override { std::filesystem::remove_all(base); }

    // An empty folder means the project folder; tests pass another folder only to try bad ones.
    CommandResult run(RecordingOpener& opener, std::string_view path, std::string_view action, std::string folder = {})
    {
        return open_local_path(opener, { { "folder", folder.empty() ? project.string() : folder }, { "path", path }, { "action", action } });
    }
};

// Paths are resolved through symlinks, so in-link reaches src, and they are refused when the
// result leaves the folder, whether by .. or by a link. reveal opens a file's containing folder,
// or a folder itself. Program files may be revealed but not opened. Absolute and empty paths, and
// names with NUL, are refused as shown.
TEST_F(OpenLocalPath, OpensOnlyWhatLiesInsideTheFolder)
{
    struct Case {
        std::string path;
        std::string action;
        std::string opened; // relative to the project, "" for the project itself; error: empty
        std::string error;
    };
    const std::string no_entry = "failed to open path: no such file or folder";
    const std::string out = "failed to open path: the path leads out of the folder";
    Case cases[] = {
        { "src/main file.py", "open", "src/main file.py", "" },
        { "src/main file.py", "reveal", "src", "" },
        { "in-link/main file.py", "open", "src/main file.py", "" },
        { "src", "open", "src", "" },
        { "src", "reveal", "src", "" },
        { "run.sh", "reveal", "", "" },
        { "run.sh", "open", "", "failed to open path: a program file is not opened" },
        { "app.desktop", "open", "", "failed to open path: a program file is not opened" },
        { "../secret.txt", "open", "", out },
        { "src/../../secret.txt", "reveal", "", out },
        { "out-link", "open", "", out },
        { "out-folder/secret.txt", "reveal", "", out },
        { "/etc/passwd", "open", "", "failed to open path: the path is not relative to the folder" },
        { "", "open", "", "failed to open path: the path is not relative to the folder" },
        { "missing.txt", "open", "", no_entry },
        { std::string("src\0x", 5), "open", "", "failed to open path: a name holds a NUL character" },
        { "src", "run", "", "invalid args `action` for command `open_local_path`: expected \"open\" or \"reveal\"" },
    };
    for (auto const& c : cases) {
        RecordingOpener opener;
        auto result = run(opener, c.path, c.action);
        if (c.error.empty()) {
            ASSERT_TRUE(result.has_value()) << c.path << " " << c.action << ": " << result.error();
            // The expected address uses the canonical path, so the comparison holds even when the
            // temporary directory sits behind a symlink.
            auto expected = std::filesystem::canonical(project / c.opened);
            EXPECT_EQ(opener.opened, (std::vector<std::string> { file_uri(expected) })) << c.path;
        } else {
            ASSERT_FALSE(result.has_value()) << c.path << " " << c.action;
            EXPECT_EQ(result.error(), c.error) << c.path;
            EXPECT_TRUE(opener.opened.empty()) << c.path;
        }
    }
}

// The folder must be absolute, must exist and must be a directory; a regular file gets the same
// message as a missing folder.
TEST_F(OpenLocalPath, TheFolderMustBeAnAbsoluteExistingFolder)
{
    RecordingOpener opener;
    EXPECT_EQ(run(opener, "a", "open", "relative/folder").error(), "failed to open path: the folder is not an absolute path");
    EXPECT_EQ(run(opener, "a", "open", (base / "gone").string()).error(), "failed to open path: no such folder");
    EXPECT_EQ(run(opener, "a", "open", (base / "secret.txt").string()).error(), "failed to open path: no such folder");
    EXPECT_EQ(open_local_path(opener, { { "path", "a" }, { "action", "open" } }).error(),
        "invalid args `folder` for command `open_local_path`: expected a string");
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(OpenLocalPath, AddressEscapesEveryByteOutsideTheUnreservedSetAndTheOpenersCauseIsKept)
{
    // Each byte outside the unreserved set, except '/', becomes %XX with uppercase hex. A space
    // becomes %20, '%' becomes %25, '#' becomes %23, '?' becomes %3F, and é becomes its two UTF-8
    // bytes %C3%A9.
    EXPECT_EQ(file_uri("/home/ann/my project/%a#?é.txt"), "file:///home/ann/my%20project/%25a%23%3F%C3%A9.txt");
    RecordingOpener opener;
    opener.failure = "no application for text/x-python";
    EXPECT_EQ(run(opener, "src/main file.py", "open").error(), "failed to open path: no application for text/x-python");
}

// invoke turns unknown names, non-object arguments and exceptions thrown by a handler into error
// strings that name the command; echo shows that a successful handler's value is returned
// unchanged.
TEST(CommandRegistry, UnknownCommandsBadArgumentsAndThrowingHandlers)
{
    CommandRegistry registry;
    registry.add("echo", [](const Json& args) -> CommandResult { return args; });
    registry.add("throws", [](const Json&) -> CommandResult { throw std::runtime_error("bad state"); });
    EXPECT_EQ(registry.invoke("echo", { { "a", 1 } }).value(), (Json { { "a", 1 } }));
    EXPECT_EQ(registry.invoke("nope", Json::object()).error(), "unknown command nope");
    EXPECT_EQ(registry.invoke("echo", Json::array()).error(), "invalid args for command echo: expected an object");
    EXPECT_EQ(registry.invoke("throws", Json::object()).error(), "command throws failed: bad state");
}

// The expected list is in alphabetical order and must match names() exactly, so registering any
// extra command fails this test.
TEST(HostCommands, PagesMayCallTheFourCommandsAndTheShellCallsAndNothingElse)
{
    CommandRegistry registry;
    HostState state;
    RecordingOpener opener;
    HostServices services { .config = &app_config(), .state = &state, .opener = &opener };
    register_host_commands(registry, services);
    EXPECT_EQ(registry.names(), (std::vector<std::string> { "app_restart", "app_version", "install_update",
                                    "open_external", "open_local_path", "sign_command_grant", "start_local_agent", "updater_check" }));
    EXPECT_EQ(registry.invoke("app_version", Json::object()).value(), "0.9.36");
}

// Stopping with no agent process returns quietly. After a throw inside agent_process.with poisons
// the lock, stopping still does not throw and leaves the lock poisoned.
TEST(LocalAgent, StoppingWithNoAgentOrAPoisonedLockIsHarmless)
{
    HostState state;
    stop_local_agent(state);
    EXPECT_THROW((void)state.agent_process.with([](auto&) -> int { throw std::runtime_error("x"); }), std::runtime_error);
    stop_local_agent(state);
    EXPECT_TRUE(state.agent_process.poisoned());
}

// Hex is lowercase. base64url uses '-' and '_' for 62 and 63 and drops padding, so 1, 2 and 3
// input bytes give 2, 3 and 4 characters.
TEST(Encoding, HexAndBase64Url)
{
    struct Case {
        std::string bytes, hex, base64url;
    };
    Case cases[] = {
        { "", "", "" },
        { "f", "66", "Zg" },
        { "fo", "666f", "Zm8" },
        { "foo", "666f6f", "Zm9v" },
        { "foob", "666f6f62", "Zm9vYg" },
        { std::string("\xfb\xff\xfe", 3), "fbfffe", "-__-" },
    };
    for (auto const& c : cases) {
        // Views the string's chars as unsigned bytes for the span-taking encoders.
        std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(hex_lower(bytes), c.hex);
        EXPECT_EQ(base64url_nopad(bytes), c.base64url);
    }
}

// Two independent 32-byte draws match only with probability 2^-256, so equal results mean the
// source repeats itself.
TEST(RandomBytes, AreFreshEachCall)
{
    auto a = host_random_bytes(32);
    auto b = host_random_bytes(32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    EXPECT_NE(*a, *b);
}

}
