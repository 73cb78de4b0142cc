/*
 * Starts child programs on Windows with their standard streams piped to the host, and reports
 * their output and end through the caller's events. spawn converts program, arguments and
 * environment to UTF-16, opens the pipes, limits inheritance to the child's ends, creates the
 * process suspended inside a kill-on-close job, and then resumes it. Each child gets one thread
 * that waits for its end and one reader thread per output stream. These share a ChildState under
 * its mutex, and whichever finishes later waits up to kOutputEndGrace for the others, so lines
 * usually arrive before on_end. The returned WindowsChildProcess holds the same state for pid and
 * kill.
 */
#include "platform/windows/windows_child_process_runner.h"

#include "platform/posix/output_line_splitter.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace quorix {

namespace {

// After the child ends, its remaining output is still in the pipes; the end event waits this long
// for the readers to hand it on first (the same grace as the POSIX runner).
constexpr std::chrono::milliseconds kOutputEndGrace { 1000 };

// Owns one Windows handle and closes it when destroyed; null and INVALID_HANDLE_VALUE both count
// as empty.
struct Handle {
    HANDLE value { nullptr };
    Handle() = default;
    explicit Handle(HANDLE h) : value(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset()
    {
        if (value && value != INVALID_HANDLE_VALUE)
            CloseHandle(value);
        value = nullptr;
    }
    // Gives the handle to a new owner without closing it.
    HANDLE take() { return std::exchange(value, nullptr); }
};

// Shared by the end-waiting thread, both readers and the WindowsChildProcess; its handles are
// closed only when the last of them lets go.
struct ChildState {
    DWORD pid { 0 };
    HANDLE process { nullptr };
    // The job the child runs in. Closing the last handle to it ends every process in it, and the
    // system closes it when the host ends, so the child never outlives the host.
    HANDLE job { nullptr };
    HANDLE stdin_write { nullptr };
    ChildProcessEvents events;

    std::mutex mutex;
    std::condition_variable changed;
    // ended and open_output_streams are read and written only under mutex, and changed is
    // signalled whenever either moves.
    bool ended { false };
    // One count each for stdout and stderr; each reader lowers it once when its stream closes.
    int open_output_streams { 2 };

    ~ChildState()
    {
        for (HANDLE h : { process, job, stdin_write })
            if (h)
                CloseHandle(h);
    }
};

class WindowsChildProcess final : public ChildProcess {
public:
    explicit WindowsChildProcess(std::shared_ptr<ChildState> state) : m_state(std::move(state)) {}
    pid_t pid() const override { return static_cast<pid_t>(m_state->pid); }
    // Checked under the lock that wait_for_end takes to set ended, so the job of a finished child
    // is not terminated; terminating the job also ends any process the child started.
    void kill() override
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->ended)
            TerminateJobObject(m_state->job, 1);
    }

private:
    std::shared_ptr<ChildState> m_state;
};

// Runs on its own thread per stream and owns the host's read end of that pipe.
void read_output(std::shared_ptr<ChildState> state, HANDLE pipe, bool is_stdout)
{
    Handle owned(pipe);
    const auto& handler = is_stdout ? state->events.on_stdout_line : state->events.on_stderr_line;
    // handler refers into state->events, which stays alive because this thread holds state.
    OutputLineSplitter::Sink sink = [&handler](std::string line) {
        if (handler)
            handler(std::move(line));
    };
    OutputLineSplitter splitter;
    char buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        // The pipe breaks once every writer has closed it: the end of the stream.
        if (!ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) || got == 0)
            break;
        splitter.feed(std::string_view(buffer, got), sink);
    }
    // Hands on whatever the splitter still holds, such as a last line without a line break.
    splitter.finish(sink);
    owned.reset();

    std::unique_lock lock(state->mutex);
    --state->open_output_streams;
    state->changed.notify_all();
    // Only the reader that closes the last stream goes on; if the process has not ended within the
    // grace, on_output_closed reports that the output closed while the child still runs.
    if (state->open_output_streams > 0)
        return;
    bool ended = state->changed.wait_for(lock, kOutputEndGrace, [&] { return state->ended; });
    lock.unlock();
    if (!ended && state->events.on_output_closed)
        state->events.on_output_closed();
}

// Runs on its own thread for the child's whole life and reports its end through on_end.
void wait_for_end(std::shared_ptr<ChildState> state)
{
    WaitForSingleObject(state->process, INFINITE);
    DWORD code = 0;
    std::optional<int> exit_code;
    // exit_code stays empty if the code cannot be read; on_end always gets an empty second value
    // here.
    if (GetExitCodeProcess(state->process, &code))
        exit_code = static_cast<int>(code);
    std::unique_lock lock(state->mutex);
    state->ended = true;
    // The child can no longer read its input, so the host's write end is released at once.
    if (state->stdin_write) {
        CloseHandle(state->stdin_write);
        state->stdin_write = nullptr;
    }
    state->changed.notify_all();
    // Gives the readers up to kOutputEndGrace to deliver the last output, so on_end usually
    // follows every line; after that the end is reported anyway.
    state->changed.wait_for(lock, kOutputEndGrace, [&] { return state->open_output_streams == 0; });
    lock.unlock();
    if (state->events.on_end)
        state->events.on_end(exit_code, std::nullopt);
}

