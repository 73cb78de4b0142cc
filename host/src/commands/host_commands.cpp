#include "commands/host_commands.h"

#include "commands/open_external.h"

namespace quorix {

void register_host_commands(CommandRegistry& registry, HostServices& services)
{
    auto not_available = [](const Json&) -> CommandResult { return std::unexpected(std::string(kNotAvailable)); };
    registry.add("start_local_agent", not_available);
    registry.add("sign_command_grant", not_available);
    registry.add("install_update", not_available);
    registry.add("open_external", [&services](const Json& args) { return open_external(*services.opener, args); });

    // Shell calls of the pages.
    registry.add("app_version", [&services](const Json&) -> CommandResult {
        return Json(std::string(services.config->identity.version));
    });
    registry.add("updater_check", not_available);
    registry.add("app_restart", [&services](const Json&) -> CommandResult {
        services.shell->restart();
        return Json(nullptr);
    });
}

}
