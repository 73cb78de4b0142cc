#pragma once
// The consent dialog's two looks, in the application's own colours, so that the dialog belongs
// to the window it appears over whichever look the person chose there.

#include <cstdint>

namespace quorix {

struct ConsentColor {
    std::uint16_t red, green, blue; // 16 bits a channel, as Pango takes them
};

struct ConsentColors {
    // Line-break, tab and blank marks and escapes inside a command: apart from the command's
    // own characters, and readable on the command's background (4.5:1 or more).
    ConsentColor mark;
};

const ConsentColors& consent_colors(bool dark);

// Adds the dialog's style sheet to the screen once; it styles only windows of the class
// "quorix-consent" (with "quorix-dark" or "quorix-light").
void use_consent_dialog_styles();

// Whether the desktop asks for dark windows (the toolkit's dark preference or a dark theme), as
// the web engine itself decides for a page that follows the system.
bool system_prefers_dark();

}
