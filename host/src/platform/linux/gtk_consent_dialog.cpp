#include "platform/linux/gtk_consent_dialog.h"

#include "core/consent_answer_guard.h"
#include "platform/linux/consent_dialog_look.h"
#include "platform/linux/web_engine.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <future>
#include <string_view>
#include <utility>

namespace quorix {

namespace {

// The label the shell gives its main window (see gtk_shell.cpp).
constexpr std::string_view kMainWindowLabel = "main";
constexpr int kWidestCommand = 600;
constexpr int kNarrowestCommand = 240;
constexpr int kTallestCommand = 320;
constexpr int kShortestCommand = 48;
// The list of remembered commands, when opened, scrolls past this height.
constexpr int kRememberedListHeight = 120;
// Room kept free around the dialog on the screen, for the window's frame and the panels.
constexpr int kScreenMargin = 48;
// How long the page may take to say which look it shows before the system's is taken.
constexpr guint kLookQueryMs = 400;

struct PendingConsent {
    ConsentPrompt prompt;
    std::promise<ConsentReply> answer;
    bool settled { false };
    guint timer { 0 };
    guint arm_timer { 0 };
    GtkWidget* dialog { nullptr };
    GtkWidget* allow_button { nullptr };
    GtkWidget* remember { nullptr };
    GtkWidget* remembered_expander { nullptr };
    std::size_t remembered_left { 0 };
    ConsentAnswerGuard guard;

    void settle(ConsentAnswer value)
    {
        if (settled)
            return;
        settled = true;
        if (timer)
            g_source_remove(std::exchange(timer, 0));
        if (arm_timer)
            g_source_remove(std::exchange(arm_timer, 0));
        bool ticked = remember && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(remember));
        answer.set_value(ConsentReply { value, value == ConsentAnswer::Allow && ticked });
    }
};

GtkWindow* main_window()
{
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(item->data), "quorix-label"));
        if (label && label == kMainWindowLabel)
            found = GTK_WINDOW(item->data);
    }
    g_list_free(windows);
    return found;
}

// The part of the screen the dialog may use: the work area of the main window's monitor.
GdkRectangle work_area(GtkWindow* parent)
{
    GdkRectangle area { 0, 0, 1024, 768 };
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(parent));
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(parent));
    GdkMonitor* monitor = window ? gdk_display_get_monitor_at_window(display, window) : gdk_display_get_primary_monitor(display);
    if (!monitor)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor)
        gdk_monitor_get_workarea(monitor, &area);
    return area;
}

GtkWidget* wrapped_label(const std::string& text)
{
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 70);
    return label;
}

// A command or a folder: each line kept left to right in isolation, its marks in their own
// colour, monospace, broken anywhere but never with an added hyphen (which would be a character
// that is not there), selectable so it can be copied.
GtkWidget* shown_label(const ShownCommand& shown, const ConsentColors& colors, int width)
{
    auto drawn = drawn_command(shown);
    GtkWidget* label = gtk_label_new(drawn.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_CHAR);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    // A selectable label takes the focus first and selects itself; the focus belongs on Deny.
    gtk_widget_set_can_focus(label, FALSE);
    gtk_widget_set_direction(label, GTK_TEXT_DIR_LTR);
    gtk_widget_set_size_request(label, width, -1);
    gtk_widget_set_valign(label, GTK_ALIGN_START);
    gtk_style_context_add_class(gtk_widget_get_style_context(label), "quorix-shown");
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    pango_attr_list_insert(attributes, pango_attr_family_new("monospace"));
    for (auto [begin, end] : drawn.marks) {
        auto* foreground = pango_attr_foreground_new(colors.mark.red, colors.mark.green, colors.mark.blue);
        foreground->start_index = static_cast<guint>(begin);
        foreground->end_index = static_cast<guint>(end);
        pango_attr_list_insert(attributes, foreground);
        auto* weight = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
        weight->start_index = static_cast<guint>(begin);
        weight->end_index = static_cast<guint>(end);
        pango_attr_list_insert(attributes, weight);
    }
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
    return label;
}

