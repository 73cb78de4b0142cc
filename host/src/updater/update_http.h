#pragma once
// The updater's two HTTP requests on libcurl: the manifest as text, and the installer streamed
// into an open file. Both follow redirects, bound the size and the time, and answer the cause
// on failure.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace quorix {

enum class PlainHttp { Refused, Allowed };

struct HttpRequestOptions {
    std::string user_agent;
    // Bodies beyond this many bytes fail the request.
    std::uint64_t max_bytes { 0 };
    std::chrono::seconds connect_time { 30 };
    std::chrono::seconds total_time { 60 };
    // Whether http (and not only https) may be used, for the address and for redirects.
    PlainHttp plain_http { PlainHttp::Refused };
};

struct HttpTextResponse {
    long status { 0 };
    std::string body;
};

// Any status is an answer here; callers decide which ones they accept.
std::expected<HttpTextResponse, std::string> http_get_text(const std::string& url, const HttpRequestOptions& options);

// Called per received chunk with the body length the server announced (empty when none) and the
// chunk's length.
using HttpChunkHandler = std::function<void(std::optional<std::uint64_t> announced_total, std::size_t length)>;

// Streams a 2xx body into `fd`; any other final status fails as "http status N".
std::expected<void, std::string> http_download(const std::string& url, int fd, const HttpRequestOptions& options,
    const HttpChunkHandler& on_chunk);

}
