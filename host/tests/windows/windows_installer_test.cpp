// The installer hand-off on Windows: the download is kept in one file that nobody may change
// while the host holds it, started detached with its arguments as given, and removed when the
// host lets go of it unlaunched.

#include "platform/windows/wide_text.h"
#include "updater/downloaded_installer.h"
#include "updater/installer_launcher.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <io.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace quorix;

namespace {

// Drives DownloadedInstaller::receive against a fresh folder for each test, feeding it bytes
// through a fill callback. It then checks what lands on disk, how the held file resists other
// openers, and that launch_detached_installer runs bytes handed over through the held descriptor.
// kPatience bounds how long the launch test waits for its named event.
constexpr auto kPatience = std::chrono::seconds(60);

// Returns the file named by QUORIX_TEST_CHILD in the folder of the running test executable, found
// by calling GetModuleFileNameW on the null module, which means the current process's own image.
std::filesystem::path test_child()
{
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    // Builds the wide string from the returned length, since the call reports how many characters
    // it wrote.
    return std::filesystem::path(std::wstring(path, length)).parent_path() / QUORIX_TEST_CHILD;
}

std::string read_all(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes `bytes` through the descriptor the updater's download would write through.
InstallerFill writing(std::string bytes)
{
    // The callback owns its own copy of the bytes. It fails unless _write reports the full size
    // written in one call.
    return [bytes = std::move(bytes)](int fd) -> std::expected<void, std::string> {
        if (::_write(fd, bytes.data(), static_cast<unsigned>(bytes.size())) != static_cast<int>(bytes.size()))
            return std::unexpected(std::string("short write"));
        return {};
    };
}

class InstallerFolder : public ::testing::Test {
protected:
    // The name joins the process id and the current test's name, so each test in a run, and each
    // concurrent run, gets its own folder. It is computed while the fixture is built, when that
    // test's info is current.
    std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("quorix-installer-" + std::to_string(GetCurrentProcessId()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override
    {
        std::error_code ignored;
        // The error_code overload keeps a leftover file from throwing out of TearDown.
        std::filesystem::remove_all(folder, ignored);
    }
    std::vector<std::filesystem::path> files() const
    {
        // Lists only the folder's direct entries, which is where receive puts its file.
        std::vector<std::filesystem::path> found;
        for (auto const& entry : std::filesystem::directory_iterator(folder))
            found.push_back(entry.path());
        return found;
    }
};

}

TEST_F(InstallerFolder, TheHeldDownloadCannotBeChangedRenamedOrDeletedAndGoesWithItsHandle)
{
    {
        // receive writes through the fill callback and keeps the result open; the inner block
        // bounds how long that handle lives.
        auto installer = DownloadedInstaller::receive(folder, writing("installer bytes"));
        ASSERT_TRUE(installer) << installer.error();
        auto held = files();
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held.front().extension(), ".exe");
        EXPECT_EQ(read_all(held.front()), "installer bytes");

        // Asks for write access while offering every share mode, so a refusal can only come from
        // the sharing that the held handle allows.
        HANDLE writer = CreateFileW(held.front().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
        EXPECT_FALSE(MoveFileW(held.front().c_str(), (folder / "swapped.exe").c_str()));
        EXPECT_FALSE(DeleteFileW(held.front().c_str()));

        // The descriptor reads the bytes from the start, as the signature check does.
        char buffer[32] = {};
        // After the fill, the descriptor must be back at offset zero. The 15 expected is the
        // length of "installer bytes", and the zeroed buffer keeps the string terminated.
        EXPECT_EQ(::_read(installer->fd(), buffer, sizeof buffer), 15);
        EXPECT_EQ(std::string(buffer), "installer bytes");
    }
    // Once the handle goes away at the end of the block, the download is gone from the folder.
    EXPECT_TRUE(files().empty());
}

TEST_F(InstallerFolder, AFailedDownloadLeavesNothing)
{
    // A fill that fails must surface its own message unchanged.
    auto installer = DownloadedInstaller::receive(folder, [](int) -> std::expected<void, std::string> {
        return std::unexpected(std::string("http status 404"));
    });
    ASSERT_FALSE(installer);
    EXPECT_EQ(installer.error(), "http status 404");
    EXPECT_TRUE(files().empty());
    // receive does not create the target folder, so a missing one makes it fail.
    EXPECT_FALSE(DownloadedInstaller::receive(folder / "missing", writing("x")));
}

TEST_F(InstallerFolder, TheVerifiedFileRunsDetachedWithItsArguments)
{
    std::wstring event_name = L"Local\\quorix-installer-test-" + std::to_wstring(GetCurrentProcessId());
    // The event is manual-reset and starts unsignalled; its name is passed as the third argument,
    // so the launched program can open it by that name.
    HANDLE ran = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
    ASSERT_TRUE(ran);
    // The installer's contents are the test helper's own executable bytes, so launching them runs
    // real code.
    auto installer = DownloadedInstaller::receive(folder, writing(read_all(test_child())));
    ASSERT_TRUE(installer) << installer.error();
    // The argument list starts with a program name and includes a word with blanks.
    auto launched = launch_detached_installer(installer->fd(),
        DetachedLaunchOptions { .arguments = { "quorix-setup", "signal", to_utf8(event_name), "word with blanks" } });
    ASSERT_TRUE(launched) << launched.error();
    // kPatience converts to 60000 milliseconds for the wait; any other result than WAIT_OBJECT_0,
    // such as a timeout, fails the test.
    EXPECT_EQ(WaitForSingleObject(ran, static_cast<DWORD>(std::chrono::milliseconds(kPatience).count())), WAIT_OBJECT_0);
    CloseHandle(ran);
}
