#pragma once
// A window's opening frame: its page's picture, drawn by the host from the first frame the
// window shows until the page itself has painted the same.
//
// The web engine needs its own processes started before a page paints, most of a second after
// the window shows; a window with an opening frame shows the page's picture meanwhile, then hands
// over to the page without a visible change. The splash window's frame is its page's background,
// logo, title and bar, read from the page itself (core/splash_picture.h).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quorix {

// Draws the window's CSS background (its colour and opening frame), and the picture of its page
// when the page is the splash, over everything in it, its web view included, until
// uncover_when_painted() hands over.
void cover_with_opening_frame(GtkWidget* window);

// Uncovers `window` once `view` (its web view) has loaded its page and drawn it: two animation
// frames after the load's end, when the page's picture has reached the window. A page whose
// picture the window drew is first brought to that picture: its opening animations are taken to
// their end. Also uncovers when the load fails, so an error never stays hidden behind the frame.
void uncover_when_painted(GtkWidget* window, WebKitWebView* view);

}
