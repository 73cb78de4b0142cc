#pragma once
// The local agent's life: started on a page's request, stopped at exit and before an update.

#include "agent/agent_handshake.h"
#include "core/host_state.h"
#include "core/random_bytes.h"
#include "grants/grant_key.h"
#include "platform/child_process.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace quorix {

// How long a started agent has to print its handshake.
inline constexpr std::chrono::milliseconds kAgentHandshakeLimit { std::chrono::seconds(15) };

// The environment variable that carries the grant key, as 64 lowercase hexadecimal digits.
inline constexpr const char* kConsentKeyVariable = "QUORIX_CONSENT_KEY";

// The defaults are what the host uses: the real limit and the operating system's random source.
struct LocalAgentOptions {
    // The executable's folder; the agent is in its "resources" folder.
    std::filesystem::path executable_dir;
    std::chrono::milliseconds handshake_limit { kAgentHandshakeLimit };
    // Source of the grant key when this start is its first use.
    RandomBytesSource random_bytes { host_random_bytes };
};

// Starts a new agent with the grant key in its environment, replacing (and killing) the one that
// ran before, and answers its handshake. The new child stays recorded whatever the outcome of the
// handshake, until the next start or stop_local_agent().
std::expected<AgentHandshake, std::string> start_local_agent(
    HostState& state, ChildProcessRunner& runner, const LocalAgentOptions& options);

// Ends the running agent, if any. A poisoned lock skips the work.
void stop_local_agent(HostState& state);

// "agent handshake timeout (15s)" for the real limit.
std::string handshake_timeout_error(std::chrono::milliseconds limit);

}
