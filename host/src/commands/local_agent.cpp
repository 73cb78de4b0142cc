/*
 * Starts the bundled agent and keeps at most one recorded in `state.agent_process`. It finds the
 * agent's resources, makes sure a grant key exists, spawns the child with that key in its
 * environment, swaps it into the slot and kills the child it replaced, then waits for the
 * handshake. stop_local_agent empties the same slot under the same lock.
 */
#include "commands/local_agent.h"

#include "agent/agent_resources.h"
#include "agent/handshake_reader.h"
#include "core/encoding.h"

namespace quorix {

std::string handshake_timeout_error(std::chrono::milliseconds limit)
{
    // Whole seconds print as seconds and anything else as milliseconds: 15000 ms gives "15s", 1500
    // ms gives "1500ms".
    auto amount = limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + "s" : std::to_string(limit.count()) + "ms";
    return "agent handshake timeout (" + amount + ")";
}

std::expected<AgentHandshake, std::string> start_local_agent(
    HostState& state, ChildProcessRunner& runner, const LocalAgentOptions& options)
{
    auto resources_dir = resolve_resource_dir(options.executable_dir);
    if (!resources_dir)
        return std::unexpected(resources_dir.error());
    auto resources = locate_agent_resources(*resources_dir);
    if (!resources)
        return std::unexpected(resources.error());

    // The key must exist before the spawn, because the child gets it only through its environment,
    // as lowercase hex.
    auto key = get_or_create_grant_key(state.agent_secrets, options.random_bytes);
    if (!key)
        return std::unexpected(key.error());

    auto reader = HandshakeReader::create();
    auto child = runner.spawn(SpawnOptions {
        .program = resources->interpreter.string(),
        .arguments = { resources->script.string() },
        .extra_environment = { { kConsentKeyVariable, hex_lower(*key) } },
        .events = reader->events(),
    });
    if (!child)
        return std::unexpected("failed to spawn local agent: " + child.error());

    // The swap returns the previous child, or nothing when the lock is poisoned. The new child is
    // recorded before the old one is killed.
    auto previous = state.agent_process.with([&](std::shared_ptr<ChildProcess>& slot) { return std::exchange(slot, *child); });
    if (!previous) {
        // A child that cannot be recorded could never be stopped, not even at exit, and would
        // outlive the host; it is ended at once.
        (*child)->kill();
        return std::unexpected(std::string(kAgentStatePoisoned));
    }
    if (*previous)
        (*previous)->kill();

    // The deadline counts from after the spawn and the swap, so the whole limit is left for the
    // handshake.
    return reader->read(HandshakeReader::ReadOptions {
        .secrets = state.agent_secrets,
        .deadline = std::chrono::steady_clock::now() + options.handshake_limit,
        .timeout_error = handshake_timeout_error(options.handshake_limit),
        .random_bytes = options.random_bytes,
    });
}

void stop_local_agent(HostState& state)
{
    auto taken = state.agent_process.with([](std::shared_ptr<ChildProcess>& process) { return std::exchange(process, nullptr); });
    if (taken && *taken)
        (*taken)->kill();
}

}
