// The updater's HTTP requests are not built for Windows yet. The Linux build fetches with
// libcurl, which Debian's MinGW-w64 tree does not carry; the Windows one is to fetch with
// WinHTTP (whose address parser already checks installer addresses here). Until then both
// requests fail with this plain cause instead of pretending that no update exists.

#include "updater/update_http.h"

namespace quorix {

namespace {

constexpr std::string_view kMissing = "downloading updates is not built into this Windows version yet";

}

std::expected<HttpTextResponse, std::string> http_get_text(const std::string&, const HttpRequestOptions&)
{
    return std::unexpected(std::string(kMissing));
}

std::expected<void, std::string> http_download(const std::string&, int, const HttpRequestOptions&, const HttpChunkHandler&)
{
    return std::unexpected(std::string(kMissing));
}

}
