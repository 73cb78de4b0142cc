#include "updater/installer_url_policy.h"

#include <curl/curl.h>

#include <memory>

namespace quorix {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct PartDeleter {
    void operator()(char* part) const { curl_free(part); }
};

// An absent part or a failed lookup yields an empty string; the libcurl-allocated copy is freed
// once copied into the result.
std::string url_part(CURLU* url, CURLUPart which)
{
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, 0) != CURLUE_OK)
        return {};
    std::unique_ptr<char, PartDeleter> part(raw);
    return part.get();
}

}

std::expected<void, std::string> check_installer_url(std::string_view url, LoopbackHttp loopback_http)
{
    // The same parser libcurl fetches with decides scheme and host, so what is checked is what
    // is fetched.
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
        return std::unexpected("invalid installer url `" + std::string(url) + "`");
    auto scheme = url_part(parsed.get(), CURLUPART_SCHEME);
    if (scheme == "https" && !url_part(parsed.get(), CURLUPART_HOST).empty())
        return {};
    if (scheme == "http" && loopback_http == LoopbackHttp::Allowed && url_part(parsed.get(), CURLUPART_HOST) == "127.0.0.1")
        return {};
    return std::unexpected("installer url must use https: `" + std::string(url) + "`");
}

}