// The height `label` needs at its width. GTK 3's scroller does not ask a wrapping label for its
// height at the scroller's width and would cut a long command off unseen, so it is measured here.
// GTK 3 quirk: GTK 4 measures wrapped labels in scrollers; this goes when the host moves to it.
int wrapped_height(GtkWidget* label, int width)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(label, gtk_label_get_text(GTK_LABEL(label)));
    pango_layout_set_attributes(layout, gtk_label_get_attributes(GTK_LABEL(label)));
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
    int measured_width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &measured_width, &height);
    g_object_unref(layout);
    return height;
}

// The command in a scroller whose bar is always drawn when the command is taller than the box.
GtkWidget* command_scroller(GtkWidget* label)
{
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    // Overlay bars show only while the pointer moves over them; a person must see at once that
    // there is more below.
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller), FALSE);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_style_context_add_class(gtk_widget_get_style_context(scroller), "quorix-command");
    gtk_container_add(GTK_CONTAINER(scroller), label);
    return scroller;
}

// Keys down on the keyboard now, by hardware key code. Only the X11 backend is asked: under
// Wayland the compositor repeats no key into a window that got the focus while it was held.
std::set<unsigned> keys_held(GtkWidget* widget)
{
    std::set<unsigned> held;
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (!GDK_IS_X11_DISPLAY(display))
        return held;
    char keys[32] {};
    XQueryKeymap(GDK_DISPLAY_XDISPLAY(display), keys);
    for (unsigned code = 0; code < 256; ++code) {
        if (keys[code / 8] & (1 << (code % 8)))
            held.insert(code);
    }
    return held;
}

gboolean on_allow_armed(gpointer data)
{
    auto* pending = static_cast<PendingConsent*>(data);
    auto now = ConsentAnswerGuard::Clock::now();
    if (!pending->guard.allow_from())
        return G_SOURCE_REMOVE;
    if (!pending->guard.allow_counts(now)) {
        // Woken a moment early: wait out the rest.
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(*pending->guard.allow_from() - now);
        pending->arm_timer = g_timeout_add(static_cast<guint>(std::max<long>(wait.count(), 1)), on_allow_armed, pending);
        return G_SOURCE_REMOVE;
    }
    pending->arm_timer = 0;
    gtk_widget_set_sensitive(pending->allow_button, TRUE);
    return G_SOURCE_REMOVE;
}

// Starts the wait for Allow over, from what the guard knows now.
void wait_for_allow(PendingConsent* pending)
{
    if (pending->arm_timer)
        g_source_remove(std::exchange(pending->arm_timer, 0));
    auto from = pending->guard.allow_from();
    if (!from)
        return;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(*from - ConsentAnswerGuard::Clock::now());
    pending->arm_timer = g_timeout_add(static_cast<guint>(std::max<long>(wait.count(), 0)), on_allow_armed, pending);
}

gboolean on_focus_in(GtkWidget* dialog, GdkEventFocus*, gpointer data)
{
    auto* pending = static_cast<PendingConsent*>(data);
    pending->guard.focused(ConsentAnswerGuard::Clock::now(), keys_held(dialog));
    wait_for_allow(pending);
    return FALSE;
}

// The first drawing puts the dialog on screen; the toolkit may take a while to lay out a long
// command, and the wait for Allow only starts once the person can see it.
gboolean on_drawn(GtkWidget* dialog, cairo_t*, gpointer data)
{
    auto* pending = static_cast<PendingConsent*>(data);
    pending->guard.shown(ConsentAnswerGuard::Clock::now());
    g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(on_drawn), data);
    wait_for_allow(pending);
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer data)
{
    auto* pending = static_cast<PendingConsent*>(data);
    pending->guard.blurred();
    if (pending->arm_timer)
        g_source_remove(std::exchange(pending->arm_timer, 0));
    gtk_widget_set_sensitive(pending->allow_button, FALSE);
    return FALSE;
}

// A key held when the dialog got the focus, and its repeats, answer nothing: the dialog never
// sees them, neither as Escape or Enter nor as Alt+A.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* pending = static_cast<PendingConsent*>(data);
    return pending->guard.key_counts(event->hardware_keycode) ? FALSE : TRUE;
}

