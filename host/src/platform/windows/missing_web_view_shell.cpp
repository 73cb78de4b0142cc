/*
 * A Shell whose build() always fails with kWebViewMissing. Every other request does nothing;
 * window requests answer false and run answers 1.
 */
#include "platform/windows/missing_web_view_shell.h"

namespace quorix {

namespace {

class MissingWebViewShell final : public Shell {
public:
    std::expected<void, std::string> build(const AppConfig&) override { return std::unexpected(std::string(kWebViewMissing)); }
    // build() always fails, so run_host never enters a loop that could run these.
    void post(std::function<void()>) override {}
    void post_after(std::chrono::milliseconds, std::function<void()>) override {}
    bool show_window(std::string_view) override { return false; }
    bool close_window(std::string_view) override { return false; }
    void close_all_windows() override {}
    void emit(std::string_view, const Json&) override {}
    // Status 1 matches the failing build: no loop is ever entered.
    int run(RunEventHandler) override { return 1; }
    void request_exit(int) override {}
    void restart() override {}
};

}

std::unique_ptr<Shell> make_missing_web_view_shell()
{
    return std::make_unique<MissingWebViewShell>();
}

}
