/*
 * Runs HTTP GETs with libcurl for the updater. http_get_text collects a bounded body into a
 * string; http_download streams the body into a file descriptor and reports each chunk. Both build
 * their handle through make_easy, which fixes protocols, redirects, time limits and the size
 * limit, and both hand a Transfer-derived record to a write callback. admit counts bytes against
 * the limit, and failure_cause turns a failed transfer into a message, preferring the reason the
 * callback recorded.
 */
#include "updater/update_http.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace quorix {

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// curl_global_init is not thread-safe; commands run on worker threads.
void init_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Shared between a write callback, which gets it as WRITEDATA, and failure_cause after the
// transfer ends.
struct Transfer {
    CURL* easy { nullptr };
    std::uint64_t max_bytes { 0 };
    std::uint64_t received { 0 };
    // Set when the write callback stopped the transfer; it explains why better than curl can.
    std::string stopped_because;
};

Easy make_easy(const std::string& url, const HttpRequestOptions& options, char* error_buffer)
{
    init_curl_once();
    Easy easy(curl_easy_init());
    if (!easy)
        return easy;
    // The same list limits the first request and every redirect, so a redirect cannot go from
    // https to http unless plain http is allowed.
    const char* protocols = options.plain_http == PlainHttp::Allowed ? "http,https" : "https";
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy.get(), CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_MAXREDIRS, 5L);
    // Signals cannot be used for time-outs in a threaded process.
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_time.count()));
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT, static_cast<long>(options.total_time.count()));
    curl_easy_setopt(easy.get(), CURLOPT_USERAGENT, options.user_agent.c_str());
    // Lets libcurl refuse a body it learns is too large, reported as CURLE_FILESIZE_EXCEEDED;
    // admit enforces the same limit on the bytes actually received.
    curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
    // The buffer must outlive the transfer; callers keep it on their stack for the whole request.
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, error_buffer);
    return easy;
}

std::string too_large(std::uint64_t max_bytes)
{
    return "larger than " + std::to_string(max_bytes) + " bytes";
}

std::string failure_cause(CURLcode code, const char* error_buffer, const Transfer& transfer, std::chrono::seconds total_time)
{
    // A callback that returns 0 makes libcurl report only a write error, so the recorded reason
    // wins.
    if (!transfer.stopped_because.empty())
        return transfer.stopped_because;
    switch (code) {
    case CURLE_FILESIZE_EXCEEDED:
        return too_large(transfer.max_bytes);
    case CURLE_OPERATION_TIMEDOUT:
        return "timed out after " + std::to_string(total_time.count()) + " s";
    case CURLE_HTTP_RETURNED_ERROR: {
        long status = 0;
        // Only reached with FAILONERROR, which http_download sets.
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        return "http status " + std::to_string(status);
    }
    default:
        // The error buffer holds libcurl's detailed text when it wrote one; otherwise the generic
        // text for the code is used.
        return error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(code));
    }
}

bool write_all(int fd, const char* data, std::size_t size)
{
    // write may accept fewer bytes than asked; the loop continues from where it stopped and
    // retries on EINTR.
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Counts the body against the size limit; false stops the transfer.
bool admit(Transfer& transfer, std::size_t size)
{
    transfer.received += size;
    // The count is cumulative: with a 100-byte limit, chunks of 60 and 50 bytes stop on the second
    // chunk, at 110, before any of it is kept.
    if (transfer.received <= transfer.max_bytes)
        return true;
    transfer.stopped_because = too_large(transfer.max_bytes);
    return false;
}

}

std::expected<HttpTextResponse, std::string> http_get_text(const std::string& url, const HttpRequestOptions& options)
{
    char error_buffer[CURL_ERROR_SIZE] {};
    Easy easy = make_easy(url, options, error_buffer);
    if (!easy)
        return std::unexpected(std::string("cannot start an http request"));
    struct TextTransfer : Transfer {
        std::string body;
    } transfer;
    transfer.easy = easy.get();
    transfer.max_bytes = options.max_bytes;
    // The unary plus turns the captureless lambda into a plain function pointer, which the
    // variadic curl_easy_setopt needs; for write callbacks the ignored size argument is always 1,
    // so the last count is the byte count.
    auto on_data = +[](char* data, std::size_t, std::size_t size, void* user) -> std::size_t {
        auto& transfer = *static_cast<TextTransfer*>(user);
        // Returning fewer bytes than offered aborts the transfer.
        if (!admit(transfer, size))
            return 0;
        transfer.body.append(data, size);
        return size;
    };
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &transfer);
    CURLcode code = curl_easy_perform(easy.get());
    // No FAILONERROR here, so an error status still returns its body with the status for the
    // caller.
    if (code != CURLE_OK)
        return std::unexpected(failure_cause(code, error_buffer, transfer, options.total_time));
    HttpTextResponse response;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(transfer.body);
    return response;
}

std::expected<void, std::string> http_download(const std::string& url, int fd, const HttpRequestOptions& options,
    const HttpChunkHandler& on_chunk)
{
    char error_buffer[CURL_ERROR_SIZE] {};
    Easy easy = make_easy(url, options, error_buffer);
    if (!easy)
        return std::unexpected(std::string("cannot start an http request"));
    struct FileTransfer : Transfer {
        int fd { -1 };
        const HttpChunkHandler* on_chunk { nullptr };
    } transfer;
    transfer.easy = easy.get();
    transfer.max_bytes = options.max_bytes;
    transfer.fd = fd;
    // Points at the caller's handler, which lives until this function returns.
    transfer.on_chunk = &on_chunk;
    auto on_data = +[](char* data, std::size_t, std::size_t size, void* user) -> std::size_t {
        auto& transfer = *static_cast<FileTransfer*>(user);
        if (!admit(transfer, size))
            return 0;
        if (!write_all(transfer.fd, data, size)) {
            transfer.stopped_because = "cannot write the download: " + std::string(std::strerror(errno));
            return 0;
        }
        if (*transfer.on_chunk) {
            curl_off_t length = -1;
            // libcurl gives -1 when the length is unknown, passed on as nullopt.
            curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            (*transfer.on_chunk)(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt, size);
        }
        return size;
    };
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &transfer);
    // Error bodies must not end up in the installer file.
    curl_easy_setopt(easy.get(), CURLOPT_FAILONERROR, 1L);
    // Larger reads mean fewer write calls for installers of tens of megabytes.
    curl_easy_setopt(easy.get(), CURLOPT_BUFFERSIZE, 256L * 1024);
    CURLcode code = curl_easy_perform(easy.get());
    if (code != CURLE_OK)
        return std::unexpected(failure_cause(code, error_buffer, transfer, options.total_time));
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // FAILONERROR only fails statuses of 400 and up; this also refuses any other non-2xx answer
    // that got this far.
    if (status < 200 || status > 299)
        return std::unexpected("http status " + std::to_string(status));
    return {};
}

}
