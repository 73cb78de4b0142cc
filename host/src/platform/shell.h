#pragma once
// The desktop application shell: windows with web views, the event loop, and host events to
// pages. One backend implements it per operating system (linux/ now).

#include "core/app_config.h"
#include "core/json.h"

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

enum class RunEventKind { ExitRequested, Exit };

struct RunEvent {
    RunEventKind kind;
    // Set when an exit with an exit code was asked for; empty when the last window closed.
    std::optional<int> exit_code;
};

// Called on the main thread for application events. For ExitRequested, answering true keeps
// the application running.
using RunEventHandler = std::function<bool(const RunEvent&)>;

class Shell {
public:
    virtual ~Shell() = default;

    // Creates every window of the configuration with its web view. Main thread.
    virtual std::expected<void, std::string> build(const AppConfig& config) = 0;

    // Runs `task` on the main thread; callable from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Runs `task` on the main thread after `delay`; callable from any thread.
    virtual void post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;

    // Window requests; main thread. False when no such window exists (any more).
    virtual bool show_window(std::string_view label) = 0;
    virtual bool close_window(std::string_view label) = 0;
    virtual void close_all_windows() = 0;

    // Sends a host event to every page of the host; callable from any thread.
    virtual void emit(std::string_view event, const Json& payload) = 0;

    // Enters the event loop until the application exits; answers the exit code.
    virtual int run(RunEventHandler handler) = 0;
    // Asks the loop to end with `code`; callable from any thread.
    virtual void request_exit(int code) = 0;
    // Starts a new copy of the application and ends this one.
    virtual void restart() = 0;
};

}