gboolean on_key_release(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* pending = static_cast<PendingConsent*>(data);
    bool was_held = !pending->guard.key_counts(event->hardware_keycode);
    pending->guard.key_released(event->hardware_keycode);
    return was_held ? TRUE : FALSE;
}

void on_response(GtkDialog* dialog, gint response, gpointer data)
{
    auto* pending = static_cast<PendingConsent*>(data);
    bool allow = response == GTK_RESPONSE_ACCEPT;
    // The button stays insensitive until Allow counts; this holds for any other way to the
    // response as well.
    if (allow && !pending->guard.allow_counts(ConsentAnswerGuard::Clock::now()))
        return;
    pending->settle(allow ? ConsentAnswer::Allow : ConsentAnswer::Deny);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Closing the main window destroys the dialog with it; that is a Deny.
void on_destroyed(GtkWidget*, gpointer data)
{
    auto* pending = static_cast<PendingConsent*>(data);
    pending->settle(ConsentAnswer::Deny);
    delete pending;
}

gboolean on_timeout(gpointer data)
{
    auto* pending = static_cast<PendingConsent*>(data);
    pending->timer = 0;
    pending->settle(ConsentAnswer::Deny);
    gtk_widget_destroy(pending->dialog);
    return G_SOURCE_REMOVE;
}

struct ForgetRow {
    PendingConsent* pending;
    std::size_t index;
    GtkWidget* row;
};

void on_forget_clicked(GtkButton*, gpointer data)
{
    auto* forget = static_cast<ForgetRow*>(data);
    auto* pending = forget->pending;
    auto const& section = *pending->prompt.remembered;
    if (section.forget)
        section.forget(forget->index);
    gtk_widget_destroy(forget->row);
    --pending->remembered_left;
    std::string title = section.title + " (" + std::to_string(pending->remembered_left) + ")";
    gtk_expander_set_label(GTK_EXPANDER(pending->remembered_expander), title.c_str());
}

// The commands always allowed in this folder, each with its button to stop allowing it.
GtkWidget* remembered_section(PendingConsent* pending, const ConsentColors& colors, int width)
{
    auto const& section = *pending->prompt.remembered;
    pending->remembered_left = section.commands.size();
    std::string title = section.title + " (" + std::to_string(section.commands.size()) + ")";
    GtkWidget* expander = gtk_expander_new(title.c_str());
    pending->remembered_expander = expander;
    GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_widget_set_margin_top(rows, 4);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller), FALSE);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), kRememberedListHeight);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    for (std::size_t i = 0; i < section.commands.size(); ++i) {
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
        GtkWidget* label = shown_label(section.commands[i], colors, -1);
        gtk_label_set_line_wrap(GTK_LABEL(label), FALSE);
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        gtk_widget_set_hexpand(label, TRUE);
        gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
        gtk_widget_set_tooltip_text(label, shown_plain_text(section.commands[i]).c_str());
        GtkWidget* remove = gtk_button_new_with_label(pending->prompt.remembered->remove.c_str());
        auto* forget = new ForgetRow { pending, i, row };
        g_signal_connect_data(remove, "clicked", G_CALLBACK(on_forget_clicked), forget,
            [](gpointer data, GClosure*) { delete static_cast<ForgetRow*>(data); }, GConnectFlags {});
        gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
        gtk_box_pack_end(GTK_BOX(row), remove, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(rows), row, FALSE, FALSE, 0);
    }
    gtk_widget_set_size_request(scroller, width, -1);
    gtk_container_add(GTK_CONTAINER(scroller), rows);
    gtk_container_add(GTK_CONTAINER(expander), scroller);
    // GTK 3 quirk: a closed expander still lets the focus into its child, so Tab could reach a
    // Remove button the person cannot see. The list is shown, and reachable, only while open.
    gtk_widget_show_all(scroller);
    gtk_widget_set_no_show_all(scroller, TRUE);
    gtk_widget_hide(scroller);
    g_signal_connect(expander, "notify::expanded", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer child) {
        gtk_widget_set_visible(GTK_WIDGET(child), gtk_expander_get_expanded(GTK_EXPANDER(object)));
    }), scroller);
    return expander;
}

