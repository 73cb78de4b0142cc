#pragma once
// The web engine, loaded at run time rather than linked.
//
// Linking it makes the dynamic loader map and relocate the engine and its ~150 libraries before
// main() runs: most of the time between the start and the first window. Loaded after the splash
// window is on screen instead, the same work happens while the person already sees the window.
// The executable does not link the engine, so a call that bypasses this table fails to link.

#include <expected>
#include <string>
#include <webkit2/webkit2.h>

namespace quorix {

// Every engine function the host calls, once.
#define QUORIX_WEB_ENGINE_FUNCTIONS(X)                                     \
    X(jsc_value_get_context)                                               \
    X(jsc_value_is_string)                                                 \
    X(jsc_value_new_string)                                                \
    X(jsc_value_to_string)                                                 \
    X(soup_message_headers_append)                                         \
    X(soup_message_headers_new)                                            \
    X(webkit_application_info_new)                                         \
    X(webkit_application_info_set_name)                                    \
    X(webkit_application_info_set_version)                                 \
    X(webkit_application_info_unref)                                       \
    X(webkit_automation_session_set_application_info)                      \
    X(webkit_navigation_action_get_navigation_type)                        \
    X(webkit_navigation_action_get_request)                                \
    X(webkit_navigation_action_is_user_gesture)                            \
    X(webkit_navigation_policy_decision_get_navigation_action)             \
    X(webkit_policy_decision_ignore)                                       \
    X(webkit_policy_decision_use)                                          \
    X(webkit_script_message_reply_ref)                                     \
    X(webkit_script_message_reply_return_error_message)                    \
    X(webkit_script_message_reply_return_value)                            \
    X(webkit_script_message_reply_unref)                                   \
    X(webkit_security_manager_register_uri_scheme_as_cors_enabled)         \
    X(webkit_security_manager_register_uri_scheme_as_secure)               \
    X(webkit_uri_request_get_uri)                                          \
    X(webkit_uri_scheme_request_finish_error)                              \
    X(webkit_uri_scheme_request_finish_with_response)                      \
    X(webkit_uri_scheme_request_get_uri)                                   \
    X(webkit_uri_scheme_response_new)                                      \
    X(webkit_uri_scheme_response_set_content_type)                         \
    X(webkit_uri_scheme_response_set_http_headers)                         \
    X(webkit_uri_scheme_response_set_status)                               \
    X(webkit_user_content_manager_add_script)                              \
    X(webkit_user_content_manager_new)                                     \
    X(webkit_user_content_manager_register_script_message_handler_with_reply) \
    X(webkit_user_script_new)                                              \
    X(webkit_user_script_unref)                                            \
    X(webkit_web_context_get_security_manager)                             \
    X(webkit_web_context_new_ephemeral)                                    \
    X(webkit_web_context_new_with_website_data_manager)                    \
    X(webkit_web_context_register_uri_scheme)                              \
    X(webkit_web_context_set_automation_allowed)                           \
    X(webkit_web_view_call_async_javascript_function)                      \
    X(webkit_web_view_call_async_javascript_function_finish)               \
    X(webkit_web_view_evaluate_javascript)                                 \
    X(webkit_web_view_evaluate_javascript_finish)                          \
    X(webkit_web_view_get_type)                                            \
    X(webkit_web_view_get_settings)                                        \
    X(webkit_web_view_get_uri)                                             \
    X(webkit_web_view_load_uri)                                            \
    X(webkit_web_view_set_background_color)                                \
    X(webkit_website_data_manager_new)

// Functions of newer engines, which older ones lack: null there, and the host does without.
#define QUORIX_WEB_ENGINE_OPTIONAL_FUNCTIONS(X)                            \
    X(webkit_feature_get_identifier)                                       \
    X(webkit_feature_list_get)                                             \
    X(webkit_feature_list_get_length)                                      \
    X(webkit_feature_list_unref)                                           \
    X(webkit_settings_get_all_features)                                    \
    X(webkit_settings_set_feature_enabled)

struct WebEngine {
#define QUORIX_WEB_ENGINE_SLOT(name) decltype(&::name) name = nullptr;
    QUORIX_WEB_ENGINE_FUNCTIONS(QUORIX_WEB_ENGINE_SLOT)
    QUORIX_WEB_ENGINE_OPTIONAL_FUNCTIONS(QUORIX_WEB_ENGINE_SLOT)
#undef QUORIX_WEB_ENGINE_SLOT
};

// Loads the engine and resolves every function in the table; the error names the library or the
// function that is missing. Loading again after a success returns at once.
std::expected<void, std::string> load_web_engine();

// The resolved table. Valid only after load_web_engine() has succeeded.
const WebEngine& web_engine();

// Engine quirk: WebKitGTK 2.50 ends the process with a segmentation fault when a page starts a
// view transition (document.startViewTransition) while accelerated compositing or the DMABUF
// renderer is off, as on machines without a suitable GPU and under Xvfb. Switched off, the
// page's theme and accent switches change the look without the cross-fade, which they already
// do where the call is missing. Remove once the engines the package accepts no longer crash.
void switch_off_view_transitions(WebKitWebView* view);

}
