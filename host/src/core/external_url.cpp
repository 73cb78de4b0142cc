/*
 * The scheme is lowercased before comparing, so "HTTPS:" passes. mailto accepts anything after the
 * colon, while http and https need "://" and at least one further character.
 */
#include "core/external_url.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quorix {

bool is_openable_external_url(std::string_view url)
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
