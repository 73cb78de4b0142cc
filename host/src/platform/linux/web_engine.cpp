#include "platform/linux/web_engine.h"

#include <dlfcn.h>

#include <string_view>

namespace quorix {

namespace {

// The engine's library by its soname, as the package depends on it.
constexpr const char* kEngineLibrary = "libwebkit2gtk-4.1.so.0";

WebEngine g_engine;
bool g_loaded = false;

}

std::expected<void, std::string> load_web_engine()
{
    if (g_loaded)
        return {};
    void* library = dlopen(kEngineLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        return std::unexpected(std::string("failed to load the web engine: ") + (reason ? reason : kEngineLibrary));
    }
    // A handle's lookup covers the library and the libraries it depends on, so the script
    // engine's and the HTTP library's functions resolve through the same handle. The library
    // stays loaded for the life of the process.
    WebEngine engine;
#define QUORIX_WEB_ENGINE_RESOLVE(name)                                                   \
    engine.name = reinterpret_cast<decltype(engine.name)>(dlsym(library, #name));         \
    if (!engine.name)                                                                     \
        return std::unexpected(std::string("the web engine lacks ") + #name);
    QUORIX_WEB_ENGINE_FUNCTIONS(QUORIX_WEB_ENGINE_RESOLVE)
#undef QUORIX_WEB_ENGINE_RESOLVE
#define QUORIX_WEB_ENGINE_RESOLVE_OPTIONAL(name) \
    engine.name = reinterpret_cast<decltype(engine.name)>(dlsym(library, #name));
    QUORIX_WEB_ENGINE_OPTIONAL_FUNCTIONS(QUORIX_WEB_ENGINE_RESOLVE_OPTIONAL)
#undef QUORIX_WEB_ENGINE_RESOLVE_OPTIONAL
    g_engine = engine;
    g_loaded = true;
    return {};
}

const WebEngine& web_engine()
{
    return g_engine;
}

void switch_off_view_transitions(WebKitWebView* view)
{
    auto const& engine = web_engine();
    // An engine without the feature switches (older than 2.42) has no view transitions either.
    if (!engine.webkit_settings_get_all_features || !engine.webkit_settings_set_feature_enabled
        || !engine.webkit_feature_list_get || !engine.webkit_feature_list_get_length || !engine.webkit_feature_list_unref
        || !engine.webkit_feature_get_identifier)
        return;
    WebKitSettings* settings = engine.webkit_web_view_get_settings(view);
    WebKitFeatureList* features = engine.webkit_settings_get_all_features();
    for (gsize i = 0; i < engine.webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = engine.webkit_feature_list_get(features, i);
        const char* identifier = engine.webkit_feature_get_identifier(feature);
        if (identifier && std::string_view(identifier) == "ViewTransitions")
            engine.webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    engine.webkit_feature_list_unref(features);
}

}
