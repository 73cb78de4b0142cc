#pragma once
// The host's configuration: fixed when the executable is built, read-only afterwards.

#include <cstdint>
#include <span>
#include <string_view>

namespace quorix {

struct Rgba {
    std::uint8_t r, g, b, a;
};

struct WindowConfig {
    std::string_view label;
    std::string_view page;
    std::string_view title;
    int width;
    int height;
    int min_width;
    int min_height;
    bool resizable;
    bool centered;
    bool visible;
    bool decorations;
    bool always_on_top;
    bool skip_taskbar;
    bool focus;
    bool maximizable;
    bool minimizable;
    bool closable;
    bool maximized;
    bool fullscreen;
    bool transparent;
    bool shadow;
    Rgba background;
    // A CSS image the window shows over its background colour from its first frame until its
    // page has painted: the page's own opening frame, so the window opens with what the page
    // will show instead of a flat colour while the web engine starts. Empty for none.
    std::string_view opening_frame;
    bool file_drop_handling;
    bool create_at_start;
};

enum class PageSourceKind { EmbeddedTable, DevServer };

struct PageSource {
    PageSourceKind kind;
    // For the embedded table: the static export folder the build embeds.
    // For the development server: the address it answers on.
    std::string_view location;
};

struct UpdaterConfig {
    std::string_view endpoint;
    std::string_view public_key;
};

struct AppIdentity {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    std::span<const std::string_view> icons;
};

struct AppConfig {
    AppIdentity identity;
    std::span<const WindowConfig> windows;
    UpdaterConfig updater;
    PageSource pages;
    // The private origin pages are served from, with its trailing slash.
    std::string_view page_origin;
    // No content security policy header is added to served pages.
    bool content_security_policy;
};

const AppConfig& app_config();
const WindowConfig* find_window_config(std::string_view label);

}
