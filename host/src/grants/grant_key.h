#pragma once
// The command-grant key: 32 random bytes made on first use and kept, unchanged and only in
// memory, for the life of the host. Every agent the host starts gets the same key.

#include "core/host_state.h"

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace quorix {

using GrantKey = std::array<std::uint8_t, 32>;

// Where random bytes come from: the operating system's source in the host, fixed bytes in tests.
using RandomBytesSource = std::function<std::expected<std::vector<std::uint8_t>, std::string>(std::size_t count)>;

// The key, creating the secrets record (with an empty instance) when there is none yet.
// Fails with "agent secrets poisoned" when the lock is poisoned.
std::expected<GrantKey, std::string> get_or_create_grant_key(AgentSecrets& secrets, const RandomBytesSource& random_bytes);

// Records the instance of the latest valid agent handshake; grants made from now on carry it.
// Creates the record with a fresh key when there is none yet.
std::expected<void, std::string> store_agent_instance(
    AgentSecrets& secrets, const std::string& instance, const RandomBytesSource& random_bytes);

}