bool same_name(std::wstring_view a, std::wstring_view b)
{
    // Windows environment names compare without case.
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Builds the block CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT: the host's own variables
// minus those named in extra, then extra's, each as name=value followed by a null, with one more
// null at the end.
std::expected<std::wstring, std::string> environment_block(const std::vector<std::pair<std::string, std::string>>& extra)
{
    std::vector<std::pair<std::wstring, std::wstring>> added;
    for (auto const& [name, value] : extra) {
        // A name with '=' or a null, or a value with a null, would split into other entries, so
        // such input fails the whole spawn.
        if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos
            || value.find('\0') != std::string::npos)
            return std::unexpected("invalid environment variable name or value: " + name);
        auto wide_name = to_wide(name);
        auto wide_value = to_wide(value);
        if (!wide_name || !wide_value)
            return std::unexpected("invalid environment variable name or value: " + name);
        added.emplace_back(std::move(*wide_name), std::move(*wide_value));
    }

    std::wstring block;
    wchar_t* own = GetEnvironmentStringsW();
    for (const wchar_t* entry = own; entry && *entry; entry += wcslen(entry) + 1) {
        std::wstring_view text(entry);
        // Entries such as "=C:=C:\work" (a drive's working folder) start with "=".
        auto name = text.substr(0, text.find(L'=', 1));
        bool replaced = false;
        // Matching ignores case, so an extra "path" replaces the host's "Path".
        for (auto const& pair : added)
            replaced = replaced || same_name(pair.first, name);
        if (!replaced)
            block.append(text).push_back(L'\0');
    }
    if (own)
        FreeEnvironmentStringsW(own);
    // Added variables go after the inherited ones in extra's order; a name given twice in extra
    // appears twice.
    for (auto const& [name, value] : added)
        block.append(name).append(L"=").append(value).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// Three pipes; the child's ends become inheritable, the host's ends never are.
struct Pipes {
    Handle child_in, host_in, host_out, child_out, host_err, child_err;

    // CreatePipe gets no security attributes, so all six ends start out non-inheritable and only
    // the child's three are marked afterwards. On a failure midway, the handles already created
    // close with the Pipes.
    std::expected<void, std::string> open()
    {
        for (auto [read, write] : { std::pair { &child_in, &host_in }, std::pair { &host_out, &child_out }, std::pair { &host_err, &child_err } }) {
            if (!CreatePipe(&read->value, &write->value, nullptr, 0))
                return std::unexpected("CreatePipe: " + windows_error_text(GetLastError()));
        }
        for (auto* end : { &child_in, &child_out, &child_err })
            if (!SetHandleInformation(end->value, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
                return std::unexpected("SetHandleInformation: " + windows_error_text(GetLastError()));
        return {};
    }
};

// The attribute list that limits inheritance to the given handles: without it, a child would
// also inherit every inheritable handle another thread of the host has open at that moment.
class InheritOnly {
public:
    // The first call only measures the size the list needs; the second builds the list in
    // m_storage.
    std::expected<void, std::string> init(std::vector<HANDLE> handles)
    {
        // Kept in a member because the attribute points into this array, which must stay valid
        // until the list is deleted.
        m_handles = std::move(handles);
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_storage.resize(size);
        m_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
        if (!InitializeProcThreadAttributeList(m_list, 1, 0, &size)) {
            // Cleared so the destructor does not delete a list that was never initialized.
            m_list = nullptr;
            return std::unexpected("InitializeProcThreadAttributeList: " + windows_error_text(GetLastError()));
        }
        if (!UpdateProcThreadAttribute(m_list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_handles.data(), m_handles.size() * sizeof(HANDLE), nullptr, nullptr))
            return std::unexpected("UpdateProcThreadAttribute: " + windows_error_text(GetLastError()));
        return {};
    }
    ~InheritOnly()
    {
        if (m_list)
            DeleteProcThreadAttributeList(m_list);
    }
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return m_list; }

private:
    std::vector<HANDLE> m_handles;
    std::vector<unsigned char> m_storage;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list { nullptr };
};

}

std::wstring windows_command_line(const std::vector<std::wstring>& arguments)
{
    std::wstring line;
    for (auto const& argument : arguments) {
        if (!line.empty())
            line.push_back(L' ');
        if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            line.append(argument);
            continue;
        }
        // Backslashes are literal except before a quote, where each pair is one backslash:
        // double those before a quote (and before the closing quote) and escape the quote.
        line.push_back(L'"');
        std::size_t backslashes = 0;
        for (wchar_t c : argument) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            if (c == L'"') {
                line.append(backslashes * 2 + 1, L'\\');
            } else {
                line.append(backslashes, L'\\');
            }
            backslashes = 0;
            line.push_back(c);
        }
        // Trailing backslashes are doubled because the closing quote follows them.
        line.append(backslashes * 2, L'\\');
        line.push_back(L'"');
    }
    return line;
}

