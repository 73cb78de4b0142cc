#pragma once
// Command grants: the host's signed permission for the local agent to run one command that needs
// approval, for one project and run, for 45 seconds. The text is
// base64url(claims) "." base64url(HMAC-SHA-256(key, claims)), both without padding.

#include "core/host_state.h"
#include "core/random_bytes.h"
#include "grants/grant_key.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

namespace quorix {

inline constexpr std::chrono::seconds kGrantLifetime { 45 };

struct CommandGrantClaims {
    std::string command;
    std::string cwd;
    std::int64_t exp { 0 };
    std::string instance;
    std::string nonce;
    std::string project;
    std::string run_id;
};

// The claims as compact JSON with the members in byte order of their names. The agent checks the
// mac over exactly these bytes, so the form must never vary for the same claims.
std::string compact_claims(const CommandGrantClaims& claims);

// The grant text for `claims` under `key`.
std::string make_command_grant(std::span<const std::uint8_t> key, const CommandGrantClaims& claims);

// What a page asks to have signed.
struct GrantRequest {
    std::string command;
    std::string project;
    std::string run_id;
    // Empty when the page gave none.
    std::string cwd;
};

// The defaults are what the host uses: the system clock and the operating system's random source.
struct GrantSigningOptions {
    std::function<std::chrono::system_clock::time_point()> now { [] { return std::chrono::system_clock::now(); } };
    // Source of the grant key (on first use) and of every nonce.
    RandomBytesSource random_bytes { host_random_bytes };
};

// Signs `request` with the host's grant key (made now if needed) for the instance of the latest
// agent handshake ("" before the first).
std::expected<std::string, std::string> sign_command_grant(
    AgentSecrets& secrets, const GrantRequest& request, const GrantSigningOptions& options);

}
