#include "commands/host_commands.h"

#include "commands/command_consent.h"
#include "commands/local_agent.h"
#include "grants/command_grant.h"

#include <memory>

namespace quorix {

namespace {

CommandResult start_local_agent_command(HostServices& services)
{
    if (!services.runner)
        return std::unexpected(std::string("failed to spawn local agent: no process runner"));
    auto handshake = start_local_agent(*services.state, *services.runner, LocalAgentOptions { .executable_dir = services.executable_dir });
    if (!handshake)
        return std::unexpected(handshake.error());
    return agent_handshake_json(*handshake);
}

CommandResult sign_command_grant_command(HostServices& services, ConsentDesk& desk, const Json& args)
{
    constexpr const char* kCommand = "sign_command_grant";
    auto command = string_argument(args, kCommand, "command");
    if (!command)
        return std::unexpected(command.error());
    auto project = string_argument(args, kCommand, "project");
    if (!project)
        return std::unexpected(project.error());
    auto run_id = string_argument(args, kCommand, "runId");
    if (!run_id)
        return std::unexpected(run_id.error());
    auto cwd = optional_string_argument(args, kCommand, "cwd");
    if (!cwd)
        return std::unexpected(cwd.error());
    // The bound project's folder, shown in the dialog, and the page's language for its texts.
    auto folder = optional_string_argument(args, kCommand, "folder");
    if (!folder)
        return std::unexpected(folder.error());
    auto locale = optional_string_argument(args, kCommand, "locale");
    if (!locale)
        return std::unexpected(locale.error());
    // The task that wants the command and the look the page shows, for the dialog's reason line
    // and colours.
    auto task = optional_string_argument(args, kCommand, "task");
    if (!task)
        return std::unexpected(task.error());
    auto theme = optional_string_argument(args, kCommand, "theme");
    if (!theme)
        return std::unexpected(theme.error());

    auto grant = desk.sign(services.state->agent_secrets, services.consent,
        ConsentRequest {
            .grant = GrantRequest {
                .command = std::move(*command),
                .project = std::move(*project),
                .run_id = std::move(*run_id),
                .cwd = cwd->value_or(""),
            },
            .folder = std::move(*folder),
            .language = consent_language(*locale),
            .task = std::move(*task),
            .look = consent_look(*theme),
        },
        GrantSigningOptions {});
    if (!grant)
        return std::unexpected(grant.error());
    return Json(std::move(*grant));
}

}

void register_local_agent_commands(CommandRegistry& registry, HostServices& services)
{
    registry.add("start_local_agent", [&services](const Json&) { return start_local_agent_command(services); });
    // One desk for the host: every page's requests wait in the same line before the same person.
    // The request runs on the bridge's worker; one that cannot be asked soon is refused at once
    // rather than holding its worker.
    auto desk = std::make_shared<ConsentDesk>(
        services.config ? remembered_commands_file(services.config->identity.identifier) : std::filesystem::path {});
    registry.add("sign_command_grant", [&services, desk](const Json& args) { return sign_command_grant_command(services, *desk, args); });
}

}
