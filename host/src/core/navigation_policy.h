#pragma once
// Where a window's page may go. The application's pages live on the private origin; a page that
// navigated elsewhere would lose the application and could be anything, so every other address
// either opens in the desktop's own handler or goes nowhere.

#include <string_view>

namespace quorix {

enum class NavigationVerdict {
    // Load it in the web view.
    Load,
    // Hand it to the desktop's opener and keep the page.
    OpenExternally,
    // Keep the page and do nothing else.
    Drop,
};

enum class NavigationTarget { SameView, NewWindow };
enum class NavigationTrigger { Person, Script };

struct NavigationRequest {
    std::string_view uri;
    NavigationTarget target { NavigationTarget::SameView };
    // Person: a link click or another user gesture. A script alone never opens the desktop's
    // handler, or a page could open browser windows at will.
    NavigationTrigger trigger { NavigationTrigger::Script };
};

// `page_origin` is the pages' origin with its trailing slash ("quorix://localhost/", or the
// development server's address in builds made for it).
NavigationVerdict decide_navigation(const NavigationRequest& request, std::string_view page_origin);

}
