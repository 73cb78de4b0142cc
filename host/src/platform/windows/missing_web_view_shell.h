#pragma once
// The Windows shell's window and web view part is not built: its web view needs the system web
// view's SDK, which this build cannot reach. This stand-in says so plainly when the windows are
// built, instead of showing an empty window or pretending to run.

#include "platform/shell.h"

#include <memory>

namespace quorix {

// The message build() fails with.
inline constexpr std::string_view kWebViewMissing
    = "this Windows build has no window and web view backend yet: it needs the system web view's SDK";

std::unique_ptr<Shell> make_missing_web_view_shell();

}
