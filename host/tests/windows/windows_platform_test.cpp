// The Windows parts around the process runner: what reaches the shell as an address, the
// person's folders, replacing a file whole, the stand-in for the missing window part, and which
// installer addresses the system's own parser lets through.

#include "core/app_config.h"
#include "core/remembered_commands.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/missing_web_view_shell.h"
#include "platform/windows/replace_file.h"
#include "platform/windows/url_opener_windows.h"
#include "updater/installer_url_policy.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

using namespace quorix;

namespace {

// Checks each Windows piece through its entry point: the URL opener with an injected shell
// callback, user_folder, replace_file_contents, the remembered-commands file, the shell returned
// when the web view is missing, and check_installer_url. read_all reads a file's bytes whole, in
// binary mode, for the file tests. The URL tests walk tables that pair each input with whether it
// should pass.
std::string read_all(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}

TEST(WindowsUrlOpener, HandsOnlyCheckedWebAndMailAddressesToTheShell)
{
    std::vector<std::wstring> handed;
    // The callback records what would reach the shell, so the test can tell an address that was
    // refused from one that was handed over.
    auto opener = make_windows_url_opener([&](const std::wstring& address) -> std::expected<void, std::string> {
        handed.push_back(address);
        return {};
    });
    struct Case {
        std::string url;
        bool opened;
    };
    // Only http, https (in any case) and mailto pass. Other schemes, bare and UNC paths, a scheme
    // with nothing after it, and addresses holding a space, tab, DEL or bytes that are not valid
    // UTF-8 are all refused before the shell sees them.
    const Case cases[] = {
        { "https://example.com/a?b=c#d", true },
        { "HTTP://example.com/", true },
        { "mailto:someone@example.com", true },
        { "https://пример.рф/путь", true },
        { "file:///C:/Windows/System32/calc.exe", false },
        { "C:\\Windows\\System32\\calc.exe", false },
        { "calc.exe", false },
        { "\\\\server\\share\\setup.exe", false },
        { "ms-settings:privacy", false },
        { "search-ms:query=x", false },
        { "javascript:alert(1)", false },
        { "https:", false },
        { "https://example.com/ C:\\Windows\\System32\\calc.exe", false },
        { "https://example.com/\tx", false },
        { "https://example.com/\x7f", false },
        { std::string("https://example.com/\xff\xfe"), false },
    };
    for (auto const& c : cases) {
        handed.clear();
        auto opened = opener->open(c.url);
        EXPECT_EQ(opened.has_value(), c.opened) << c.url;
        // An accepted address reaches the shell exactly once; a refused one never does.
        EXPECT_EQ(handed.size(), c.opened ? 1u : 0u) << c.url;
    }
    handed.clear();
    ASSERT_TRUE(opener->open("https://пример.рф/"));
    // Non-ASCII text is handed on as the same characters in UTF-16, not percent-encoded or
    // converted to punycode.
    EXPECT_EQ(handed, (std::vector<std::wstring> { L"https://пример.рф/" }));
}

TEST(WindowsUrlOpener, PassesTheShellsFailureOn)
{
    auto opener = make_windows_url_opener([](const std::wstring&) -> std::expected<void, std::string> {
        // The opener passes the shell's error text through unchanged.
        return std::unexpected(std::string("no program is associated"));
    });
    auto opened = opener->open("https://example.com/");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "no program is associated");
}

TEST(WindowsFolders, TheDataAndCacheFoldersAreTheProfilesOwnAndExist)
{
    auto data = user_folder(UserFolder::Data);
    auto cache = user_folder(UserFolder::Cache);
    ASSERT_FALSE(data.empty());
    ASSERT_FALSE(cache.empty());
    EXPECT_TRUE(data.is_absolute()) << data;
    EXPECT_TRUE(cache.is_absolute()) << cache;
    // Data and cache must be distinct folders, absolute, and already present on disk.
    EXPECT_NE(data, cache);
    EXPECT_TRUE(std::filesystem::is_directory(data)) << data;
    EXPECT_TRUE(std::filesystem::is_directory(cache)) << cache;
}

