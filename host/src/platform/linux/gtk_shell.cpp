#include "platform/linux/gtk_shell.h"

#include "core/navigation_policy.h"
#include "core/page_server.h"
#include "platform/linux/opening_frame.h"
#include "platform/linux/page_bridge.h"
#include "platform/linux/page_scheme.h"
#include "platform/linux/web_engine.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quorix {

namespace {

struct HostWindow {
    std::string label;
    GtkWidget* window { nullptr };
    WebKitWebView* view { nullptr };
    std::unique_ptr<PageBridge> bridge;
};

void run_posted(gpointer data)
{
    std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    (*task)();
}

class GtkShell final : public Shell {
public:
    explicit GtkShell(GtkShellOptions options)
        : m_options(std::move(options))
    {
    }

    ~GtkShell() override
    {
        if (m_context)
            g_object_unref(m_context);
    }

    std::expected<void, std::string> build(const AppConfig& config) override
    {
        m_config = &config;
        // Visible windows first, and on screen in their own background colour before the web
        // engine is even loaded: loading it and creating the context and views cost far more
        // than the windows, and the page paints over the same colour once it has loaded, so a
        // person sees no difference but an earlier window. Hidden windows come after that.
        std::vector<const WindowConfig*> visible, hidden;
        for (auto const& window_config : config.windows) {
            if (window_config.create_at_start)
                (window_config.visible ? visible : hidden).push_back(&window_config);
        }
        std::vector<GtkWidget*> shown;
        for (auto const* window_config : visible) {
            auto made = make_window(*window_config);
            if (!made)
                return std::unexpected(made.error());
            shown.push_back(*made);
        }
        paint_now(shown);
        for (auto const* window_config : hidden) {
            if (auto made = make_window(*window_config); !made)
                return std::unexpected(made.error());
        }

        if (auto loaded = load_web_engine(); !loaded)
            return loaded;
        m_context = make_context();
        if (!m_context)
            return std::unexpected("failed to create the web context");
        // The visible windows' pages load now. The hidden windows' views are made and their
        // (larger) pages loaded once the first page has loaded: made at once, they hold the
        // first page's load and paint on this thread and in the web process they share, while a
        // hidden window is shown seconds later at the earliest.
        for (auto const* window_config : visible) {
            if (auto attached = attach_view(*window_config, first_view()); !attached)
                return attached;
            if (m_first_label.empty())
                m_first_label = window_config->label;
        }
        m_deferred = std::move(hidden);
        if (auto* first = first_view()) {
            g_signal_connect(first, "load-changed", G_CALLBACK(on_first_page_load_changed), this);
            // Should the first page never report its end, the rest still load in good time.
            post_after(kDeferredViewsLatest, [this] { attach_deferred_views(); });
        } else {
            post([this] { attach_deferred_views(); });
        }
        return {};
    }

    void post(std::function<void()> task) override
    {
        auto* data = new std::function<void()>(std::move(task));
        g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer d) -> gboolean { run_posted(d); return G_SOURCE_REMOVE; }, data, nullptr);
    }

    void post_after(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        auto* data = new std::function<void()>(std::move(task));
        g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
            [](gpointer d) -> gboolean { run_posted(d); return G_SOURCE_REMOVE; }, data, nullptr);
    }

    bool show_window(std::string_view label) override
    {
        attach_deferred_views();
        auto* window = find(label);
        if (!window)
            return false;
        gtk_widget_show_all(window->window);
        gtk_window_present(GTK_WINDOW(window->window));
        return true;
    }

    bool close_window(std::string_view label) override
    {
        auto* window = find(label);
        if (!window)
            return false;
        gtk_widget_destroy(window->window);
        return true;
    }

    void close_all_windows() override
    {
        // Events already sent (the update's "installing") should reach their pages before the
        // pages go; a page that does not answer within a moment is closed all the same.
        if (m_events_in_flight > 0 && m_close_retries < kCloseRetries) {
            ++m_close_retries;
            post_after(std::chrono::milliseconds(20), [this] { close_all_windows(); });
            return;
        }
        m_close_retries = 0;
        std::vector<GtkWidget*> widgets;
        for (auto& [label, window] : m_windows)
            widgets.push_back(window.window);
        for (auto* widget : widgets)
            gtk_widget_destroy(widget);
    }

    void emit(std::string_view event, const Json& payload) override
    {
        post([this, event = std::string(event), payload_text = payload.dump(-1, ' ', false, Json::error_handler_t::replace)] {
            for (auto& [label, window] : m_windows) {
                if (!window.bridge)
                    continue;
                ++m_events_in_flight;
                window.bridge->emit(event, payload_text, [this] { --m_events_in_flight; });
            }
        });
    }

    int run(RunEventHandler handler) override
    {
        m_handler = std::move(handler);
        m_running = true;
        // A polite termination (logout, a test runner, a driver ending its session) goes through
        // the normal exit path, so the local agent is stopped instead of being orphaned.
        for (int signal_number : { SIGTERM, SIGINT, SIGHUP }) {
            g_unix_signal_add(signal_number, +[](gpointer data) -> gboolean {
                static_cast<GtkShell*>(data)->exit_requested(0);
                return G_SOURCE_CONTINUE;
            }, this);
        }
        gtk_main();
        m_running = false;
        m_handler(RunEvent { RunEventKind::Exit, std::nullopt });
        return m_exit_code;
    }

    void request_exit(int code) override
    {
        post([this, code] { exit_requested(code); });
    }

    void restart() override
    {
        post([this] {
            // The running executable by its real path: argv[0] may be a bare name found on PATH.
            std::vector<std::string> arguments = m_options.argv;
            std::error_code error_code;
            auto executable = std::filesystem::read_symlink("/proc/self/exe", error_code);
            if (!error_code && !arguments.empty())
                arguments[0] = executable.string();
            std::vector<char*> argv;
            for (auto& arg : arguments)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            GError* error = nullptr;
            if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
                std::fprintf(stderr, "quorix: restart failed: %s\n", error->message);
                g_error_free(error);
            }
            exit_requested(0);
        });
    }

