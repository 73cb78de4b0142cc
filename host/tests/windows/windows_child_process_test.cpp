// The Windows process runner with real children (windows_test_child.exe beside this binary):
// output line by line, the end with its exit code, the environment and the words as given, the
// input kept open, and ending the child, its own children, and the child when its host ends.

#include "platform/windows/wide_text.h"
#include "platform/windows/windows_child_process_runner.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

using namespace quorix;

namespace {

// Generous bounds for a loaded machine: a test waits for its condition and fails only when the
// condition never comes.
constexpr auto kPatience = std::chrono::seconds(60);

std::filesystem::path test_child()
{
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return std::filesystem::path(std::wstring(path, length)).parent_path() / QUORIX_TEST_CHILD;
}

// What a child reported, collected from the runner's threads.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> out;
    std::vector<std::string> err;
    bool ended { false };
    std::optional<int> exit_code;

    ChildProcessEvents events()
    {
        return ChildProcessEvents {
            .on_stdout_line = [this](std::string line) { add(out, std::move(line)); },
            .on_stderr_line = [this](std::string line) { add(err, std::move(line)); },
            .on_end =
                [this](std::optional<int> code, std::optional<int>) {
                    std::lock_guard lock(mutex);
                    ended = true;
                    exit_code = code;
                    changed.notify_all();
                },
        };
    }
    void add(std::vector<std::string>& lines, std::string line)
    {
        std::lock_guard lock(mutex);
        lines.push_back(std::move(line));
        changed.notify_all();
    }
    bool wait_for_end()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return ended; });
    }
    bool wait_for_out_lines(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return out.size() >= count; });
    }
};

std::shared_ptr<ChildProcess> spawn(Recorder& recorder, std::vector<std::string> arguments,
    std::vector<std::pair<std::string, std::string>> environment = {})
{
    WindowsChildProcessRunner runner;
    auto child = runner.spawn(SpawnOptions {
        .program = to_utf8(test_child().wstring()),
        .arguments = std::move(arguments),
        .extra_environment = std::move(environment),
        .events = recorder.events(),
    });
    EXPECT_TRUE(child) << (child ? "" : child.error());
    return child ? *child : nullptr;
}

// Whether the process with this id ends within the patience; false also when it cannot be seen.
bool process_ends(DWORD pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER; // already gone
    DWORD waited = WaitForSingleObject(process, static_cast<DWORD>(std::chrono::milliseconds(kPatience).count()));
    CloseHandle(process);
    return waited == WAIT_OBJECT_0;
}

}

TEST(WindowsChildProcess, ReportsEveryLineOfBothStreamsThenTheExitCode)
{
    Recorder recorder;
    auto child = spawn(recorder, { "lines" });
    ASSERT_TRUE(child);
    ASSERT_TRUE(recorder.wait_for_end());
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.out, (std::vector<std::string> { "out 1", "out 2", "partial" }));
    EXPECT_EQ(recorder.err, (std::vector<std::string> { "err 1" }));
    EXPECT_EQ(recorder.exit_code, 7);
}

TEST(WindowsChildProcess, PassesTheEnvironmentAndEveryWordUnchanged)
{
    // The host's own variables reach the child, an added one replaces one of another case.
    SetEnvironmentVariableW(L"QUORIX_TEST_INHERITED", L"from the host");
    SetEnvironmentVariableW(L"QUORIX_TEST_KEY", L"old value");
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> lines;
    };
    const std::vector<std::pair<std::string, std::string>> environment { { "quorix_test_key", "0123abcd" } };
    const Case cases[] = {
        { { "env", "QUORIX_TEST_KEY" }, { "0123abcd" } },
        { { "env", "QUORIX_TEST_INHERITED" }, { "from the host" } },
        { { "args", "plain", "two words", "", "tab\there", "quote\"in", "ends\\", "\\\\server\\share\\", "a\\\\\"b", "русский" },
            { "[plain]", "[two words]", "[]", "[tab\there]", "[quote\"in]", "[ends\\]", "[\\\\server\\share\\]", "[a\\\\\"b]", "[русский]" } },
    };
    for (auto const& c : cases) {
        Recorder recorder;
        auto child = spawn(recorder, c.arguments, environment);
        ASSERT_TRUE(child);
        ASSERT_TRUE(recorder.wait_for_end());
        std::lock_guard lock(recorder.mutex);
        EXPECT_EQ(recorder.out, c.lines) << c.arguments.front();
    }
}

TEST(WindowsChildProcess, RefusesBadEnvironmentEntriesAndMissingPrograms)
{
    WindowsChildProcessRunner runner;
    auto bad_name = runner.spawn(SpawnOptions { .program = to_utf8(test_child().wstring()), .extra_environment = { { "A=B", "x" } } });
    ASSERT_FALSE(bad_name);
    EXPECT_EQ(bad_name.error(), "invalid environment variable name or value: A=B");
    auto missing = runner.spawn(SpawnOptions { .program = to_utf8((test_child().parent_path() / "no-such-program.exe").wstring()) });
    EXPECT_FALSE(missing);
    EXPECT_FALSE(runner.spawn(SpawnOptions { .program = "" }));
}

TEST(WindowsChildProcess, KeepsTheInputOpenWhileTheChildRuns)
{
    Recorder recorder;
    auto child = spawn(recorder, { "stdin" });
    ASSERT_TRUE(child);
    ASSERT_TRUE(recorder.wait_for_out_lines(1));
    child->kill();
    ASSERT_TRUE(recorder.wait_for_end());
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.out, (std::vector<std::string> { "open" }));
}

TEST(WindowsChildProcess, KillEndsTheChildAndWhatItStarted)
{
    Recorder recorder;
    auto child = spawn(recorder, { "spawn-grandchild" });
    ASSERT_TRUE(child);
    ASSERT_TRUE(recorder.wait_for_out_lines(1));
    DWORD grandchild = static_cast<DWORD>(std::stoul(recorder.out.front()));
    child->kill();
    ASSERT_TRUE(recorder.wait_for_end());
    EXPECT_TRUE(process_ends(grandchild));
    // Killing again after the end is harmless.
    child->kill();
}

TEST(WindowsChildProcess, TheChildEndsWhenItsHostIsTerminated)
{
    // A stand-in host (the test child in its "host" role) starts a child through the runner and
    // is then ended the hard way, as a crash or the task manager would: no code of it runs after.
    SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inheritable, 0));
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    std::wstring program = test_child().wstring();
    std::wstring command_line = L"\"" + program + L"\" host";
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION host {};
    ASSERT_TRUE(CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &host));
    CloseHandle(write_end);

    std::string text;
    char buffer[64];
    DWORD got = 0;
    while (text.find('\n') == std::string::npos && ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    ASSERT_NE(text.find('\n'), std::string::npos) << "the stand-in host printed: " << text;
    DWORD child = static_cast<DWORD>(std::stoul(text));

    TerminateProcess(host.hProcess, 9);
    WaitForSingleObject(host.hProcess, INFINITE);
    CloseHandle(host.hProcess);
    CloseHandle(host.hThread);
    CloseHandle(read_end);
    EXPECT_TRUE(process_ends(child));
}
