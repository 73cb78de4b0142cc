/*
 * Checks the built-in application configuration against fixed values: the identity and its icon
 * list, the updater endpoint, the absent content security policy, embedded page sources and the
 * page origin. A second test checks both window definitions row by row from a table, checks the
 * flags they share outside it, and checks that an unknown label finds nothing.
 */
#include "core/app_config.h"

#include <gtest/gtest.h>

using namespace quorix;

TEST(AppConfig, IdentityAndUpdater)
{
    auto const& config = app_config();
    EXPECT_EQ(config.identity.product_name, "QUORIX");
    EXPECT_EQ(config.identity.version, "0.9.36");
    EXPECT_EQ(config.identity.identifier, "ru.quorix.desktop");
    // The icon count is exact, but only the first and last entries are compared.
    ASSERT_EQ(config.identity.icons.size(), 5u);
    EXPECT_EQ(config.identity.icons[0], "icons/32x32.png");
    EXPECT_EQ(config.identity.icons[4], "icons/icon.ico");
    EXPECT_TRUE(config.updater.endpoint.ends_with("/downloads/latest.json"));
    EXPECT_FALSE(config.content_security_policy);
    EXPECT_EQ(config.pages.kind, PageSourceKind::EmbeddedTable);
    EXPECT_EQ(config.page_origin, "quorix://localhost/");
}

// Rows differ only where the windows differ: the main one is resizable and starts hidden, while
// the splash is fixed-size, visible, undecorated, kept on top and left off the taskbar.
TEST(AppConfig, WindowDefinitions)
{
    struct Expected {
        std::string_view label, page;
        int width, height, min_width, min_height;
        bool resizable, visible, decorations, always_on_top, skip_taskbar;
    };
    Expected table[] = {
        { "main", "/workspace/", 1280, 800, 1024, 768, true, false, true, false, false },
        { "splash", "/splash.html", 460, 480, 460, 480, false, true, false, true, true },
    };
    // The count is exact, so the two table rows cover every defined window.
    ASSERT_EQ(app_config().windows.size(), 2u);
    for (auto const& row : table) {
        auto const* window = find_window_config(row.label);
        ASSERT_NE(window, nullptr) << row.label;
        EXPECT_EQ(window->page, row.page);
        EXPECT_EQ(window->title, "QUORIX");
        EXPECT_EQ(window->width, row.width);
        EXPECT_EQ(window->height, row.height);
        EXPECT_EQ(window->min_width, row.min_width);
        EXPECT_EQ(window->min_height, row.min_height);
        EXPECT_EQ(window->resizable, row.resizable);
        EXPECT_EQ(window->visible, row.visible);
        EXPECT_EQ(window->decorations, row.decorations);
        EXPECT_EQ(window->always_on_top, row.always_on_top);
        EXPECT_EQ(window->skip_taskbar, row.skip_taskbar);
        EXPECT_TRUE(window->centered && window->focus && window->shadow && window->create_at_start);
        EXPECT_TRUE(window->maximizable && window->minimizable && window->closable);
        EXPECT_FALSE(window->maximized || window->fullscreen || window->transparent);
        EXPECT_EQ(window->background.r, 0x0f);
        EXPECT_EQ(window->background.g, 0x0f);
        EXPECT_EQ(window->background.b, 0x23);
        EXPECT_EQ(window->background.a, 255);
    }
    // An unknown label yields nullptr rather than a default window.
    EXPECT_EQ(find_window_config("settings"), nullptr);
}
