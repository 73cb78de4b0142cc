#pragma once
// The local agent's handshake: its first line on standard output, a JSON object that says where
// it listens and which tokens its requests need.

#include "core/json.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quorix {

struct AgentHandshake {
    std::uint16_t port { 0 };
    std::string token;
    std::string admin_token;
    std::string instance;

    bool operator==(const AgentHandshake&) const = default;
};

// Reads a handshake from one raw output line: decoded as UTF-8 (invalid sequences replaced),
// trimmed, parsed as JSON; then the fields are checked in the order port, token, admin_token,
// instance and the first problem is the error. Other members are ignored.
std::expected<AgentHandshake, std::string> parse_agent_handshake(std::string_view raw_line);

// The handshake as pages receive it: exactly the four fields, in the order port, token,
// admin_token, instance.
Json agent_handshake_json(const AgentHandshake& handshake);

// Decodes and trims one line of the agent's output for an error text.
std::string agent_output_text(std::string_view raw_line);

}
