/*
 * Implements UrlOpener by handing the address to GIO's default handler for its scheme. GLib's
 * error message, or "no handler" when no error is set, becomes the unexpected value.
 */
#include "platform/linux/url_opener_linux.h"

#include <gio/gio.h>

#include <string>

namespace quorix {

namespace {

class GioUrlOpener final : public UrlOpener {
public:
    std::expected<void, std::string> open(std::string_view url) override
    {
        GError* error = nullptr;
        // A string_view need not end in a null byte, so it is copied before being passed to the C
        // call.
        std::string address(url);
        if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
            std::string cause = error ? error->message : "no handler";
            if (error)
                g_error_free(error);
            return std::unexpected(cause);
        }
        return {};
    }
};

}

std::unique_ptr<UrlOpener> make_linux_url_opener()
{
    return std::make_unique<GioUrlOpener>();
}

}
