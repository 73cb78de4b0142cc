#include "platform/linux/web_engine.h"

#include <dlfcn.h>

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
    g_engine = engine;
    g_loaded = true;
    return {};
}

const WebEngine& web_engine()
{
    return g_engine;
}

}
