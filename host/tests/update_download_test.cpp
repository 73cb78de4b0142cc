// Downloading the installer: progress events, limits and the private temporary file.

#include "update_test_support.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <semaphore>
#include <sys/stat.h>

using namespace quorix;
using namespace quorix::testing;

namespace {

class UpdateDownload : public ::testing::Test {
protected:
    TestSigningKey key;
    TestHttpServer server;
    TemporaryFolder downloads;

    // Dereferences the build result directly, since every test here uses a valid key; limits
    // default unless a test passes its own.
    Updater updater(UpdaterLimits limits = {}) const
    {
        return *Updater::build(UpdaterSettings {
            .endpoint = server.url("/downloads/latest.json"),
            .public_key = key.public_key_base64(),
            .current_version = "0.9.36",
            .target = "linux-x86_64",
            .loopback_http = LoopbackHttp::Allowed,
            .temporary_folder = downloads.path(),
            .limits = limits,
        });
    }
    Release release(const std::string& path) const
    {
        // The signature is empty because these tests only download, and the download step does not
        // check it.
        return Release { .version = "0.9.37", .url = server.url(path), .signature = "" };
    }
};

// pread leaves the descriptor's offset alone and reads from offset 0 until end of file or an
// error, so it works on whatever position the download left.
std::string contents_of(int fd)
{
    std::string contents;
    char buffer[4096];
    off_t offset = 0;
    for (ssize_t got; (got = ::pread(fd, buffer, sizeof buffer, offset)) > 0; offset += got)
        contents.append(buffer, static_cast<std::size_t>(got));
    return contents;
}

TEST_F(UpdateDownload, TenBytesInThreesReportThirtySixtyNinetyHundred)
{
    // Each piece waits until the client has announced the previous one, so every piece arrives
    // as its own chunk however busy the machine is.
    std::counting_semaphore<16> announced(0);
    server.route("/quorix.run", TestResponse {
        .body = "0123456789",
        .piece_size = 3,
        .before_next_piece = [&] { (void)announced.try_acquire_for(std::chrono::seconds(10)); },
    });
    std::vector<int> events;
    // Progress is bytes received over the announced length: 3, 6, 9 and 10 of 10 bytes give 30,
    // 60, 90 and 100. Releasing the semaphore lets the server send the next piece.
    auto installer = updater().download(release("/quorix.run"), [&](int per_cent) {
        events.push_back(per_cent);
        announced.release();
    });
    ASSERT_TRUE(installer) << installer.error();
    EXPECT_EQ(events, (std::vector<int> { 30, 60, 90, 100 }));
    EXPECT_EQ(contents_of(installer->fd()), "0123456789");
}

TEST_F(UpdateDownload, WithoutALengthNoProgressIsSent)
{
    // With no Content-Length there is no total to divide by, so the callback is never called even
    // though pieces arrive 20 ms apart.
    server.route("/quorix.run", TestResponse {
        .body = "0123456789",
        .length = TestResponse::Length::Unannounced,
        .piece_size = 3,
        .before_next_piece = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); },
    });
    std::vector<int> events;
    auto installer = updater().download(release("/quorix.run"), [&](int per_cent) { events.push_back(per_cent); });
    ASSERT_TRUE(installer) << installer.error();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(contents_of(installer->fd()), "0123456789");
}

TEST_F(UpdateDownload, TheInstallerIsAPrivateUnnamedReadOnlyFile)
{
    server.route("/quorix.run", TestResponse { .body = "#!/bin/sh\nexit 0\n" });
    auto installer = updater().download(release("/quorix.run"), nullptr);
    ASSERT_TRUE(installer) << installer.error();
    struct stat info {};
    ASSERT_EQ(::fstat(installer->fd(), &info), 0);
    // The 07777 mask keeps the setuid, setgid and sticky bits, so they must be clear as well as
    // the mode being exactly owner rwx.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // A link count of zero means the file exists only through this descriptor.
    EXPECT_EQ(info.st_nlink, 0u) << "the temporary name is gone once the download is sealed";
    EXPECT_TRUE(downloads.entries().empty());
    // Writing fails because the kept descriptor is read-only.
    EXPECT_EQ(::write(installer->fd(), "x", 1), -1) << "the kept descriptor cannot change the installer";
    // Close-on-exec keeps the descriptor from being inherited across exec unless the launcher
    // arranges otherwise.
    EXPECT_NE(::fcntl(installer->fd(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(UpdateDownload, FailuresLeaveNoFileBehind)
{
    // The size limit must hit whether the length is announced up front or found only while pieces
    // of 30 bytes stream in. The 302 is followed to /quorix.run, whose nine bytes fit under 64. A
    // download's 404 message omits the url, unlike the check's.
    server.route("/big.run", TestResponse { .body = std::string(100, 'x') });
    server.route("/big-unannounced.run", TestResponse { .body = std::string(100, 'x'), .length = TestResponse::Length::Unannounced, .piece_size = 30 });
    server.route("/moved.run", TestResponse { .status = 302, .extra_headers = { { "Location", "/quorix.run" } } });
    server.route("/quorix.run", TestResponse { .body = "installer" });
    struct Case {
        std::string path;
        std::string error; // empty: succeeds
    };
    Case cases[] = {
        { "/missing.run", "http status 404" },
        { "/big.run", "larger than 64 bytes" },
        { "/big-unannounced.run", "larger than 64 bytes" },
        { "/moved.run", "" },
    };
    for (auto const& c : cases) {
        auto installer = updater(UpdaterLimits { .installer_bytes = 64 }).download(release(c.path), nullptr);
        if (c.error.empty()) {
            ASSERT_TRUE(installer) << c.path << ": " << installer.error();
            EXPECT_EQ(contents_of(installer->fd()), "installer");
        } else {
            ASSERT_FALSE(installer) << c.path;
            EXPECT_EQ(installer.error(), c.error) << c.path;
        }
        // The folder stays empty after every case, the successful redirect included.
        EXPECT_TRUE(downloads.entries().empty()) << c.path;
    }
}

TEST_F(UpdateDownload, AStalledDownloadEndsAtTheTimeLimit)
{
    // The first 5-byte piece comes at once, but the next waits 2 s, past the 1 s limit set below.
    server.route("/slow.run", TestResponse {
        .body = "0123456789",
        .piece_size = 5,
        .before_next_piece = [] { std::this_thread::sleep_for(std::chrono::seconds(2)); },
    });
    auto installer = updater(UpdaterLimits { .download_time = std::chrono::seconds(1) }).download(release("/slow.run"), nullptr);
    ASSERT_FALSE(installer);
    EXPECT_EQ(installer.error(), "timed out after 1 s");
    EXPECT_TRUE(downloads.entries().empty());
}

TEST_F(UpdateDownload, PlainHttpIsRefusedUnlessLoopbackIsAllowed)
{
    server.route("/quorix.run", TestResponse { .body = "installer" });
    auto refusing = *Updater::build(UpdaterSettings {
        .endpoint = server.url("/downloads/latest.json"),
        .public_key = key.public_key_base64(),
        .current_version = "0.9.36",
        .target = "linux-x86_64",
        .loopback_http = LoopbackHttp::Refused,
        .temporary_folder = downloads.path(),
    });
    auto installer = refusing.download(release("/quorix.run"), nullptr);
    ASSERT_FALSE(installer);
    EXPECT_EQ(installer.error(), "installer url must use https: `" + server.url("/quorix.run") + "`");
    // Zero hits shows plain http is refused before any request is made.
    EXPECT_EQ(server.hits("/quorix.run"), 0);
}

}
