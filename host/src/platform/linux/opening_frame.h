#pragma once
// A window's opening frame: its page's first picture, drawn by the toolkit from the first frame
// the window shows until the page itself has painted.
//
// The web engine needs its own processes started before a page paints; a window with an opening
// frame shows that frame meanwhile, then hands over to the page without a visible change.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quorix {

// Draws the window's CSS background (its colour and opening frame) over everything in it,
// its web view included, until uncover_when_painted() hands over.
void cover_with_opening_frame(GtkWidget* window);

// Uncovers `window` once `view` (its web view) has loaded its page and drawn it: two animation
// frames after the load's end, when the page's first picture has reached the window. Also
// uncovers when the load fails, so an error never stays hidden behind the frame.
void uncover_when_painted(GtkWidget* window, WebKitWebView* view);

}
