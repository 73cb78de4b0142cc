// The QUORIX host on Windows: the same services as on Linux (process runner, address opener,
// updater commands, the local agent), with the window part still missing. Started, it says so
// and ends with status 1; see missing_web_view_shell.h.

#include "commands/host_commands.h"
#include "commands/local_agent.h"
#include "core/host_app.h"
#include "platform/windows/missing_web_view_shell.h"
#include "platform/windows/url_opener_windows.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path executable_dir()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

}

int main()
{
    using namespace quorix;

    static HostState state;
    static CommandRegistry commands;
    auto runner = make_child_process_runner();
    auto opener = make_windows_url_opener();
    auto shell = make_missing_web_view_shell();
    static HostServices services;
    services = HostServices {
        .config = &app_config(),
        .state = &state,
        .shell = shell.get(),
        .opener = opener.get(),
        .runner = runner.get(),
        // No consent dialog without the window part: every grant is refused.
        .consent = nullptr,
        .executable_dir = executable_dir(),
    };
    register_host_commands(commands, services);

    int code = run_host(*shell, HostRunOptions {
        .config = app_config(),
        .state = state,
        .stop_agent = [] { stop_local_agent(state); },
    });
    std::fflush(nullptr);
    std::_Exit(code);
}
