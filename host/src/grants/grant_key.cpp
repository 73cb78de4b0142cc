/*
 * Keeps the grant key and the latest agent instance in the one secrets record behind AgentSecrets'
 * lock; both entry points create that record through ensure_record inside the same locked call, so
 * a key is made at most once and then only read.
 */
#include "grants/grant_key.h"

#include <algorithm>

namespace quorix {

namespace {

// Called with the lock held, so that two first uses cannot make two keys.
std::expected<void, std::string> ensure_record(std::optional<AgentSecretsRecord>& record, const RandomBytesSource& random_bytes)
{
    if (record)
        return {};
    // On a failed or short read the record stays empty, so the next call tries again with a fresh
    // read rather than keeping a partial key.
    auto bytes = random_bytes(GrantKey {}.size());
    if (!bytes)
        return std::unexpected("failed to create grant key: " + bytes.error());
    if (bytes->size() != GrantKey {}.size())
        return std::unexpected(std::string("failed to create grant key: short random read"));
    AgentSecretsRecord fresh;
    std::ranges::copy(*bytes, fresh.grant_key.begin());
    record = std::move(fresh);
    return {};
}

}

std::expected<GrantKey, std::string> get_or_create_grant_key(AgentSecrets& secrets, const RandomBytesSource& random_bytes)
{
    auto key = secrets.with([&](std::optional<AgentSecretsRecord>& record) -> std::expected<GrantKey, std::string> {
        if (auto made = ensure_record(record, random_bytes); !made)
            return std::unexpected(made.error());
        return record->grant_key;
    });
    // Only a poisoned lock fails at this level; a failure inside the lock, such as a short random
    // read, comes back unchanged through *key.
    if (!key)
        return std::unexpected(std::string(kAgentSecretsPoisoned));
    return *key;
}

std::expected<void, std::string> store_agent_instance(
    AgentSecrets& secrets, const std::string& instance, const RandomBytesSource& random_bytes)
{
    auto stored = secrets.with([&](std::optional<AgentSecretsRecord>& record) -> std::expected<void, std::string> {
        if (auto made = ensure_record(record, random_bytes); !made)
            return made;
        // The instance is stored only once the record exists; when key creation fails it is not
        // recorded at all.
        record->instance = instance;
        return {};
    });
    if (!stored)
        return std::unexpected(std::string(kAgentSecretsPoisoned));
    return *stored;
}

}
