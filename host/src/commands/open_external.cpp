/*
 * Checks the "url" argument with is_openable_external_url before handing it to the opener; every
 * error carries a "failed to open url:" prefix.
 */
#include "commands/open_external.h"

#include "core/external_url.h"

namespace quorix {

CommandResult open_external(UrlOpener& opener, const Json& args)
{
    auto url = string_argument(args, "open_external", "url");
    if (!url)
        return std::unexpected(url.error());
    if (!is_openable_external_url(*url))
        return std::unexpected(std::string("failed to open url: unsupported scheme"));
    if (auto opened = opener.open(*url); !opened)
        return std::unexpected("failed to open url: " + opened.error());
    return Json(nullptr);
}

}
