/*
 * Fills the registry with every command a page may call. Each lambda captures `services` by
 * reference, so the services must outlive the registry, and the pointers each command uses must be
 * set before it runs.
 */
#include "commands/host_commands.h"

#include "commands/open_external.h"
#include "commands/open_local_path.h"

namespace quorix {

void register_host_commands(CommandRegistry& registry, HostServices& services)
{
    register_local_agent_commands(registry, services);
    // `services.opener` is dereferenced on every call of either open command, so it must be set
    // before they run.
    registry.add("open_external", [&services](const Json& args) { return open_external(*services.opener, args); });
    registry.add("open_local_path", [&services](const Json& args) { return open_local_path(*services.opener, args); });
    register_update_commands(registry, services);

    // Shell calls of the pages.
    registry.add("app_version", [&services](const Json&) -> CommandResult {
        return Json(std::string(services.config->identity.version));
    });
    registry.add("app_restart", [&services](const Json&) -> CommandResult {
        services.shell->restart();
        return Json(nullptr);
    });
}

}
