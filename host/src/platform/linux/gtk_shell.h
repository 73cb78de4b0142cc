#pragma once
// The Linux backend of the shell: GTK 3 windows holding WebKitGTK web views.

#include "core/command_registry.h"
#include "platform/shell.h"
#include "platform/url_opener.h"

#include <memory>

namespace quorix {

enum class AutomationMode { Off, On };

struct GtkShellOptions {
    const CommandRegistry* commands { nullptr };
    UrlOpener* opener { nullptr };
    AutomationMode automation { AutomationMode::Off };
    std::vector<std::string> argv; // for restart
};

std::unique_ptr<Shell> make_gtk_shell(GtkShellOptions options);

}
