/*
 * Supplies the consent dialog's two looks: a style sheet scoped to windows of the class
 * "quorix-consent", a mark colour for each look, and a test of whether the desktop prefers dark.
 * use_consent_dialog_styles installs the sheet on the default screen once, and it applies only
 * after the dialog gets "quorix-dark" or "quorix-light". consent_colors must be given the same
 * dark flag as that class, so the marks match the command box's background. system_prefers_dark
 * supplies that flag when the caller has no other source for it.
 */
#include "platform/linux/consent_dialog_look.h"

#include <gtk/gtk.h>

#include <string_view>

namespace quorix {

namespace {

// The application's palette (its panel, background, ink, muted text, strong line and warning
// colours), with every rule the theme would otherwise paint set here, so a dark desktop theme
// under a light application (or the reverse) never mixes into the dialog.
constexpr const char* kStyles = R"css(
.quorix-consent.quorix-dark, .quorix-consent.quorix-dark .dialog-action-area { background-color: #1a1b3a; color: #ffffff; }
.quorix-consent.quorix-dark label { color: #ffffff; }
.quorix-consent.quorix-dark .quorix-muted { color: #94a3b8; }
.quorix-consent.quorix-dark scrolledwindow.quorix-command, .quorix-consent.quorix-dark scrolledwindow.quorix-command viewport { background-color: #0f0f23; border-color: #3d4a68; }
.quorix-consent.quorix-dark label selection { background-color: #2563eb; color: #ffffff; }
.quorix-consent.quorix-dark button { background-image: none; background-color: #23254a; color: #ffffff; border: 1px solid #3d4a68; box-shadow: none; text-shadow: none; -gtk-icon-shadow: none; outline-color: #93c5fd; }
.quorix-consent.quorix-dark button:hover { background-color: #2c2f5c; }
.quorix-consent.quorix-dark button:active { background-color: #33376b; }
.quorix-consent.quorix-dark button:disabled, .quorix-consent.quorix-dark button:disabled label { background-color: #1a1b3a; color: #7c86a0; }
.quorix-consent.quorix-dark check { background-image: none; background-color: #0f0f23; border: 1px solid #94a3b8; color: #ffffff; box-shadow: none; }
.quorix-consent.quorix-dark check:checked { background-color: #2563eb; border-color: #2563eb; }
.quorix-consent.quorix-dark scrollbar { background-color: #0f0f23; border-color: #3d4a68; }
.quorix-consent.quorix-dark scrollbar slider { background-color: #94a3b8; }
.quorix-consent.quorix-dark expander arrow { color: #ffffff; }

.quorix-consent.quorix-light, .quorix-consent.quorix-light .dialog-action-area { background-color: #ffffff; color: #0f172a; }
.quorix-consent.quorix-light label { color: #0f172a; }
.quorix-consent.quorix-light .quorix-muted { color: #475569; }
.quorix-consent.quorix-light scrolledwindow.quorix-command, .quorix-consent.quorix-light scrolledwindow.quorix-command viewport { background-color: #f8fafc; border-color: #b6c2d4; }
.quorix-consent.quorix-light label selection { background-color: #2563eb; color: #ffffff; }
.quorix-consent.quorix-light button { background-image: none; background-color: #f1f5f9; color: #0f172a; border: 1px solid #b6c2d4; box-shadow: none; text-shadow: none; -gtk-icon-shadow: none; outline-color: #2563eb; }
.quorix-consent.quorix-light button:hover { background-color: #e2e8f0; }
.quorix-consent.quorix-light button:active { background-color: #cbd5e1; }
.quorix-consent.quorix-light button:disabled, .quorix-consent.quorix-light button:disabled label { background-color: #f8fafc; color: #8a94a6; }
.quorix-consent.quorix-light check { background-image: none; background-color: #ffffff; border: 1px solid #475569; color: #ffffff; box-shadow: none; }
.quorix-consent.quorix-light check:checked { background-color: #2563eb; border-color: #2563eb; }
.quorix-consent.quorix-light scrollbar { background-color: #f1f5f9; border-color: #b6c2d4; }
.quorix-consent.quorix-light scrollbar slider { background-color: #64748b; }
.quorix-consent.quorix-light expander arrow { color: #0f172a; }

.quorix-consent .quorix-reason { font-weight: bold; }
.quorix-consent scrollbar slider { min-width: 8px; min-height: 24px; }
)css";

// Pango takes 16-bit channels, so each 8-bit channel is written into both bytes: 0xf5 becomes
// 0xf5f5, and the three values give the hex colour named beside them.
constexpr ConsentColors kDark { .mark = { 0xf5f5, 0xb9b9, 0x4a4a } }; // #f5b94a on #0f0f23
constexpr ConsentColors kLight { .mark = { 0xb4b4, 0x5353, 0x0909 } }; // #b45309 on #f8fafc

// True for theme names such as "Theme-dark", "Theme:dark" or "Theme-Dark". Only these three
// endings match, so "Theme-DARK" counts as light.
bool ends_with_dark(std::string_view name)
{
    return name.size() >= 5 && (name.ends_with("-dark") || name.ends_with(":dark") || name.ends_with("-Dark"));
}

}

// Returns a reference to a constant of this file, which stays valid for the whole run.
const ConsentColors& consent_colors(bool dark)
{
    return dark ? kDark : kLight;
}

void use_consent_dialog_styles()
{
    // A plain static flag, so every call is expected on the one GTK thread. It is set before the
    // provider is built, so later calls add no second copy of the sheet.
    static bool added = false;
    if (added)
        return;
    added = true;
    GtkCssProvider* provider = gtk_css_provider_new();
    // A length of -1 reads the text up to its terminating null. Parse errors are not reported,
    // because the error argument is null.
    gtk_css_provider_load_from_data(provider, kStyles, -1, nullptr);
    // Application priority ranks these rules above the desktop theme's, so the palette wins
    // wherever both set a property.
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
        GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen keeps its own reference to the provider, so dropping this one leaves the sheet in
    // force.
    g_object_unref(provider);
}

bool system_prefers_dark()
{
    GtkSettings* settings = gtk_settings_get_default();
    // With no default settings object, the answer falls back to light.
    if (!settings)
        return false;
    gboolean prefer_dark = FALSE;
    gchar* theme = nullptr;
    // Reads both properties in one call. The theme name comes back as a newly allocated copy,
    // which is freed below.
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme, nullptr);
    // Either sign alone means dark: the toolkit's preference flag, or a theme name with a dark
    // ending. A null name counts as not dark.
    bool dark = prefer_dark || (theme && ends_with_dark(theme));
    g_free(theme);
    return dark;
}

}
