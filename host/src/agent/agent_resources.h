#pragma once
// Where the local agent lives: the interpreter and the agent script in the "resources" folder
// beside the executable, placed there by the build (Linux) or the installer (Windows).

#include <expected>
#include <filesystem>
#include <string>

namespace quorix {

struct AgentResources {
    std::filesystem::path interpreter;
    std::filesystem::path script;
};

// The resource folder of an executable in `executable_dir`; fails with the cause when the
// executable's folder is not known.
std::expected<std::filesystem::path, std::string> resolve_resource_dir(const std::filesystem::path& executable_dir);

// The interpreter and script paths inside `resources_dir`, checked in that order; a missing file
// gives its own error text.
std::expected<AgentResources, std::string> locate_agent_resources(const std::filesystem::path& resources_dir);

}
