#include "commands/host_commands.h"
#include "commands/local_agent.h"
#include "core/build_settings.h"
#include "updater/update_installation.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quorix {

namespace {

UpdaterSettings settings_of_this_build(const AppConfig& config)
{
    UpdaterSettings settings {
        .endpoint = std::string(config.updater.endpoint),
        .public_key = std::string(config.updater.public_key),
        .current_version = std::string(config.identity.version),
        .target = std::string(this_build_target()),
        .loopback_http = QUORIX_UPDATER_ALLOW_LOOPBACK_HTTP ? LoopbackHttp::Allowed : LoopbackHttp::Refused,
    };
#if QUORIX_UPDATER_ALLOW_LOOPBACK_HTTP
    // Development and test builds only: desktop tests point the updater at their own server on a
    // free port and at a key they made, without rebuilding the host. Release builds (loopback
    // http off) read nothing from the environment.
    if (const char* endpoint = std::getenv("QUORIX_UPDATER_ENDPOINT"); endpoint && *endpoint)
        settings.endpoint = endpoint;
    if (const char* public_key = std::getenv("QUORIX_UPDATER_PUBKEY"); public_key && *public_key)
        settings.public_key = public_key;
#endif
    return settings;
}

// The installer learns which executable it replaces from its first argument.
std::vector<std::string> installer_arguments()
{
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    std::vector<std::string> arguments { "quorix-update-installer" };
    if (!error)
        arguments.push_back(executable.string());
    return arguments;
}

UpdateInstallationHooks host_hooks(HostServices& services)
{
    Shell* shell = services.shell;
    HostState* state = services.state;
    return UpdateInstallationHooks {
        .emit = [shell](std::string_view event, const Json& payload) { shell->emit(event, payload); },
        .close_all_windows = [shell] { shell->post([shell] { shell->close_all_windows(); }); },
        .sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); },
        .stop_agent = [state] { stop_local_agent(*state); },
        .launch = [](int fd) { return launch_detached_installer(fd, DetachedLaunchOptions { .arguments = installer_arguments() }); },
        // An exit with a code is not held back by the update flag.
        .end_process = [shell] { shell->request_exit(0); },
        .restart = [shell] { shell->restart(); },
        .log_error = [](std::string_view line) {
            std::fprintf(stderr, "quorix: error: %.*s\n", static_cast<int>(line.size()), line.data());
            std::fflush(stderr);
        },
    };
}

}

void register_update_commands(CommandRegistry& registry, HostServices& services)
{
    registry.add("install_update", [&services](const Json&) {
        return install_update(UpdateInstallationOptions {
            .settings = settings_of_this_build(*services.config),
            .update_in_progress = &services.state->update_in_progress,
            .hooks = host_hooks(services),
        });
    });
    registry.add("updater_check", [&services](const Json&) { return check_for_update(settings_of_this_build(*services.config)); });
}

}
