#pragma once
// Host-wide state shared by every command for the life of the process.

#include "core/guarded.h"
#include "platform/child_process.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorix {

struct AgentSecretsRecord {
    std::string instance;
    std::array<std::uint8_t, 32> grant_key {};
};

// The running local agent; empty when none runs.
using AgentProcess = Guarded<std::shared_ptr<ChildProcess>>;
using AgentSecrets = Guarded<std::optional<AgentSecretsRecord>>;

inline constexpr const char* kAgentStatePoisoned = "agent state poisoned";
inline constexpr const char* kAgentSecretsPoisoned = "agent secrets poisoned";

struct HostState {
    AgentProcess agent_process;
    AgentSecrets agent_secrets;
    // True between the start of an update installation and its failure.
    std::atomic<bool> update_in_progress { false };
};

}
