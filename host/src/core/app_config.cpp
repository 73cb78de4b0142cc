/*
 * Holds the host's whole configuration as one constant object built at compile time. The window
 * and icon lists are static arrays that the object views through spans. app_config answers that
 * object by reference, and find_window_config searches its window list by label. Macros from the
 * build settings supply the version and the update endpoint and key, and choose between the
 * development server and the embedded page table.
 */
#include "core/app_config.h"

#include "core/build_settings.h"

namespace quorix {

namespace {

// Both windows use this background colour.
constexpr Rgba kBackground { 0x0f, 0x0f, 0x23, 255 };

// The splash page's background, which is all that page draws before its animation begins.
constexpr std::string_view kSplashOpeningFrame = "radial-gradient(circle at 50% 0%, #17172f 0%, #0f0f23 70%)";

constexpr std::string_view kIcons[] {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico",
};

// Both windows are created at start-up, but only the splash starts visible. Main stays hidden
// until finish_splash shows it and closes the splash. The splash cannot change size: it is not
// resizable and its minimum equals its size.
constexpr WindowConfig kWindows[] {
    {
        .label = "main",
        .page = "/workspace/",
        .title = "QUORIX",
        .width = 1280,
        .height = 800,
        .min_width = 1024,
        .min_height = 768,
        .resizable = true,
        .centered = true,
        .visible = false,
        .decorations = true,
        .always_on_top = false,
        .skip_taskbar = false,
        .focus = true,
        .maximizable = true,
        .minimizable = true,
        .closable = true,
        .maximized = false,
        .fullscreen = false,
        .transparent = false,
        .shadow = true,
        .background = kBackground,
        .opening_frame = {},
        .file_drop_handling = true,
        .create_at_start = true,
    },
    {
        .label = "splash",
        .page = "/splash.html",
        .title = "QUORIX",
        .width = 460,
        .height = 480,
        .min_width = 460,
        .min_height = 480,
        .resizable = false,
        .centered = true,
        .visible = true,
        .decorations = false,
        .always_on_top = true,
        .skip_taskbar = true,
        .focus = true,
        .maximizable = true,
        .minimizable = true,
        .closable = true,
        .maximized = false,
        .fullscreen = false,
        .transparent = false,
        .shadow = true,
        .background = kBackground,
        .opening_frame = kSplashOpeningFrame,
        .file_drop_handling = true,
        .create_at_start = true,
    },
};

// The endpoint joins adjacent string literals, so QUORIX_SERVICE_ORIGIN must expand to a string
// literal. In development-server builds the same address is both the page source and the page
// origin. Otherwise pages come from the embedded table and the origin is the private scheme, again
// with the trailing slash that navigation checks match on.
constexpr AppConfig kConfig {
    .identity = {
        .product_name = "QUORIX",
        .version = QUORIX_VERSION,
        .identifier = "ru.quorix.desktop",
        .icons = kIcons,
    },
    .windows = kWindows,
    .updater = {
        .endpoint = QUORIX_SERVICE_ORIGIN "/downloads/latest.json",
        .public_key = QUORIX_UPDATE_PUBKEY,
    },
#if QUORIX_DEV_SERVER
    .pages = { PageSourceKind::DevServer, "http://127.0.0.1:3000/" },
    .page_origin = "http://127.0.0.1:3000/",
#else
    .pages = { PageSourceKind::EmbeddedTable, "../web/out" },
    .page_origin = "quorix://localhost/",
#endif
    .content_security_policy = false,
};

}

// The object is static, so the reference stays valid for the whole program.
const AppConfig& app_config()
{
    return kConfig;
}

// A linear, case-sensitive exact match over the window list. The pointer points into the static
// array, and null means no window has that label.
const WindowConfig* find_window_config(std::string_view label)
{
    for (auto const& window : kConfig.windows) {
        if (window.label == label)
            return &window;
    }
    return nullptr;
}

}
