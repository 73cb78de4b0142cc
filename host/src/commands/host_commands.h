#pragma once
// Registers the commands pages may invoke: the four host commands and the shell calls the pages
// use (application version, updater check, restart).

#include "core/app_config.h"
#include "core/command_registry.h"
#include "core/host_state.h"
#include "platform/shell.h"
#include "platform/url_opener.h"

namespace quorix {

struct HostServices {
    const AppConfig* config { nullptr };
    HostState* state { nullptr };
    Shell* shell { nullptr };
    UrlOpener* opener { nullptr };
};

void register_host_commands(CommandRegistry& registry, HostServices& services);

}
