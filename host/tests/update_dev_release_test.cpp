// host/tools/dev_release.sh publishes releases this host accepts: the folder it writes, served
// the way the reference service serves --releases, installs through the real updater.

#include "update_test_support.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

using namespace quorix;
using namespace quorix::testing;

namespace {

// Runs a shell command and returns its whole standard output, read in 512-byte chunks. A non-zero
// exit status fails the test without stopping it, and an empty string comes back if the pipe
// cannot be opened.
std::string capture(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[512];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

TEST(DevRelease, PublishesAReleaseTheUpdaterInstalls)
{
    TemporaryFolder signing, releases, downloads, inputs;
    TestHttpServer server;
    // The script is found relative to the test source directory.
    const std::string script = std::string(QUORIX_TEST_SOURCE_DIR) + "/../tools/dev_release.sh";
    // Shell assignments in front of each command set these variables for that command only. The
    // service origin is the server's root, so the release's urls point back at this server. The
    // non-ASCII notes check that text survives into the manifest.
    const std::string environment = "QUORIX_DEV_SIGNING_DIR=" + signing.path().string() + " QUORIX_SERVICE_ORIGIN=" + server.url("")
        + " QUORIX_RELEASE_NOTES='Исправления' ";

    // The `key` command prints the public key and one trailing newline, which is checked and
    // removed; its stderr is discarded.
    auto public_key = capture(environment + script + " key 2>/dev/null");
    ASSERT_EQ(public_key.back(), '\n');
    public_key.pop_back();
    // A second run prints the same key, so the key kept in the signing folder is reused rather
    // than made again.
    EXPECT_EQ(capture(environment + script + " key 2>/dev/null"), public_key + "\n") << "the key is made once and kept";

    auto installer = inputs.path() / "quorix-0.9.40.run";
    capture(environment + script + " demo-installer " + installer.string());
    capture(environment + script + " release 0.9.40 " + installer.string() + " " + releases.path().string() + " 2>/dev/null");
    // Every file the script wrote, the manifest included, is served under /downloads/, which is
    // where the endpoint below reads latest.json.
    for (auto const& name : releases.entries())
        server.route("/downloads/" + name, TestResponse { .body = read_file(releases.path() / name) });

    auto updater = Updater::build(UpdaterSettings {
        .endpoint = server.url("/downloads/latest.json"),
        .public_key = public_key,
        .current_version = "0.9.36",
        .target = "linux-x86_64",
        .loopback_http = LoopbackHttp::Allowed,
        .temporary_folder = downloads.path(),
    });
    ASSERT_TRUE(updater) << updater.error();
    auto release = updater->check();
    ASSERT_TRUE(release && *release) << (release ? "no update offered" : release.error());
    EXPECT_EQ((*release)->version, "0.9.40");
    EXPECT_EQ((*release)->notes, "Исправления");
    EXPECT_TRUE((*release)->pub_date.has_value());
    // No progress callback is given.
    auto downloaded = updater->download(**release, nullptr);
    ASSERT_TRUE(downloaded) << downloaded.error();
    bool launched = false;
    // The launch stub only records the call, so the installer never runs. Success means install
    // accepted the downloaded file against the script's signature and reached the launch step.
    auto installed = updater->install(*downloaded, **release, [&](int) -> std::expected<void, std::string> {
        launched = true;
        return {};
    });
    EXPECT_TRUE(installed) << installed.error();
    EXPECT_TRUE(launched);
}

}