std::expected<std::shared_ptr<ChildProcess>, std::string> WindowsChildProcessRunner::spawn(SpawnOptions options)
{
    // A null would cut the path short on its way to the system.
    if (options.program.empty() || options.program.find('\0') != std::string::npos)
        return std::unexpected(std::string("invalid program path"));
    auto program = to_wide(options.program);
    if (!program)
        return std::unexpected(std::string("invalid program path"));
    // The program path also serves as argv[0], as the child sees it.
    std::vector<std::wstring> arguments { *program };
    for (auto const& argument : options.arguments) {
        auto wide = to_wide(argument);
        if (!wide || argument.find('\0') != std::string::npos)
            return std::unexpected(std::string("invalid argument"));
        arguments.push_back(std::move(*wide));
    }
    std::wstring command_line = windows_command_line(arguments);
    auto environment = environment_block(options.extra_environment);
    if (!environment)
        return std::unexpected(environment.error());

    Pipes pipes;
    if (auto opened = pipes.open(); !opened)
        return std::unexpected(opened.error());
    InheritOnly inherit;
    // Only the three child ends may be inherited, even though bInheritHandles is TRUE below.
    if (auto ready = inherit.init({ pipes.child_in.value, pipes.child_out.value, pipes.child_err.value }); !ready)
        return std::unexpected(ready.error());

    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job.value)
        return std::unexpected("CreateJobObjectW: " + windows_error_text(GetLastError()));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    // With this limit, closing the job's last handle ends every process in it.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.value, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return std::unexpected("SetInformationJobObject: " + windows_error_text(GetLastError()));

    STARTUPINFOEXW startup {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = pipes.child_in.value;
    startup.StartupInfo.hStdOutput = pipes.child_out.value;
    startup.StartupInfo.hStdError = pipes.child_err.value;
    startup.lpAttributeList = inherit.list();
    PROCESS_INFORMATION created {};
    // Suspended until it is in the job, so nothing it starts can escape the job.
    DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
    // The program is passed as the application name, so the system does not search for it; a
    // writable buffer is passed because CreateProcessW may modify the command line.
    if (!CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, TRUE, flags, environment->data(), nullptr,
            &startup.StartupInfo, &created))
        return std::unexpected(windows_error_text(GetLastError()));
    Handle process(created.hProcess);
    Handle thread(created.hThread);
    // On failure the process is terminated while its thread is still suspended; process, thread
    // and job close as their Handles leave scope.
    if (!AssignProcessToJobObject(job.value, process.value)) {
        auto cause = "AssignProcessToJobObject: " + windows_error_text(GetLastError());
        TerminateProcess(process.value, 1);
        return std::unexpected(cause);
    }
    ResumeThread(thread.value);

    // The child has its copies; the host keeps only its own ends.
    pipes.child_in.reset();
    // Without closing the host's copies of the child's ends, ReadFile in the readers would never
    // see the pipe break when the child exits.
    pipes.child_out.reset();
    pipes.child_err.reset();

    auto state = std::make_shared<ChildState>();
    state->events = std::move(options.events);
    state->pid = created.dwProcessId;
    // Ownership moves into the state, and the Handles left here close nothing more than the thread
    // handle.
    state->process = process.take();
    state->job = job.take();
    state->stdin_write = pipes.host_in.take();
    HANDLE out = pipes.host_out.take();
    HANDLE err = pipes.host_err.take();

    try {
        std::thread(wait_for_end, state).detach();
    } catch (const std::system_error& error) {
        // Ends the child before its handles are released with the state on return.
        TerminateJobObject(state->job, 1);
        CloseHandle(out);
        CloseHandle(err);
        return std::unexpected("failed to start a thread: " + std::string(error.what()));
    }
    for (auto [pipe, is_stdout] : { std::pair { out, true }, std::pair { err, false } }) {
        try {
            std::thread(read_output, state, pipe, is_stdout).detach();
        } catch (const std::system_error& error) {
            // Without its reader the child could block on a full pipe; it is ended instead.
            int unread_streams = 1;
            CloseHandle(pipe);
            if (is_stdout) {
                CloseHandle(err);
                unread_streams = 2;
            }
            std::lock_guard lock(state->mutex);
            if (!state->ended)
                TerminateJobObject(state->job, 1);
            // Lowering the count by the unread streams lets the running reader and wait_for_end
            // reach zero as if those readers had finished.
            state->open_output_streams -= unread_streams;
            state->changed.notify_all();
            return std::unexpected("failed to start a thread: " + std::string(error.what()));
        }
    }
    return std::make_shared<WindowsChildProcess>(state);
}

std::unique_ptr<ChildProcessRunner> make_child_process_runner()
{
    return std::make_unique<WindowsChildProcessRunner>();
}

}