private:
    HostWindow* find(std::string_view label)
    {
        auto it = m_windows.find(std::string(label));
        return it == m_windows.end() ? nullptr : &it->second;
    }

    WebKitWebContext* make_context()
    {
        WebKitWebContext* context = nullptr;
        if (m_options.automation == AutomationMode::On) {
            // Automation runs on a throw-away profile so tests never see a user's storage.
            context = web_engine().webkit_web_context_new_ephemeral();
            web_engine().webkit_web_context_set_automation_allowed(context, TRUE);
            g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
        } else {
            std::string base = std::string(g_get_user_data_dir()) + "/" + std::string(m_config->identity.identifier);
            std::string cache = std::string(g_get_user_cache_dir()) + "/" + std::string(m_config->identity.identifier);
            auto* manager = web_engine().webkit_website_data_manager_new("base-data-directory", base.c_str(),
                "base-cache-directory", cache.c_str(), nullptr);
            context = web_engine().webkit_web_context_new_with_website_data_manager(manager);
            g_object_unref(manager);
        }
        register_page_scheme(context);
        return context;
    }

    std::expected<GtkWidget*, std::string> make_window(const WindowConfig& config)
    {
        GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        if (!widget)
            return std::unexpected("failed to create window " + std::string(config.label));
        auto* window = GTK_WINDOW(widget);
        gtk_window_set_title(window, std::string(config.title).c_str());
        gtk_window_set_default_size(window, config.width, config.height);
        GdkGeometry geometry {};
        geometry.min_width = config.min_width;
        geometry.min_height = config.min_height;
        gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
        gtk_window_set_resizable(window, config.resizable);
        gtk_window_set_decorated(window, config.decorations);
        gtk_window_set_keep_above(window, config.always_on_top);
        gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
        gtk_window_set_skip_pager_hint(window, config.skip_taskbar);
        gtk_window_set_accept_focus(window, config.focus);
        gtk_window_set_focus_on_map(window, config.focus);
        gtk_window_set_deletable(window, config.closable);
        if (config.centered)
            gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        if (config.maximized)
            gtk_window_maximize(window);
        if (config.fullscreen)
            gtk_window_fullscreen(window);
        paint_background(widget, config);
        if (!config.opening_frame.empty())
            cover_with_opening_frame(widget);
        set_window_icon(window);

        std::string label(config.label);
        auto [it, inserted] = m_windows.try_emplace(label);
        it->second.label = label;
        it->second.window = widget;
        g_object_set_data_full(G_OBJECT(widget), "quorix-label", g_strdup(label.c_str()), g_free);
        g_signal_connect(widget, "destroy", G_CALLBACK(on_window_destroyed), this);
        if (config.visible)
            gtk_widget_show(widget);
        else
            gtk_widget_realize(widget);
        return widget;
    }

    // Runs the toolkit until every window in `windows` has drawn itself once, so the first
    // window is painted on screen before the slower web set-up blocks the loop; bounded, since
    // a display that never exposes the window must not hold start-up.
    static void paint_now(const std::vector<GtkWidget*>& windows)
    {
        if (windows.empty())
            return;
        int pending = static_cast<int>(windows.size());
        std::vector<gulong> handlers;
        for (auto* widget : windows) {
            // Held so a window closed meanwhile can still be disconnected from below.
            g_object_ref(widget);
            handlers.push_back(g_signal_connect_after(widget, "draw", G_CALLBACK(+[](GtkWidget* drawn, cairo_t*, gpointer data) -> gboolean {
                auto* left = static_cast<int*>(data);
                if (!g_object_get_data(G_OBJECT(drawn), "quorix-drawn")) {
                    g_object_set_data(G_OBJECT(drawn), "quorix-drawn", GINT_TO_POINTER(1));
                    --*left;
                }
                return FALSE;
            }), &pending));
        }
        constexpr gint64 kPaintBudgetUs = 500'000;
        gint64 deadline = g_get_monotonic_time() + kPaintBudgetUs;
        while (pending > 0 && g_get_monotonic_time() < deadline) {
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(1000);
        }
        for (size_t i = 0; i < windows.size(); ++i) {
            g_signal_handler_disconnect(windows[i], handlers[i]);
            g_object_unref(windows[i]);
        }
        gdk_display_flush(gdk_display_get_default());
    }

    WebKitWebView* first_view()
    {
        auto* first = m_first_label.empty() ? nullptr : find(m_first_label);
        return first ? first->view : nullptr;
    }

    static void on_first_page_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
    {
        if (event != WEBKIT_LOAD_FINISHED)
            return;
        auto* self = static_cast<GtkShell*>(data);
        g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_first_page_load_changed), data);
        // From the main loop rather than inside the engine's own signal handler.
        self->post([self] { self->attach_deferred_views(); });
    }

    // Makes the views of the windows built without one; at most once each, whichever of the first
    // page's end, a window about to show, the driver asking for the main view, the first window
    // closing or the time limit comes first.
    void attach_deferred_views()
    {
        auto pending = std::exchange(m_deferred, {});
        for (auto const* window_config : pending) {
            if (auto attached = attach_view(*window_config, first_view()); !attached) {
                std::fprintf(stderr, "quorix: fatal: %s\n", attached.error().c_str());
                exit_requested(1);
                return;
            }
        }
    }

    // `related` shares its web process with the new view: the splash's process serves the
    // main page as well instead of a second one starting beside it.
    std::expected<void, std::string> attach_view(const WindowConfig& config, WebKitWebView* related)
    {
        auto* window = find(config.label);
        // Closed by the person while it was being painted: nothing left to fill.
        if (!window)
            return {};
        GtkWidget* widget = window->window;
        bool automated = m_options.automation == AutomationMode::On && config.label == "main";
        auto bridge = std::make_unique<PageBridge>(PageBridgeOptions {
            .commands = m_options.commands,
            .allowed_origin = std::string(m_config->page_origin),
        });
        auto* view = static_cast<WebKitWebView*>(g_object_new(web_engine().webkit_web_view_get_type(),
            "web-context", m_context,
            "user-content-manager", bridge->content_manager(),
            "is-controlled-by-automation", automated,
            related && !automated ? "related-view" : nullptr, related,
            nullptr));
        if (!view) {
            gtk_widget_destroy(widget);
            return std::unexpected("failed to create the web view of window " + std::string(config.label));
        }
        bridge->attach(view);
        switch_off_view_transitions(view);
        GdkRGBA background { config.background.r / 255.0, config.background.g / 255.0,
            config.background.b / 255.0, config.background.a / 255.0 };
        web_engine().webkit_web_view_set_background_color(view, &background);
        g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
        gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));
        uncover_when_painted(widget, view);
        window->view = view;
        window->bridge = std::move(bridge);

        std::string page = std::string(m_config->page_origin) + std::string(config.page.substr(config.page.starts_with('/') ? 1 : 0));
        web_engine().webkit_web_view_load_uri(view, page.c_str());
        gtk_widget_show(GTK_WIDGET(view));
        return {};
    }

    // The window icon comes from the same embedded table as the pages, so the executable needs
    // no files beside it.
    static void set_window_icon(GtkWindow* window)
    {
        constexpr std::string_view kIconKey = "/host-icons/128x128.png";
        auto icon = serve_page_file(kIconKey);
        if (!icon || icon->key != kIconKey)
            return;
        auto* loader = gdk_pixbuf_loader_new();
        if (gdk_pixbuf_loader_write(loader, icon->bytes.data(), icon->bytes.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
            if (auto* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
                gtk_window_set_icon(window, pixbuf);
        }
        g_object_unref(loader);
    }

    // The window's colour, and its opening frame over the colour when it has one.
    static void paint_background(GtkWidget* widget, const WindowConfig& config)
    {
        auto color = config.background;
        char rgba[64];
        std::snprintf(rgba, sizeof rgba, "rgba(%d,%d,%d,%.3f)", color.r, color.g, color.b, color.a / 255.0);
        std::string css = "window { background-color: " + std::string(rgba) + ";";
        if (!config.opening_frame.empty())
            css += " background-image: " + std::string(config.opening_frame) + ";";
        css += " }";
        auto* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(provider);
    }

    static void on_window_destroyed(GtkWidget* widget, gpointer data)
    {
        auto* self = static_cast<GtkShell*>(data);
        auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "quorix-label"));
        if (label) {
            // The first window's view is what the others share a process with; closed before
            // they were made, they are made now, each with a process of its own.
            bool first = label == self->m_first_label;
            self->m_windows.erase(label);
            if (first)
                self->post([self] { self->attach_deferred_views(); });
        }
        if (self->m_windows.empty() && self->m_running)
            self->exit_requested(std::nullopt);
    }

    void exit_requested(std::optional<int> code)
    {
        if (!m_running)
            return;
        bool keep_running = m_handler && m_handler(RunEvent { RunEventKind::ExitRequested, code });
        if (keep_running)
            return;
        m_exit_code = code.value_or(0);
        gtk_main_quit();
    }

    // The pages stay on their own origin (core/navigation_policy.h): web and mail addresses a
    // person asked for open in the desktop's handler, everything else (a file dropped on the
    // window, other schemes, addresses a script chose) is dropped and the page stays.
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
    {
        auto* self = static_cast<GtkShell*>(data);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
            return FALSE;
        auto* action = web_engine().webkit_navigation_policy_decision_get_navigation_action(reinterpret_cast<WebKitNavigationPolicyDecision*>(decision));
        const char* uri = web_engine().webkit_uri_request_get_uri(web_engine().webkit_navigation_action_get_request(action));
        bool by_person = web_engine().webkit_navigation_action_is_user_gesture(action)
            || web_engine().webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
        auto verdict = decide_navigation(
            NavigationRequest {
                .uri = uri ? std::string_view(uri) : std::string_view {},
                .target = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? NavigationTarget::NewWindow : NavigationTarget::SameView,
                .trigger = by_person ? NavigationTrigger::Person : NavigationTrigger::Script,
            },
            self->m_config->page_origin);
        switch (verdict) {
        case NavigationVerdict::Load:
            web_engine().webkit_policy_decision_use(decision);
            return TRUE;
        case NavigationVerdict::OpenExternally:
            if (self->m_options.opener) {
                if (auto opened = self->m_options.opener->open(uri); !opened)
                    std::fprintf(stderr, "quorix: failed to open url: %s\n", opened.error().c_str());
            }
            break;
        case NavigationVerdict::Drop:
            break;
        }
        web_engine().webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data)
    {
        auto* self = static_cast<GtkShell*>(data);
        self->attach_deferred_views();
        auto* main = self->find("main");
        if (!main)
            return nullptr;
        gtk_widget_show_all(main->window);
        return main->view;
    }

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
    {
        auto* self = static_cast<GtkShell*>(data);
        // One driver session for the life of the host.
        if (self->m_automation_session)
            return;
        self->m_automation_session = session;
        auto* info = web_engine().webkit_application_info_new();
        web_engine().webkit_application_info_set_name(info, std::string(self->m_config->identity.product_name).c_str());
        unsigned major = 0, minor = 0, micro = 0;
        std::sscanf(std::string(self->m_config->identity.version).c_str(), "%u.%u.%u", &major, &minor, &micro);
        web_engine().webkit_application_info_set_version(info, major, minor, micro);
        web_engine().webkit_automation_session_set_application_info(session, info);
        web_engine().webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
    }

    GtkShellOptions m_options;
    const AppConfig* m_config { nullptr };
    WebKitWebContext* m_context { nullptr };
    WebKitAutomationSession* m_automation_session { nullptr };
    std::map<std::string, HostWindow> m_windows;
    std::string m_first_label;
    std::vector<const WindowConfig*> m_deferred;
    static constexpr std::chrono::milliseconds kDeferredViewsLatest { 2000 };
    static constexpr int kCloseRetries = 25;
    int m_events_in_flight { 0 };
    int m_close_retries { 0 };
    RunEventHandler m_handler;
    bool m_running { false };
    int m_exit_code { 0 };
};

}

std::unique_ptr<Shell> make_gtk_shell(GtkShellOptions options)
{
    return std::make_unique<GtkShell>(std::move(options));
}

}