void build_dialog(PendingConsent* pending, GtkWindow* parent, bool dark)
{
    auto const& prompt = pending->prompt;
    auto const& colors = consent_colors(dark);
    use_consent_dialog_styles();
    GdkRectangle area = work_area(parent);
    int width = std::clamp(area.width - kScreenMargin * 2, kNarrowestCommand, kWidestCommand);

    GtkWidget* dialog = gtk_dialog_new();
    pending->dialog = dialog;
    gtk_style_context_add_class(gtk_widget_get_style_context(dialog), "quorix-consent");
    gtk_style_context_add_class(gtk_widget_get_style_context(dialog), dark ? "quorix-dark" : "quorix-light");
    gtk_window_set_title(GTK_WINDOW(dialog), prompt.title.c_str());
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);

    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(content), 16);
    gtk_box_set_spacing(GTK_BOX(content), 8);

    GtkWidget* reason = wrapped_label(prompt.reason);
    gtk_style_context_add_class(gtk_widget_get_style_context(reason), "quorix-reason");
    gtk_box_pack_start(GTK_BOX(content), reason, FALSE, FALSE, 0);

    GtkWidget* heading = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    GtkWidget* question = wrapped_label(prompt.question);
    gtk_box_pack_start(GTK_BOX(heading), question, TRUE, TRUE, 0);
    GtkWidget* counts = gtk_label_new(prompt.counts.c_str());
    gtk_widget_set_valign(counts, GTK_ALIGN_END);
    gtk_style_context_add_class(gtk_widget_get_style_context(counts), "quorix-muted");
    gtk_box_pack_end(GTK_BOX(heading), counts, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), heading, FALSE, FALSE, 0);

    GtkWidget* command = shown_label(prompt.shown_command, colors, width);
    GtkWidget* scroller = command_scroller(command);
    gtk_box_pack_start(GTK_BOX(content), scroller, FALSE, FALSE, 0);

    gtk_box_pack_start(GTK_BOX(content), wrapped_label(prompt.folder_label), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), shown_label(prompt.shown_folder, colors, width), FALSE, FALSE, 0);
    if (prompt.working_folder) {
        gtk_box_pack_start(GTK_BOX(content), wrapped_label(prompt.working_folder_label), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(content), shown_label(*prompt.working_folder, colors, width), FALSE, FALSE, 0);
    }
    if (prompt.remember) {
        // No mnemonic: a key typed by someone still typing elsewhere must not tick it.
        pending->remember = gtk_check_button_new_with_label(prompt.remember->c_str());
        gtk_widget_set_margin_top(pending->remember, 4);
        gtk_box_pack_start(GTK_BOX(content), pending->remember, FALSE, FALSE, 0);
    }
    if (prompt.remembered)
        gtk_box_pack_start(GTK_BOX(content), remembered_section(pending, colors, width), FALSE, FALSE, 0);

    // Deny first and default: Enter, Space or Escape from someone still typing never allows.
    std::string deny = "_" + prompt.deny;
    std::string allow = "_" + prompt.allow;
    GtkWidget* deny_button = gtk_dialog_add_button(GTK_DIALOG(dialog), deny.c_str(), GTK_RESPONSE_REJECT);
    pending->allow_button = gtk_dialog_add_button(GTK_DIALOG(dialog), allow.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_widget_set_sensitive(pending->allow_button, FALSE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);

    // The command box is as tall as the command, but never so tall that the dialog leaves the
    // screen: what the rest of the dialog needs is measured with the box empty.
    gtk_widget_show_all(content);
    gtk_widget_show_all(gtk_dialog_get_action_area(GTK_DIALOG(dialog)));
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), 0);
    gtk_widget_set_size_request(scroller, -1, 0);
    int rest = 0;
    gtk_widget_get_preferred_height(dialog, nullptr, &rest);
    // Opening the list of remembered commands makes the dialog taller; there is room for it.
    int room = area.height - kScreenMargin - rest - (prompt.remembered ? kRememberedListHeight + 8 : 0);
    int needed = wrapped_height(command, width) + 4;
    int height = std::max(kShortestCommand, std::min({ needed, kTallestCommand, room }));
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), height);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), height);

    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroyed), pending);
    g_signal_connect(dialog, "focus-in-event", G_CALLBACK(on_focus_in), pending);
    g_signal_connect_after(dialog, "draw", G_CALLBACK(on_drawn), pending);
    g_signal_connect(dialog, "focus-out-event", G_CALLBACK(on_focus_out), pending);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(on_key_press), pending);
    g_signal_connect(dialog, "key-release-event", G_CALLBACK(on_key_release), pending);
    pending->timer = g_timeout_add(static_cast<guint>(prompt.timeout.count()), on_timeout, pending);

    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(deny_button);
    gtk_window_present(GTK_WINDOW(dialog));
}

