#pragma once
// The `install_update` command's flow: check, download with progress, announce "installing",
// close the windows, stop the local agent, verify and run the installer; on a failed install,
// restart the old version. The host's pieces come in as callbacks so the flow runs the same
// with the real shell and with test doubles.

#include "core/command_registry.h"
#include "updater/installer_launcher.h"
#include "updater/updater.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>

namespace quorix {

inline constexpr const char* kProgressEvent = "updater://progress";
inline constexpr const char* kStatusEvent = "updater://status";

struct UpdateInstallationHooks {
    // Sends a host event to every page.
    std::function<void(std::string_view event, const Json& payload)> emit;
    // Closes every window (the real shell does it on its main thread).
    std::function<void()> close_all_windows;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::function<void()> stop_agent;
    // Runs the verified installer.
    InstallerLauncher launch;
    // Ends this process once the installer runs.
    std::function<void()> end_process;
    // Starts a new copy of the application and ends this one.
    std::function<void()> restart;
    std::function<void(std::string_view line)> log_error;
};

struct UpdateInstallationOptions {
    UpdaterSettings settings;
    std::atomic<bool>* update_in_progress { nullptr };
    UpdateInstallationHooks hooks;
    // Time the windows get to close before the agent is stopped and the installer runs.
    std::chrono::milliseconds close_wait { 2000 };
};

// Answers an error text only for failures before the installation starts; otherwise null (by
// then the process is ending or restarting).
CommandResult install_update(const UpdateInstallationOptions& options);

// The `updater_check` answer: {version, notes?, pub_date?} for a newer release, null when there
// is none, or the cause of a failed check.
CommandResult check_for_update(const UpdaterSettings& settings);

}
