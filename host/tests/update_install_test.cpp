// The install_update flow with the host's pieces replaced by recorders, and the detached launch
// of a real installer script.

#include "update_test_support.h"
#include "updater/update_installation.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

using namespace quorix;
using namespace quorix::testing;

namespace {

// Waits for a file another process writes; the installer runs detached, so nothing else tells
// when it is done.
std::string wait_for_file(const std::filesystem::path& path)
{
    // Polls every 10 ms, giving up after 1000 tries (about 10 s), and then reads whatever is
    // there.
    for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return read_file(path);
}

// Every hook appends one line to `log`, so each test can assert the exact order of the host's
// steps.
class UpdateInstall : public ::testing::Test {
protected:
    TestSigningKey key;
    TestHttpServer server;
    TemporaryFolder downloads;
    TemporaryFolder work;
    // Passed by pointer; the close-windows hook records whether it is set at that moment.
    std::atomic<bool> update_in_progress { false };
    std::vector<std::string> log;
    // A member, and the launch hook calls it only when invoked, so a test may replace it before or
    // after calling options().
    std::function<std::expected<void, std::string>(int)> launch = [this](int) -> std::expected<void, std::string> {
        log.push_back("launch");
        return {};
    };

    void publish(const std::string& installer, const std::string& signature, const std::string& version = "0.9.37")
    {
        // Served in 4-byte pieces so a download produces several progress events. The manifest's
        // default version 0.9.37 is newer than the 0.9.36 the settings claim.
        server.route("/downloads/quorix-" + version + ".run", TestResponse { .body = installer, .piece_size = 4 });
        Json manifest { { "version", version },
            { "platforms", { { "linux-x86_64", { { "url", server.url("/downloads/quorix-" + version + ".run") }, { "signature", signature } } } } } };
        server.route("/downloads/latest.json", TestResponse { .body = manifest.dump(), .content_type = "application/json" });
    }

    UpdateInstallationOptions options()
    {
        auto note = [this](std::string entry) { log.push_back(std::move(entry)); };
        return UpdateInstallationOptions {
            .settings = {
                .endpoint = server.url("/downloads/latest.json"),
                .public_key = key.public_key_base64(),
                .current_version = "0.9.36",
                .target = "linux-x86_64",
                .loopback_http = LoopbackHttp::Allowed,
                .temporary_folder = downloads.path(),
            },
            .update_in_progress = &update_in_progress,
            .hooks = {
                .emit = [note](std::string_view event, const Json& payload) {
                    // Progress values depend on how the pieces arrive; their order is checked below.
                    note(event == kProgressEvent ? "progress" : std::string(event) + " " + payload.dump());
                },
                .close_all_windows = [this, note] { note(update_in_progress ? "close windows (update flagged)" : "close windows"); },
                .sleep = [note](std::chrono::milliseconds wait) { note("sleep " + std::to_string(wait.count())); },
                .stop_agent = [note] { note("stop agent"); },
                .launch = [this](int fd) { return launch(fd); },
                .end_process = [note] { note("end process"); },
                .restart = [note] { note("restart"); },
                .log_error = [note](std::string_view line) { note("log " + std::string(line)); },
            },
        };
    }

