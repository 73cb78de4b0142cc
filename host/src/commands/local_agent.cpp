#include "commands/local_agent.h"

namespace quorix {

void stop_local_agent(HostState& state)
{
    auto taken = state.agent_process.with([](std::shared_ptr<ChildProcess>& process) { return std::exchange(process, nullptr); });
    if (taken && *taken)
        (*taken)->kill();
}

}
