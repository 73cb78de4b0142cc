#include "core/navigation_policy.h"

#include "core/external_url.h"

#include <string>

namespace quorix {

NavigationVerdict decide_navigation(const NavigationRequest& request, std::string_view page_origin)
{
    auto uri = request.uri;
    bool same_view = request.target == NavigationTarget::SameView;
    if (same_view) {
        if (!page_origin.empty() && uri.starts_with(page_origin))
            return NavigationVerdict::Load;
        // The pages' own blobs (a file being saved) and the inert empty documents of frames.
        std::string own_blob = "blob:" + std::string(page_origin);
        if ((!page_origin.empty() && uri.starts_with(own_blob)) || uri == "about:blank" || uri == "about:srcdoc")
            return NavigationVerdict::Load;
    }
    // The host has no second window for a page of its own; anything else a person asked for goes
    // to the desktop, through the same filter as open_external.
    if (is_openable_external_url(uri) && request.trigger == NavigationTrigger::Person)
        return NavigationVerdict::OpenExternally;
    // file:// (a file dropped on the window), data:, javascript:, other schemes, and web
    // addresses no person asked for.
    return NavigationVerdict::Drop;
}

}