    // The log without the progress entries, which must all come before "installing".
    std::vector<std::string> steps() const
    {
        // Turns true at the status event; any "progress" entry seen after that fails the test.
        // Each call repeats this check.
        std::vector<std::string> without;
        bool installing = false;
        for (auto const& entry : log) {
            if (entry.starts_with("updater://status"))
                installing = true;
            if (entry == "progress")
                EXPECT_FALSE(installing) << "progress after installing";
            else
                without.push_back(entry);
        }
        return without;
    }
};

TEST_F(UpdateInstall, InstallsAVerifiedUpdateAndEnds)
{
    std::string installer = "#!/bin/sh\nexit 0\n";
    publish(installer, key.sign(installer));
    std::vector<int> per_cents;
    auto opts = options();
    auto emit = opts.hooks.emit;
    // Wraps emit to collect the progress values while still logging each event through the
    // original hook.
    opts.hooks.emit = [&](std::string_view event, const Json& payload) {
        if (event == kProgressEvent)
            per_cents.push_back(payload.get<int>());
        emit(event, payload);
    };
    auto result = install_update(opts);
    ASSERT_TRUE(result) << result.error();
    // A successful install answers null.
    EXPECT_TRUE(result->is_null());
    // After the status event the windows close with the flag already set. The host sleeps 2000 ms,
    // stops the agent, launches, stops the agent again and ends the process.
    EXPECT_EQ(steps(), (std::vector<std::string> { "updater://status \"installing\"", "close windows (update flagged)", "sleep 2000",
                           "stop agent", "launch", "stop agent", "end process" }));
    ASSERT_FALSE(per_cents.empty());
    EXPECT_EQ(per_cents.back(), 100);
    // Strictly increasing: sorted, with no two neighbours equal.
    EXPECT_TRUE(std::ranges::is_sorted(per_cents) && std::ranges::adjacent_find(per_cents) == per_cents.end());
    EXPECT_TRUE(downloads.entries().empty());
}

TEST_F(UpdateInstall, ABadSignatureRestartsWithoutInstalling)
{
    std::string installer = "#!/bin/sh\nexit 0\n";
    // The body is tampered but the signature covers the original, so verification fails only after
    // the windows have closed; the flow logs the failure, restarts and clears the flag.
    publish(installer + "tampered\n", key.sign(installer));
    update_in_progress = false;
    auto result = install_update(options());
    ASSERT_TRUE(result) << "the page gets no error: its windows are gone";
    EXPECT_EQ(steps(), (std::vector<std::string> { "updater://status \"installing\"", "close windows (update flagged)", "sleep 2000",
                           "stop agent", "log update install failed: installer signature does not match", "restart" }));
    EXPECT_FALSE(update_in_progress);
    EXPECT_TRUE(downloads.entries().empty());
}

TEST_F(UpdateInstall, AnInstallerThatCannotStartRestartsToo)
{
    std::string installer = "#!/bin/sh\nexit 0\n";
    publish(installer, key.sign(installer));
    // A launcher failure also comes after the windows close, so it is logged and followed by a
    // restart rather than returned.
    launch = [](int) -> std::expected<void, std::string> { return std::unexpected(std::string("cannot execute the installer: Exec format error")); };
    ASSERT_TRUE(install_update(options()));
    EXPECT_EQ(steps().back(), "restart");
    EXPECT_EQ(steps()[steps().size() - 2], "log update install failed: cannot execute the installer: Exec format error");
    EXPECT_FALSE(update_in_progress);
}

// Failures during the check or download return an error with a "update check failed: " or "update
// download failed: " prefix, or "no update available". No hook runs, the flag stays false and no
// file is left.
TEST_F(UpdateInstall, FailuresBeforeInstallingLeaveEverythingAsItWas)
{
    std::string installer = "#!/bin/sh\nexit 0\n";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string error;
    };
    Case cases[] = {
        { "same version", [&] { publish(installer, key.sign(installer), "0.9.36"); }, "no update available" },
        { "no content", [&] { server.route("/downloads/latest.json", TestResponse { .status = 204 }); }, "no update available" },
        { "manifest without this target",
            [&] { server.route("/downloads/latest.json", TestResponse { .body = R"({"version":"0.9.37","platforms":{"windows-x86_64":{"url":"https://q/","signature":"s"}}})" }); },
            "update check failed: manifest has no platform entry for linux-x86_64" },
        { "installer gone",
            [&] {
                publish(installer, key.sign(installer));
                // The manifest still offers 0.9.37, but its installer route now answers 404.
                server.route("/downloads/quorix-0.9.37.run", TestResponse { .status = 404, .body = "gone" });
            },
            "update download failed: http status 404" },
    };
    for (auto const& c : cases) {
        log.clear();
        c.arrange();
        auto result = install_update(options());
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
        EXPECT_EQ(steps(), std::vector<std::string> {}) << c.name << ": no event, no window closed, agent untouched";
        EXPECT_FALSE(update_in_progress) << c.name;
        EXPECT_TRUE(downloads.entries().empty()) << c.name;
    }
    // The same-version case never requests its installer.
    EXPECT_EQ(server.hits("/downloads/quorix-0.9.36.run"), 0) << "no download without a newer version";
}

TEST_F(UpdateInstall, TheRealLauncherRunsTheInstallerDetached)
{
    // The script records its arguments, its session and its parent, then the flow's test double
    // for ending the process is all that is left of the host's side.
    auto marker = work.path() / "ran";
    // The script writes a temporary file and renames it, so the waiting side never reads a
    // half-written record. Field 6 of /proc/$$/stat is the shell's session id.
    std::string installer = "#!/bin/sh\n"
                            "echo \"args=$1 session=$(cut -d' ' -f6 /proc/$$/stat) pid=$$ parent=$PPID\" > \""
        + marker.string() + ".tmp\"\nmv \"" + marker.string() + ".tmp\" \"" + marker.string() + "\"\n";
    publish(installer, key.sign(installer));
    // The first argument becomes the script's $0, so $1 is /opt/quorix/quorix, which the record's
    // `args=` must show.
    launch = [](int fd) { return launch_detached_installer(fd, DetachedLaunchOptions { .arguments = { "quorix-update-installer", "/opt/quorix/quorix" } }); };
    auto result = install_update(options());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(steps().back(), "end process");

    auto record = wait_for_file(marker);
    ASSERT_FALSE(record.empty()) << "the installer never ran";
    EXPECT_NE(record.find("args=/opt/quorix/quorix "), std::string::npos) << record;
    auto field = [&](std::string name) {
        // Parses the number after "name=" up to the next space or newline.
        auto at = record.find(name + "=") + name.size() + 1;
        return std::stol(record.substr(at, record.find_first_of(" \n", at) - at));
    };
    EXPECT_NE(field("session"), static_cast<long>(::getsid(0))) << "the installer runs in a session of its own";
    EXPECT_NE(field("parent"), static_cast<long>(::getpid())) << "the installer is not the host's child";
    EXPECT_TRUE(downloads.entries().empty());
}

TEST_F(UpdateInstall, TheRealLauncherReportsAnUnrunnableInstaller)
{
    // The first file starts like a binary executable but is not one; its length of 13 is given
    // explicitly. The second names an interpreter that does not exist. Each must fail with the
    // errno text of the exec call.
    for (auto const& [contents, error] : std::vector<std::pair<std::string, std::string>> {
             { std::string("\x7f" "ELFnot really", 13), "cannot execute the installer: Exec format error" },
             { "#!/nonexistent/interpreter\n", "cannot execute the installer: No such file or directory" },
         }) {
        // Creates the private installer file in the download folder and lets the callback fill it
        // through its descriptor.
        auto downloaded = DownloadedInstaller::receive(downloads.path(), [&](int fd) -> std::expected<void, std::string> {
            EXPECT_EQ(::write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
            return {};
        });
        ASSERT_TRUE(downloaded) << downloaded.error();
        auto launched = launch_detached_installer(downloaded->fd(), DetachedLaunchOptions { .arguments = { "installer" } });
        ASSERT_FALSE(launched);
        EXPECT_EQ(launched.error(), error);
    }
}

}
