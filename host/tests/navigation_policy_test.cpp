// Where a window's page may go: its own origin stays, web and mail addresses a person asked for go
// to the desktop, everything else goes nowhere.

#include "core/navigation_policy.h"

#include <gtest/gtest.h>

using namespace quorix;

namespace {

TEST(NavigationPolicy, PagesStayOnTheirOriginAndOnlyAPersonOpensTheDesktopsHandler)
{
    using enum NavigationVerdict;
    using enum NavigationTarget;
    using enum NavigationTrigger;
    struct Case {
        std::string_view uri;
        NavigationTarget target;
        NavigationTrigger trigger;
        NavigationVerdict verdict;
    };
    Case cases[] = {
        { "quorix://localhost/workspace/", SameView, Script, Load },
        { "quorix://localhost/login?next=1#x", SameView, Person, Load },
        { "blob:quorix://localhost/5d0c-11", SameView, Person, Load },
        { "about:blank", SameView, Script, Load },
        // Lookalikes of the origin are other addresses.
        { "quorix://localhost.evil/", SameView, Script, Drop },
        { "quorix://localhostx/", SameView, Person, Drop },
        { "quorix://other/", SameView, Person, Drop },
        { "blob:https://evil.example/1", SameView, Person, Drop },
        // A person's link to the web or to mail opens outside; a script's goes nowhere.
        { "https://quorix.ru/pay?id=1", SameView, Person, OpenExternally },
        { "http://127.0.0.1:8787/", SameView, Person, OpenExternally },
        { "mailto:support@quorix.ru", NewWindow, Person, OpenExternally },
        { "https://quorix.ru/", NewWindow, Person, OpenExternally },
        { "https://quorix.ru/", SameView, Script, Drop },
        { "https://quorix.ru/", NewWindow, Script, Drop },
        // The pages' own origin never opens a second window.
        { "quorix://localhost/legal/terms", NewWindow, Person, Drop },
        // A file dropped on the window, and schemes the desktop must not be handed.
        { "file:///home/u/notes.html", SameView, Person, Drop },
        { "file:///etc/passwd", SameView, Script, Drop },
        { "data:text/html,<script>1</script>", SameView, Person, Drop },
        { "javascript:alert(1)", SameView, Person, Drop },
        { "tel:+7000", SameView, Person, Drop },
        { "https:relative", SameView, Person, Drop },
        { "ftp://example.org/", SameView, Person, Drop },
        { "", SameView, Person, Drop },
    };
    for (auto const& c : cases) {
        auto verdict = decide_navigation({ .uri = c.uri, .target = c.target, .trigger = c.trigger }, "quorix://localhost/");
        EXPECT_EQ(verdict, c.verdict) << c.uri << (c.target == NewWindow ? " (new window)" : "") << (c.trigger == Person ? " by a person" : " by a script");
    }
}

TEST(NavigationPolicy, TheDevelopmentServerIsTheOriginOfBuildsMadeForIt)
{
    constexpr std::string_view dev = "http://127.0.0.1:3000/";
    EXPECT_EQ(decide_navigation({ .uri = "http://127.0.0.1:3000/workspace/" }, dev), NavigationVerdict::Load);
    EXPECT_EQ(decide_navigation({ .uri = "http://127.0.0.1:30000/" }, dev), NavigationVerdict::Drop);
    EXPECT_EQ(decide_navigation({ .uri = "quorix://localhost/" }, dev), NavigationVerdict::Drop);
}

}