TEST(WindowsFiles, ReplacingAFileLeavesTheNewContentsAndNothingBeside)
{
    // A folder per process keeps concurrent runs apart.
    auto folder = std::filesystem::temp_directory_path() / ("quorix-replace-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    auto file = folder / "remembered-commands.json";
    ASSERT_TRUE(replace_file_contents(file, "first\n"));
    EXPECT_EQ(read_all(file), "first\n");
    // Over an existing file, which a plain rename on Windows refuses.
    ASSERT_TRUE(replace_file_contents(file, "second, longer\n"));
    EXPECT_EQ(read_all(file), "second, longer\n");
    // Empty content is a valid replacement and leaves a zero-length file.
    ASSERT_TRUE(replace_file_contents(file, ""));
    EXPECT_EQ(read_all(file), "");
    // A single entry left means no temporary or backup file stays beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    // A folder that does not exist fails with the cause, and leaves nothing.
    auto failed = replace_file_contents(folder / "missing" / "file.json", "x");
    ASSERT_FALSE(failed);
    // The message names the failing call first, so a missing folder is reported as a CreateFileW
    // failure.
    EXPECT_TRUE(failed.error().starts_with("CreateFileW: ")) << failed.error();
    std::filesystem::remove_all(folder);
}

TEST(WindowsFiles, RememberedCommandsLiveInTheRoamingDataFolderAndSurviveRewrites)
{
    // The per-process name gives a file in its own subfolder of the roaming data folder, and that
    // subfolder is removed at the end.
    auto file = remembered_commands_file("quorix-test-" + std::to_string(GetCurrentProcessId()));
    ASSERT_FALSE(file.empty());
    // The file sits exactly one folder below the data folder.
    EXPECT_EQ(file.parent_path().parent_path(), user_folder(UserFolder::Data));
    RememberedCommands remembered(file);
    const RememberedCommand build { "npm run build", "" };
    const RememberedCommand test { "npm test", "web" };
    // Each change rewrites the existing file.
    ASSERT_TRUE(remembered.remember("C:\\work\\app", build));
    ASSERT_TRUE(remembered.remember("C:\\work\\app", test));
    ASSERT_TRUE(remembered.forget("C:\\work\\app", build));
    // A second reader built from the file sees only what survived the three rewrites.
    RememberedCommands reread(file);
    EXPECT_FALSE(reread.contains("C:\\work\\app", build));
    EXPECT_TRUE(reread.contains("C:\\work\\app", test));
    std::filesystem::remove_all(file.parent_path());
}

TEST(WindowsShell, TheMissingWindowPartSaysSoInsteadOfRunning)
{
    auto shell = make_missing_web_view_shell();
    // build fails with kWebViewMissing instead of building anything.
    auto built = shell->build(app_config());
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), kWebViewMissing);
    EXPECT_FALSE(shell->show_window("main"));
    // run returns a nonzero exit code.
    EXPECT_NE(shell->run([](const RunEvent&) { return false; }), 0);
}

TEST(WindowsInstallerUrls, TheSystemParserAcceptsOnlyHttpsAndLoopbackWhenAllowed)
{
    struct Case {
        std::string url;
        LoopbackHttp loopback;
        bool accepted;
    };
    const Case cases[] = {
        { "https://downloads.example.com/quorix-setup.exe", LoopbackHttp::Refused, true },
        { "HTTPS://downloads.example.com/x.exe", LoopbackHttp::Refused, true },
        { "http://downloads.example.com/x.exe", LoopbackHttp::Refused, false },
        { "http://127.0.0.1:8787/x.exe", LoopbackHttp::Refused, false },
        { "http://127.0.0.1:8787/x.exe", LoopbackHttp::Allowed, true },
        { "http://127.0.0.1.example.com/x.exe", LoopbackHttp::Allowed, false },
        { "http://localhost/x.exe", LoopbackHttp::Allowed, false },
        { "file:///C:/x.exe", LoopbackHttp::Allowed, false },
        { "\\\\server\\share\\x.exe", LoopbackHttp::Allowed, false },
        { "ftp://example.com/x.exe", LoopbackHttp::Allowed, false },
        { "https:///x.exe", LoopbackHttp::Refused, false },
        { "", LoopbackHttp::Refused, false },
    };
    // Only whether a value came back counts here, not the error text.
    for (auto const& c : cases)
        EXPECT_EQ(check_installer_url(c.url, c.loopback).has_value(), c.accepted) << c.url;
}
