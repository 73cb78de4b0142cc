#pragma once
// The splash page's picture once its opening animations have run: its logo, its title and the
// track of its progress bar, read from the page's own markup and style sheet.
//
// The splash window draws this picture itself from its first frame, long before the web engine
// has started, and the page is brought to the same picture before it is shown (opening_frame.h).
// Read from the page rather than copied, the two cannot drift apart when the page changes.
//
// Only what the page's layout needs is read: the first <svg> (the logo) with its box from the
// ".art" rule, the texts of ".name" and ".subtitle" laid out in the ".title" row, and the ".bar"
// below them, all in a column centred in the window (the page's body). Every value the drawing
// needs must be there: a page that lacks one is not drawn at all rather than drawn wrong.

#include <expected>
#include <string>
#include <string_view>

namespace quorix {

struct CssColor {
    double r { 0 }, g { 0 }, b { 0 }, a { 1 };
};

struct SplashText {
    std::string text;
    double font_size { 0 };       // px
    int font_weight { 400 };
    double letter_spacing { 0 };  // px after every character, the last one included
    double margin_right { 0 };    // px; negative takes the last letter spacing back
    CssColor color;
};

struct SplashPicture {
    // The logo as a standalone SVG document.
    std::string svg;
    // Style sheets for the logo's parts whose animation repeats for ever: the page starts those
    // again from their first keyframe when it takes over (`svg_moving_style`); with less motion
    // they do not repeat and rest in their own rule's style (`svg_resting_style`).
    std::string svg_moving_style;
    std::string svg_resting_style;
    double art_width { 0 }, art_height { 0 };
    // The page's font families in order of preference, comma-separated, without quotes.
    std::string font_family;
    SplashText name, subtitle;
    double title_gap { 0 }, title_margin_top { 0 };
    double bar_width { 0 }, bar_height { 0 }, bar_margin_top { 0 }, bar_radius { 0 };
    CssColor bar_color;
};

// Reads the picture from the splash page's HTML. Fails with the first missing or unreadable
// piece, named.
std::expected<SplashPicture, std::string> read_splash_picture(std::string_view html);

}
