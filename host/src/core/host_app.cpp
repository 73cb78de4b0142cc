#include "core/host_app.h"

#include <cstdio>

namespace quorix {

bool handle_run_event(const RunEvent& event, const HostState& state, const std::function<void()>& stop_agent)
{
    switch (event.kind) {
    case RunEventKind::ExitRequested: {
        // An installation under way keeps the process; it ends or restarts it itself.
        bool keep_running = !event.exit_code.has_value() && state.update_in_progress.load();
        stop_agent();
        return keep_running;
    }
    case RunEventKind::Exit:
        stop_agent();
        return false;
    }
    return false;
}

void finish_splash(Shell& shell)
{
    shell.show_window("main");
    shell.close_window("splash");
}

int run_host(Shell& shell, const HostRunOptions& options)
{
    if (auto built = shell.build(options.config); !built) {
        std::fprintf(stderr, "quorix: fatal: the application could not be built: %s\n", built.error().c_str());
        return 1;
    }
    // The delay is fixed: it does not wait for the main page, and nothing closes the splash sooner.
    shell.post_after(options.splash_delay, [&shell] { finish_splash(shell); });
    return shell.run([&options](const RunEvent& event) {
        return handle_run_event(event, options.state, options.stop_agent);
    });
}

}
