#pragma once
// The host's life from start-up to exit, independent of the windowing backend.

#include "core/command_registry.h"
#include "core/host_state.h"
#include "platform/shell.h"

#include <chrono>
#include <functional>

namespace quorix {

// The splash window stays alone on screen for this long, counted from the setup step.
inline constexpr std::chrono::milliseconds kSplashDelay { 4200 };

// What the host does for an application event: an exit request during an update keeps the
// application running (unless an exit code was given); the agent is stopped either way.
bool handle_run_event(const RunEvent& event, const HostState& state, const std::function<void()>& stop_agent);

// Shows `main` and closes `splash`; a window that is gone is skipped.
void finish_splash(Shell& shell);

struct HostRunOptions {
    const AppConfig& config;
    HostState& state;
    std::function<void()> stop_agent;
    std::chrono::milliseconds splash_delay { kSplashDelay };
};

// Builds the windows, arms the splash timer and runs the event loop. Answers the exit code.
int run_host(Shell& shell, const HostRunOptions& options);

}
