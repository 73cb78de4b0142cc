#pragma once
// The local agent's life: started on a page's request, stopped at exit and before an update.

#include "core/host_state.h"

namespace quorix {

// Ends the running agent, if any. A poisoned lock skips the work.
void stop_local_agent(HostState& state);

}
