#include "agent/agent_handshake.h"

#include "core/encoding.h"

#include <limits>

namespace quorix {

namespace {

std::string_view trim_white_space(std::string_view text)
{
    constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";
    auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

bool read_string(const Json& object, const char* name, std::string& out)
{
    auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return false;
    out = it->get<std::string>();
    return true;
}

}

std::string agent_output_text(std::string_view raw_line)
{
    return std::string(trim_white_space(decode_utf8_lossy(raw_line)));
}

std::expected<AgentHandshake, std::string> parse_agent_handshake(std::string_view raw_line)
{
    auto line = agent_output_text(raw_line);
    Json parsed;
    try {
        parsed = Json::parse(line);
    } catch (const Json::exception& error) {
        // Every refusal of the JSON library (a syntax error, a number out of range) is the
        // handshake's own error. The parser quotes the bytes it stopped at, which can be half of
        // a character; the text goes to a page as a string, so it is made valid UTF-8 again.
        return std::unexpected("invalid handshake JSON '" + line + "': " + decode_utf8_lossy(error.what()));
    }

    AgentHandshake handshake;
    // A port is a non-negative JSON integer that fits 16 bits. Values above 65535 are refused
    // rather than wrapped, which would send every request to some other port.
    if (!parsed.is_object())
        return std::unexpected(std::string("handshake missing port"));
    auto port = parsed.find("port");
    if (port == parsed.end() || !port->is_number_integer() || port->get<std::int64_t>() < 0
        || port->get<std::uint64_t>() > std::numeric_limits<std::uint16_t>::max())
        return std::unexpected(std::string("handshake missing port"));
    handshake.port = static_cast<std::uint16_t>(port->get<std::uint64_t>());
    if (!read_string(parsed, "token", handshake.token))
        return std::unexpected(std::string("handshake missing token"));
    if (!read_string(parsed, "admin_token", handshake.admin_token))
        return std::unexpected(std::string("handshake missing admin_token"));
    if (!read_string(parsed, "instance", handshake.instance))
        return std::unexpected(std::string("handshake missing instance"));
    return handshake;
}

Json agent_handshake_json(const AgentHandshake& handshake)
{
    // Written in this order, and pages receive it so.
    return Json {
        { "port", handshake.port },
        { "token", handshake.token },
        { "admin_token", handshake.admin_token },
        { "instance", handshake.instance },
    };
}

}
