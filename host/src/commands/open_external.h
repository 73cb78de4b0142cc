#pragma once

#include "core/command_registry.h"
#include "platform/url_opener.h"

namespace quorix {

// Opens an http, https or mailto address in the desktop's default handler. Other schemes could
// start arbitrary local handlers, so they are refused.
CommandResult open_external(UrlOpener& opener, const Json& args);

}
