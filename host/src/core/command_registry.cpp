/*
 * Keeps command handlers in a map keyed by name and runs them by name. invoke first checks that
 * the command exists and that its arguments are a JSON object, then calls the handler and turns
 * any std::exception it throws into error text. The argument helpers read one member of that
 * object for a handler and build the shared invalid-argument message.
 */
#include "core/command_registry.h"

namespace quorix {

void CommandRegistry::add(std::string name, CommandHandler handler)
{
    // Adding a name that is already present replaces its handler.
    m_handlers.insert_or_assign(std::move(name), std::move(handler));
}

bool CommandRegistry::contains(std::string_view name) const
{
    // The transparent comparator lets a string_view be looked up without building a std::string.
    return m_handlers.find(name) != m_handlers.end();
}

std::vector<std::string> CommandRegistry::names() const
{
    std::vector<std::string> names;
    for (auto const& [name, handler] : m_handlers)
        names.push_back(name);
    return names;
}

CommandResult CommandRegistry::invoke(std::string_view name, const Json& args) const
{
    auto it = m_handlers.find(name);
    if (it == m_handlers.end())
        return std::unexpected("unknown command " + std::string(name));
    // Checked after the name, so an unknown command is reported even when its arguments are also
    // wrong.
    if (!args.is_object())
        return std::unexpected("invalid args for command " + std::string(name) + ": expected an object");
    try {
        return it->second(args);
    } catch (const std::exception& error) {
        // A command that throws must not take the host down; its page gets the cause.
        return std::unexpected("command " + std::string(name) + " failed: " + error.what());
    }
}

std::string invalid_argument_error(std::string_view command, std::string_view argument)
{
    return "invalid args `" + std::string(argument) + "` for command `" + std::string(command)
        + "`: expected a string";
}

std::expected<std::string, std::string> string_argument(const Json& args, std::string_view command, std::string_view name)
{
    auto it = args.find(name);
    if (it == args.end() || !it->is_string())
        return std::unexpected(invalid_argument_error(command, name));
    return it->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> optional_string_argument(
    const Json& args, std::string_view command, std::string_view name)
{
    auto it = args.find(name);
    if (it == args.end() || it->is_null())
        return std::optional<std::string> {};
    if (!it->is_string())
        return std::unexpected(invalid_argument_error(command, name));
    return std::optional<std::string> { it->get<std::string>() };
}

}
