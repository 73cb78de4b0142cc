#include "platform/linux/gtk_consent_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <future>
#include <string_view>
#include <utility>

namespace quorix {

namespace {

// The label the shell gives its main window (see gtk_shell.cpp).
constexpr std::string_view kMainWindowLabel = "main";
constexpr int kCommandWidth = 560;
constexpr int kCommandMaxHeight = 320;

struct PendingConsent {
    ConsentPrompt prompt;
    std::promise<ConsentAnswer> answer;
    bool settled { false };
    guint timer { 0 };
    GtkWidget* dialog { nullptr };

    void settle(ConsentAnswer value)
    {
        if (settled)
            return;
        settled = true;
        if (timer)
            g_source_remove(std::exchange(timer, 0));
        answer.set_value(value);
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

GtkWidget* wrapped_label(const std::string& text, bool monospace)
{
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 70);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    // A selectable label takes the focus first and selects itself; the focus belongs on Deny.
    gtk_widget_set_can_focus(label, FALSE);
    PangoAttrList* attributes = pango_attr_list_new();
    // Pango adds a hyphen where it breaks inside a word; in a command or a path that would be a
    // character that is not there.
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    if (monospace)
        pango_attr_list_insert(attributes, pango_attr_family_new("monospace"));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
    return label;
}

// The command: a wrapping label of a fixed width in a scroller. GTK 3's scroller does not ask a
// wrapping label for its height at the scroller's width, and would cut a long command off
// unseen; so the height is measured here and the scroller made that tall, up to a limit past
// which it scrolls. (A text view measures itself, but GTK 3 cannot stop it adding hyphens.)
// GTK 3 quirk: GTK 4 measures wrapped labels in scrollers and its text tags take
// "insert-hyphens"; this measuring goes when the host moves to GTK 4.
GtkWidget* command_box(const std::string& command)
{
    GtkWidget* label = wrapped_label(command, true);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), -1);
    gtk_widget_set_size_request(label, kCommandWidth, -1);
    gtk_widget_set_valign(label, GTK_ALIGN_START);

    PangoLayout* layout = gtk_widget_create_pango_layout(label, command.c_str());
    pango_layout_set_attributes(layout, gtk_label_get_attributes(GTK_LABEL(label)));
    pango_layout_set_width(layout, kCommandWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);

    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_min_content_width(GTK_SCROLLED_WINDOW(scroller), kCommandWidth);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), std::min(height + 4, kCommandMaxHeight));
    gtk_container_add(GTK_CONTAINER(scroller), label);
    return scroller;
}

void on_response(GtkDialog* dialog, gint response, gpointer data)
{
    auto* pending = static_cast<PendingConsent*>(data);
    pending->settle(response == GTK_RESPONSE_ACCEPT ? ConsentAnswer::Allow : ConsentAnswer::Deny);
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
    gtk_dialog_response(GTK_DIALOG(pending->dialog), GTK_RESPONSE_REJECT);
    return G_SOURCE_REMOVE;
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
    auto const& prompt = pending->prompt;
    GtkWidget* dialog = gtk_dialog_new();
    pending->dialog = dialog;
    gtk_window_set_title(GTK_WINDOW(dialog), prompt.title.c_str());
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);

    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(content), 16);
    gtk_box_set_spacing(GTK_BOX(content), 8);
    gtk_box_pack_start(GTK_BOX(content), wrapped_label(prompt.question, false), FALSE, FALSE, 0);
    GtkWidget* scroller = command_box(prompt.command);
    gtk_box_pack_start(GTK_BOX(content), scroller, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), wrapped_label(prompt.folder_label, false), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), wrapped_label(prompt.folder, true), FALSE, FALSE, 0);

    // Deny first and default: Enter, Space or Escape from someone still typing never allows.
    std::string deny = "_" + prompt.deny;
    std::string allow = "_" + prompt.allow;
    GtkWidget* deny_button = gtk_dialog_add_button(GTK_DIALOG(dialog), deny.c_str(), GTK_RESPONSE_REJECT);
    gtk_dialog_add_button(GTK_DIALOG(dialog), allow.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);

    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroyed), pending);
    pending->timer = g_timeout_add(static_cast<guint>(prompt.timeout.count()), on_timeout, pending);

    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(deny_button);
    gtk_window_present(GTK_WINDOW(dialog));
    return G_SOURCE_REMOVE;
}

class GtkConsentPrompter final : public ConsentPrompter {
public:
    ConsentAnswer ask(const ConsentPrompt& prompt) override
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
