// Starts the verified installer on Windows so that it outlives the host: a detached process in
// its own process group, outside any job the host runs in. The program is the very file the
// descriptor holds open; that handle refuses writers, so the bytes verified are the bytes run.

#include "updater/installer_launcher.h"

#include "platform/windows/wide_text.h"
#include "platform/windows/windows_child_process_runner.h"

#include <windows.h>
#include <io.h>

namespace quorix {

std::expected<void, std::string> launch_detached_installer(int fd, const DetachedLaunchOptions& options)
{
    auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        return std::unexpected(std::string("the installer is not open"));
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return std::unexpected("cannot name the installer: " + windows_error_text(GetLastError()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length + 1);
    }

    std::vector<std::wstring> arguments;
    for (auto const& argument : options.arguments) {
        auto wide = to_wide(argument);
        if (!wide || argument.find('\0') != std::string::npos)
            return std::unexpected(std::string("invalid installer argument"));
        arguments.push_back(std::move(*wide));
    }
    if (arguments.empty())
        arguments.push_back(path);
    std::wstring command_line = windows_command_line(arguments);

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created {};
    DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
    // A job that ends its processes with the host would end the installer halfway; leave it when
    // the job allows that, otherwise start inside it as before.
    BOOL started = CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, flags | CREATE_BREAKAWAY_FROM_JOB,
        nullptr, nullptr, &startup, &created);
    if (!started && GetLastError() == ERROR_ACCESS_DENIED)
        started = CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &created);
    if (!started)
        return std::unexpected("cannot start the installer: " + windows_error_text(GetLastError()));
    CloseHandle(created.hThread);
    CloseHandle(created.hProcess);
    return {};
}

}
