#include "commands/host_commands.h"

namespace quorix {

void register_update_commands(CommandRegistry& registry, HostServices&)
{
    auto not_available = [](const Json&) -> CommandResult { return std::unexpected(std::string(kNotAvailable)); };
    registry.add("install_update", not_available);
    registry.add("updater_check", not_available);
}

}
