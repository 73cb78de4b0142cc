#include "commands/open_external.h"

#include <algorithm>
#include <cctype>

namespace quorix {

namespace {

bool has_allowed_scheme(std::string_view url)
{
    auto colon = url.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string scheme(url.substr(0, colon));
    std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme == "mailto")
        return true;
    // Web addresses must name a host.
    return (scheme == "http" || scheme == "https") && url.substr(colon).starts_with("://") && url.size() > colon + 3;
}

}

CommandResult open_external(UrlOpener& opener, const Json& args)
{
    auto url = string_argument(args, "open_external", "url");
    if (!url)
        return std::unexpected(url.error());
    if (!has_allowed_scheme(*url))
        return std::unexpected(std::string("failed to open url: unsupported scheme"));
    if (auto opened = opener.open(*url); !opened)
        return std::unexpected("failed to open url: " + opened.error());
    return Json(nullptr);
}

}
