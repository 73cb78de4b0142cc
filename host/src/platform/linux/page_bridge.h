#pragma once
// The page bridge of one web view: injects `window.__QUORIX__` into the top frame of local pages
// and answers their command messages from worker threads.

#include "core/command_registry.h"

#include <functional>
#include <string>
#include <webkit2/webkit2.h>

namespace quorix {

struct PageBridgeOptions {
    const CommandRegistry* commands { nullptr };
    // Only pages whose address starts with this are answered, e.g. "quorix://localhost/".
    std::string allowed_origin;
};

class PageBridge {
public:
    explicit PageBridge(PageBridgeOptions options);
    ~PageBridge();
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    WebKitUserContentManager* content_manager() const { return m_manager; }
    void attach(WebKitWebView* view) { m_view = view; }

    // Delivers a host event to the page when it is a local page; `delivered` runs on the main
    // thread once the page has run its listeners (or at once when the page gets nothing).
    void emit(const std::string& event, const std::string& payload_json, std::function<void()> delivered);

private:
    static gboolean on_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
    bool page_is_local() const;
    bool handle(JSCValue* value, WebKitScriptMessageReply* reply);

    PageBridgeOptions m_options;
    std::string m_secret;
    WebKitUserContentManager* m_manager { nullptr };
    WebKitWebView* m_view { nullptr };
};

}
