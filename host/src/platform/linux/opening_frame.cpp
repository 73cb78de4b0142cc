#include "platform/linux/opening_frame.h"

#include "core/app_config.h"
#include "core/page_server.h"
#include "core/splash_picture.h"
#include "platform/linux/splash_picture_painter.h"
#include "platform/linux/web_engine.h"

#include <cstdio>
#include <memory>
#include <string>

namespace quorix {

namespace {

constexpr const char* kCoverKey = "quorix-opening-frame";
constexpr const char* kPictureKey = "quorix-opening-picture";

// Resolves once the page has produced two frames: the first after the load is the one the load
// laid out, and the second starts only after the first has been handed to the window.
constexpr const char* kTwoFrames = "await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));";

// The same, once the page shows the picture the window drew over it: its opening animations
// are taken to their end, and those that repeat for ever to the beginning of their first turn.
// The page then goes on from that picture, with no step at the hand-over and its progress bar
// moving at once.
constexpr const char* kSettleThenTwoFrames =
    "for (const animation of document.getAnimations()) {"
    "  if (!animation.effect) continue;"
    "  const timing = animation.effect.getComputedTiming();"
    "  animation.currentTime = Number.isFinite(timing.endTime) ? timing.endTime : timing.delay;"
    "}"
    "await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));";

// What the window draws over its background until the page takes over: its page's picture when
// the page is one the host can draw (the splash), else nothing.
struct OpeningPicture {
    bool read { false };
    std::unique_ptr<SplashPicturePainter> painter;
};

// Read at the window's first frame, when the window carries its label, from the same page table
// the web view loads the page from.
std::unique_ptr<SplashPicturePainter> read_picture(GtkWidget* window)
{
    auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(window), "quorix-label"));
    auto const* config = label ? find_window_config(label) : nullptr;
    if (!config)
        return nullptr;
    auto page = serve_page_file(config->page);
    if (!page || page->key != config->page)
        return nullptr;
    auto picture = read_splash_picture(std::string_view(reinterpret_cast<const char*>(page->bytes.data()), page->bytes.size()));
    if (!picture) {
        std::fprintf(stderr, "quorix: the window %s opens with its background alone: %s\n", label, picture.error().c_str());
        return nullptr;
    }
    // The desktop's "reduce animations" is what the engine tells pages as a wish for less motion.
    gboolean animations = TRUE;
    g_object_get(gtk_widget_get_settings(window), "gtk-enable-animations", &animations, nullptr);
    auto painter = SplashPicturePainter::make(std::move(*picture), animations ? SplashMotion::Full : SplashMotion::Reduced);
    if (!painter) {
        std::fprintf(stderr, "quorix: the window %s opens with its background alone: %s\n", label, painter.error().c_str());
        return nullptr;
    }
    return std::move(*painter);
}

OpeningPicture& picture_of(GtkWidget* window)
{
    auto* picture = static_cast<OpeningPicture*>(g_object_get_data(G_OBJECT(window), kPictureKey));
    if (!picture) {
        picture = new OpeningPicture;
        g_object_set_data_full(G_OBJECT(window), kPictureKey, picture, [](gpointer data) { delete static_cast<OpeningPicture*>(data); });
    }
    return *picture;
}

gboolean draw_cover(GtkWidget* window, cairo_t* cr, gpointer)
{
    auto width = gtk_widget_get_allocated_width(window), height = gtk_widget_get_allocated_height(window);
    gtk_render_background(gtk_widget_get_style_context(window), cr, 0, 0, width, height);
    auto& picture = picture_of(window);
    if (!picture.read) {
        picture.read = true;
        picture.painter = read_picture(window);
    }
    if (picture.painter)
        picture.painter->paint(cr, width, height);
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
    g_object_set_data(G_OBJECT(window), kPictureKey, nullptr);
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
    auto* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    auto* picture = GTK_IS_WINDOW(window) ? static_cast<OpeningPicture*>(g_object_get_data(G_OBJECT(window), kPictureKey)) : nullptr;
    auto const* script = picture && picture->painter ? kSettleThenTwoFrames : kTwoFrames;
    web_engine().webkit_web_view_call_async_javascript_function(view, script, -1, nullptr, nullptr, nullptr,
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
