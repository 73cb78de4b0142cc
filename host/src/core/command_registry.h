#pragma once
// The named commands pages may invoke through the bridge. Each answers a JSON value or one
// error text. This table is the pages' whole permission: what is registered here is what a local
// page may call, and nothing else is.

#include "core/json.h"

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

using CommandResult = std::expected<Json, std::string>;
using CommandHandler = std::function<CommandResult(const Json& args)>;

inline constexpr const char* kNotAvailable = "not available in this build";

class CommandRegistry {
public:
    void add(std::string name, CommandHandler handler);
    bool contains(std::string_view name) const;
    // Every registered name, in byte order.
    std::vector<std::string> names() const;
    // Runs the command on the calling thread. Unknown names and non-object arguments fail.
    CommandResult invoke(std::string_view name, const Json& args) const;

private:
    std::map<std::string, CommandHandler, std::less<>> m_handlers;
};

// The bridge's invalid-argument error for a missing or non-string argument.
std::string invalid_argument_error(std::string_view command, std::string_view argument);

// A required string argument, or the invalid-argument error.
std::expected<std::string, std::string> string_argument(const Json& args, std::string_view command, std::string_view name);

// An optional string argument: empty when absent or null; the invalid-argument error otherwise.
std::expected<std::optional<std::string>, std::string> optional_string_argument(
    const Json& args, std::string_view command, std::string_view name);

}
