#include "commands/host_commands.h"

namespace quorix {

void register_local_agent_commands(CommandRegistry& registry, HostServices&)
{
    auto not_available = [](const Json&) -> CommandResult { return std::unexpected(std::string(kNotAvailable)); };
    registry.add("start_local_agent", not_available);
    registry.add("sign_command_grant", not_available);
}

}
