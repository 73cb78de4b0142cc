#include "platform/linux/opening_frame.h"

#include "platform/linux/web_engine.h"

namespace quorix {

namespace {

constexpr const char* kCoverKey = "quorix-opening-frame";

// Resolves once the page has produced two frames: the first after the load is the one the load
// laid out, and the second starts only after the first has been handed to the window.
constexpr const char* kTwoFrames = "await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));";

gboolean draw_cover(GtkWidget* window, cairo_t* cr, gpointer)
{
    gtk_render_background(gtk_widget_get_style_context(window), cr, 0, 0,
        gtk_widget_get_allocated_width(window), gtk_widget_get_allocated_height(window));
    return FALSE;
}

void uncover(GtkWidget* widget)
{
    auto* window = gtk_widget_get_toplevel(widget);
    if (!GTK_IS_WINDOW(window))
        return;
    auto handler = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(window), kCoverKey));
    if (!handler)
        return;
    g_object_set_data(G_OBJECT(window), kCoverKey, nullptr);
    g_signal_handler_disconnect(window, handler);
    gtk_widget_queue_draw(window);
}

void on_frames_drawn(GObject* view, GAsyncResult* result, gpointer)
{
    // Whatever the script answered (an error too, say the page went away meanwhile), the page
    // has had its chance to paint.
    if (auto* value = web_engine().webkit_web_view_call_async_javascript_function_finish(reinterpret_cast<WebKitWebView*>(view), result, nullptr))
        g_object_unref(value);
    uncover(GTK_WIDGET(view));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer)
{
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
    web_engine().webkit_web_view_call_async_javascript_function(view, kTwoFrames, -1, nullptr, nullptr, nullptr,
        nullptr, on_frames_drawn, nullptr);
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar*, GError*, gpointer)
{
    uncover(GTK_WIDGET(view));
    return FALSE;
}

}

void cover_with_opening_frame(GtkWidget* window)
{
    // After the window's own drawing, which draws the web view: the frame lies on top.
    auto handler = g_signal_connect_after(window, "draw", G_CALLBACK(draw_cover), nullptr);
    g_object_set_data(G_OBJECT(window), kCoverKey, GSIZE_TO_POINTER(handler));
}

void uncover_when_painted(GtkWidget* window, WebKitWebView* view)
{
    if (!g_object_get_data(G_OBJECT(window), kCoverKey))
        return;
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
}

}
