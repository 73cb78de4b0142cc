#include "platform/linux/page_bridge.h"
#include "platform/linux/web_engine.h"

#include "core/encoding.h"
#include "core/random_bytes.h"
#include "platform/bridge_script.h"

#include <cstdio>

namespace quorix {

namespace {

bool same_text_constant_time(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    CommandResult result;
};

struct BridgeJob {
    PendingReply* pending;
    const CommandRegistry* commands;
    std::string name;
    Json args;
};

gboolean deliver_reply(gpointer data);

void run_job(gpointer data, gpointer)
{
    std::unique_ptr<BridgeJob> job(static_cast<BridgeJob*>(data));
    job->pending->result = job->commands ? job->commands->invoke(job->name, job->args) : CommandResult(std::unexpected(std::string(kNotAvailable)));
    g_main_context_invoke(nullptr, deliver_reply, job->pending);
}

// Commands may block (process starts, downloads, the consent dialog), so they never run on the
// main thread; a few shared workers take them in turn instead of a thread per message, so a page
// that sends thousands of messages queues them rather than making thousands of threads.
constexpr gint kBridgeWorkers = 8;

GThreadPool* bridge_workers()
{
    // Process-wide and never freed: a queued command may outlive the bridge that received it.
    static GThreadPool* pool = g_thread_pool_new(run_job, nullptr, kBridgeWorkers, FALSE, nullptr);
    return pool;
}

gboolean deliver_reply(gpointer data)
{
    std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
    if (pending->result) {
        // Replacing bytes that are not UTF-8 rather than throwing: this runs on the main loop,
        // where an exception would end the application.
        auto text = pending->result->dump(-1, ' ', false, Json::error_handler_t::replace);
        auto* value = web_engine().jsc_value_new_string(pending->context, text.c_str());
        web_engine().webkit_script_message_reply_return_value(pending->reply, value);
        g_object_unref(value);
    } else {
        web_engine().webkit_script_message_reply_return_error_message(pending->reply, pending->result.error().c_str());
    }
    web_engine().webkit_script_message_reply_unref(pending->reply);
    g_object_unref(pending->context);
    return G_SOURCE_REMOVE;
}

}

PageBridge::PageBridge(PageBridgeOptions options)
    : m_options(std::move(options))
{
    auto random = host_random_bytes(16);
    // Without a secret the bridge would answer any frame, so it stays closed instead.
    m_secret = random ? hex_lower(*random) : std::string {};

    m_manager = web_engine().webkit_user_content_manager_new();
    if (!m_secret.empty()) {
        std::string script(kBridgeScript);
        auto marker = script.find("@BRIDGE_SECRET@");
        script.replace(marker, std::string_view("@BRIDGE_SECRET@").size(), m_secret);
        std::string pattern = m_options.allowed_origin + "*";
        const char* allow_list[] = { pattern.c_str(), nullptr };
        auto* user_script = web_engine().webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
        web_engine().webkit_user_content_manager_add_script(m_manager, user_script);
        web_engine().webkit_user_script_unref(user_script);
    }
    web_engine().webkit_user_content_manager_register_script_message_handler_with_reply(m_manager, "quorix", nullptr);
    g_signal_connect(m_manager, "script-message-with-reply-received::quorix", G_CALLBACK(on_message), this);
}

PageBridge::~PageBridge()
{
    g_signal_handlers_disconnect_by_data(m_manager, this);
    g_object_unref(m_manager);
}

bool PageBridge::page_is_local() const
{
    if (!m_view)
        return false;
    const char* uri = web_engine().webkit_web_view_get_uri(m_view);
    return uri && std::string_view(uri).starts_with(m_options.allowed_origin);
}

void PageBridge::emit(const std::string& event, const std::string& payload_json, std::function<void()> delivered)
{
    if (!page_is_local()) {
        delivered();
        return;
    }
    std::string script = "window.__QUORIX__&&window.__QUORIX__.__emit(" + Json(event).dump() + "," + Json(payload_json).dump() + ")";
    auto* callback = new std::function<void()>(std::move(delivered));
    web_engine().webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
            if (auto* value = web_engine().webkit_web_view_evaluate_javascript_finish(static_cast<WebKitWebView*>(static_cast<gpointer>(view)), result, nullptr))
                g_object_unref(value);
            (*done)();
        },
        callback);
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    // A message that fails a check is left unhandled: WebKit refuses it and no command runs.
    return static_cast<PageBridge*>(data)->handle(value, reply);
}

bool PageBridge::handle(JSCValue* value, WebKitScriptMessageReply* reply)
{
    if (m_secret.empty() || !page_is_local() || !web_engine().jsc_value_is_string(value))
        return false;
    char* text = web_engine().jsc_value_to_string(value);
    Json message = Json::parse(text, nullptr, false);
    g_free(text);
    if (!message.is_object())
        return false;
    auto secret = message.find("secret");
    auto command = message.find("command");
    if (secret == message.end() || !secret->is_string() || !same_text_constant_time(secret->get<std::string>(), m_secret))
        return false;
    if (command == message.end() || !command->is_string())
        return false;
    Json args = message.value("args", Json::object());

    auto* pending = new PendingReply { web_engine().webkit_script_message_reply_ref(reply),
        static_cast<JSCContext*>(g_object_ref(web_engine().jsc_value_get_context(value))), CommandResult {} };
    const CommandRegistry* commands = m_options.commands;
    auto* job = new BridgeJob { pending, commands, command->get<std::string>(), std::move(args) };
    if (!g_thread_pool_push(bridge_workers(), job, nullptr)) {
        // Only when the pool cannot start a worker; the page gets an error instead of no answer.
        std::unique_ptr<BridgeJob> refused(job);
        pending->result = std::unexpected(std::string(kNotAvailable));
        g_main_context_invoke(nullptr, deliver_reply, pending);
    }
    return true;
}

}
