/*
 * Serves each request for the "quorix" scheme from the page table. The handler cuts the path out
 * of the request's address and asks serve_page_file for it. It then finishes the request either
 * with an error or with a response streamed from the file's bytes. register_page_scheme installs
 * that handler on a web context and marks the scheme as secure and CORS-enabled through the
 * context's security manager.
 */
#include "platform/linux/page_scheme.h"
#include "platform/linux/web_engine.h"

#include "core/page_server.h"

#include <string>

namespace quorix {

namespace {

void answer_page_request(WebKitURISchemeRequest* request, gpointer)
{
    std::string_view uri = web_engine().webkit_uri_scheme_request_get_uri(request);
    // "quorix://localhost/path?query": everything from the first slash after the authority.
    auto authority_end = uri.find('/', uri.find("://") + 3);
    std::string_view path = authority_end == std::string_view::npos ? "/" : uri.substr(authority_end);

    auto file = serve_page_file(path);
    if (!file) {
        // Any failure from serve_page_file reaches the page as a load error carrying that message,
        // with code 1 in the "quorix-pages" domain.
        GError* error = g_error_new_literal(g_quark_from_static_string("quorix-pages"), 1, file.error().c_str());
        web_engine().webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // g_bytes_new copies the data, so the stream does not depend on `file` once this function
    // returns.
    auto* bytes = g_bytes_new(file->bytes.data(), file->bytes.size());
    auto* stream = g_memory_input_stream_new_from_bytes(bytes);
    auto* response = web_engine().webkit_uri_scheme_response_new(stream, static_cast<gint64>(file->bytes.size()));
    std::string media_type(file->media_type);
    web_engine().webkit_uri_scheme_response_set_content_type(response, media_type.c_str());
    web_engine().webkit_uri_scheme_response_set_status(response, static_cast<guint>(file->status), "OK");
    auto* headers = web_engine().soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    web_engine().soup_message_headers_append(headers, "Content-Type", media_type.c_str());
    // Pages change only with the executable, but a cached copy must never outlive an update.
    web_engine().soup_message_headers_append(headers, "Cache-Control", "no-cache");
    web_engine().webkit_uri_scheme_response_set_http_headers(response, headers);
    web_engine().webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}

void register_page_scheme(WebKitWebContext* context)
{
    web_engine().webkit_web_context_register_uri_scheme(context, "quorix", answer_page_request, nullptr, nullptr);
    auto* security = web_engine().webkit_web_context_get_security_manager(context);
    web_engine().webkit_security_manager_register_uri_scheme_as_secure(security, "quorix");
    web_engine().webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "quorix");
}

}
