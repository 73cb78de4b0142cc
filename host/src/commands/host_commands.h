#pragma once
// Registers the commands pages may invoke: the host commands and the shell calls the pages
// use (application version, updater check, restart).

#include "core/app_config.h"
#include "core/command_registry.h"
#include "core/host_state.h"
#include "platform/child_process.h"
#include "platform/consent_prompter.h"
#include "platform/shell.h"
#include "platform/url_opener.h"

#include <filesystem>

namespace quorix {

struct HostServices {
    const AppConfig* config { nullptr };
    HostState* state { nullptr };
    Shell* shell { nullptr };
    UrlOpener* opener { nullptr };
    ChildProcessRunner* runner { nullptr };
    // Asks the person before a grant is signed; without one every grant is refused.
    ConsentPrompter* consent { nullptr };
    // The folder of the running executable; its "resources" folder holds the agent.
    std::filesystem::path executable_dir;
};

void register_host_commands(CommandRegistry& registry, HostServices& services);

// Each command family registers itself; defined next to its implementation.
void register_local_agent_commands(CommandRegistry& registry, HostServices& services);
void register_update_commands(CommandRegistry& registry, HostServices& services);

}
