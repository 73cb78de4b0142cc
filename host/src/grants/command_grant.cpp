#include "grants/command_grant.h"

#include "core/encoding.h"
#include "core/json.h"
#include "grants/hmac_sha256.h"

namespace quorix {

namespace {

constexpr std::size_t kNonceBytes = 16;

std::int64_t expiry_at(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    // A clock set before 1970 gives an expiry in 1970 rather than a negative number.
    if (now < system_clock::time_point {})
        return kGrantLifetime.count();
    return duration_cast<seconds>(now.time_since_epoch()).count() + kGrantLifetime.count();
}

std::span<const std::uint8_t> bytes_of(std::string_view text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

}

std::string compact_claims(const CommandGrantClaims& claims)
{
    // Json objects keep their members in the order written, which here is the byte order of
    // their names, and dump() without an indent writes no white space; strings get the standard escapes (quotation mark, backslash, control
    // characters) and everything else stays UTF-8. Bytes that are not UTF-8 cannot come from a
    // page (the bridge parses JSON) and are replaced rather than allowed to throw.
    Json object = {
        { "command", claims.command },
        { "cwd", claims.cwd },
        { "exp", claims.exp },
        { "instance", claims.instance },
        { "nonce", claims.nonce },
        { "project", claims.project },
        { "run_id", claims.run_id },
    };
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string make_command_grant(std::span<const std::uint8_t> key, const CommandGrantClaims& claims)
{
    auto payload = compact_claims(claims);
    auto mac = hmac_sha256(key, payload);
    return base64url_nopad(bytes_of(payload)) + "." + base64url_nopad(mac);
}

std::expected<std::string, std::string> sign_command_grant(
    AgentSecrets& secrets, const GrantRequest& request, const GrantSigningOptions& options)
{
    auto key = get_or_create_grant_key(secrets, options.random_bytes);
    if (!key)
        return std::unexpected(key.error());

    // A handshake that lands between the two locks makes the grant carry the newer instance,
    // which is the agent that will check it.
    auto instance = secrets.with([](std::optional<AgentSecretsRecord>& record) {
        return record ? record->instance : std::string {};
    });
    if (!instance)
        return std::unexpected(std::string(kAgentSecretsPoisoned));

    auto nonce = options.random_bytes(kNonceBytes);
    if (!nonce)
        return std::unexpected("failed to create grant nonce: " + nonce.error());
    if (nonce->size() != kNonceBytes)
        return std::unexpected(std::string("failed to create grant nonce: short random read"));

    CommandGrantClaims claims {
        .command = request.command,
        .cwd = request.cwd,
        .exp = expiry_at(options.now()),
        .instance = std::move(*instance),
        .nonce = hex_lower(*nonce),
        .project = request.project,
        .run_id = request.run_id,
    };
    return make_command_grant(*key, claims);
}

}
