// The QUORIX desktop host: splash, main window, embedded pages and the page bridge.

#include "commands/host_commands.h"
#include "commands/local_agent.h"
#include "core/host_app.h"
#include "platform/linux/gtk_consent_dialog.h"
#include "platform/linux/gtk_shell.h"
#include "platform/linux/url_opener_linux.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv)
{
    using namespace quorix;

    bool automation = false;
    std::vector<std::string> arguments(argv, argv + argc);
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation")
            automation = true;
    }
    gtk_init(&argc, &argv);

    // Services first, in order: process runner, URL opener, updater, process control.
    static HostState state;
    static CommandRegistry commands;
    auto runner = make_child_process_runner();
    auto opener = make_linux_url_opener();
    auto consent = make_gtk_consent_prompter();
    auto shell = make_gtk_shell(GtkShellOptions {
        .commands = &commands,
        .opener = opener.get(),
        .automation = automation ? AutomationMode::On : AutomationMode::Off,
        .argv = arguments,
    });
    static HostServices services;
    services = HostServices {
        .config = &app_config(),
        .state = &state,
        .shell = shell.get(),
        .opener = opener.get(),
        .runner = runner.get(),
        .consent = consent.get(),
        .executable_dir = std::filesystem::canonical("/proc/self/exe").parent_path(),
    };
    register_host_commands(commands, services);

    int code = run_host(*shell, HostRunOptions {
        .config = app_config(),
        .state = state,
        .stop_agent = [] { stop_local_agent(state); },
    });
    // Commands may still be running on worker threads that hold the services; end the process
    // without unwinding them.
    std::fflush(nullptr);
    std::_Exit(code);
}