// Waiting for the page to say which look it shows: the first of its answer and the time limit
// builds the dialog; the other only lets go of this.
struct LookQuery {
    PendingConsent* pending;
    bool decided { false };
    int holders { 2 };
};

void decide_look(LookQuery* query, std::optional<bool> dark)
{
    if (!query->decided) {
        query->decided = true;
        GtkWindow* parent = main_window();
        if (!parent) {
            query->pending->settle(ConsentAnswer::Deny);
            delete query->pending;
        } else {
            build_dialog(query->pending, parent, dark.value_or(system_prefers_dark()));
        }
    }
    if (--query->holders == 0)
        delete query;
}

void on_page_look(GObject* view, GAsyncResult* result, gpointer data)
{
    std::optional<bool> dark;
    auto* value = web_engine().webkit_web_view_evaluate_javascript_finish(reinterpret_cast<WebKitWebView*>(view), result, nullptr);
    if (value) {
        if (web_engine().jsc_value_is_string(value)) {
            char* text = web_engine().jsc_value_to_string(value);
            std::string_view look(text);
            if (look == "dark" || look == "light")
                dark = look == "dark";
            g_free(text);
        }
        g_object_unref(value);
    }
    decide_look(static_cast<LookQuery*>(data), dark);
}

gboolean on_look_query_timeout(gpointer data)
{
    decide_look(static_cast<LookQuery*>(data), std::nullopt);
    return G_SOURCE_REMOVE;
}

WebKitWebView* main_view(GtkWindow* window)
{
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    if (child && G_TYPE_CHECK_INSTANCE_TYPE(child, web_engine().webkit_web_view_get_type()))
        return reinterpret_cast<WebKitWebView*>(child);
    return nullptr;
}

// Main thread. Owns `pending` from here on; it is freed with the dialog.
gboolean show_dialog(gpointer data)
{
    auto* pending = static_cast<PendingConsent*>(data);
    GtkWindow* parent = main_window();
    if (!parent) {
        pending->settle(ConsentAnswer::Deny);
        delete pending;
        return G_SOURCE_REMOVE;
    }
    auto look = pending->prompt.look;
    WebKitWebView* view = look == ConsentLook::AsTheApplication ? main_view(parent) : nullptr;
    if (!view) {
        bool dark = look == ConsentLook::Dark || (look == ConsentLook::AsTheApplication && system_prefers_dark());
        build_dialog(pending, parent, dark);
        return G_SOURCE_REMOVE;
    }
    // The application's look is the one its main page shows now: its root element carries it.
    auto* query = new LookQuery { pending };
    web_engine().webkit_web_view_evaluate_javascript(view, "document.documentElement.getAttribute('data-theme')", -1,
        nullptr, nullptr, nullptr, on_page_look, query);
    g_timeout_add(kLookQueryMs, on_look_query_timeout, query);
    return G_SOURCE_REMOVE;
}

class GtkConsentPrompter final : public ConsentPrompter {
public:
    ConsentReply ask(const ConsentPrompt& prompt) override
    {
        auto* pending = new PendingConsent { .prompt = prompt };
        auto answer = pending->answer.get_future();
        g_main_context_invoke(nullptr, show_dialog, pending);
        return answer.get();
    }
};

}

std::unique_ptr<ConsentPrompter> make_gtk_consent_prompter()
{
    return std::make_unique<GtkConsentPrompter>();
}

}
