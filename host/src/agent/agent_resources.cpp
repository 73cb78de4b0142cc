/*
 * Builds the paths of the local agent's interpreter and script inside a resources folder beside
 * the executable, and checks that each exists before handing them on. resolve_resource_dir gives
 * the folder; locate_agent_resources then gives the two paths, and only the interpreter's relative
 * path differs between Windows and other systems.
 */
#include "agent/agent_resources.h"

namespace quorix {

namespace {

// Windows ships a portable interpreter as python/python.exe; elsewhere the build links the
// system interpreter as python/bin/python3, the layout of a Unix Python installation.
#ifdef _WIN32
const std::filesystem::path kInterpreter = std::filesystem::path("python") / "python.exe";
#else
const std::filesystem::path kInterpreter = std::filesystem::path("python") / "bin" / "python3";
#endif
const std::filesystem::path kScript = std::filesystem::path("agent") / "agent.py";

// The error_code overload returns false instead of throwing when the path cannot be examined, so
// an unreadable path gets the same "not found" text as a missing one.
bool path_exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}

std::expected<std::filesystem::path, std::string> resolve_resource_dir(const std::filesystem::path& executable_dir)
{
    // An empty folder would make "resources" a path relative to the current directory, so it is
    // refused here instead.
    if (executable_dir.empty())
        return std::unexpected(std::string("failed to resolve resource dir: the executable's folder is unknown"));
    return executable_dir / "resources";
}

std::expected<AgentResources, std::string> locate_agent_resources(const std::filesystem::path& resources_dir)
{
    // Both paths are built before either is checked. The interpreter is checked first, so when
    // both files are missing only the interpreter's error is reported.
    AgentResources resources { resources_dir / kInterpreter, resources_dir / kScript };
    if (!path_exists(resources.interpreter))
        return std::unexpected("portable python not found (" + resources.interpreter.string()
            + "); run scripts/fetch-python.ps1 first");
    if (!path_exists(resources.script))
        return std::unexpected("agent script not found: " + resources.script.string());
    return resources;
}

}
