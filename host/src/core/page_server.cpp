/*
 * Answers a request path from the embedded page table. serve_page_file strips the query and
 * fragment, percent-decodes the path, then tries the exact file, the name with .html and the
 * folder's index, falling back to the landing page. Only then does it decompress the chosen file
 * (zlib or Brotli, by QUORIX_PAGES_ZLIB) and label it with a media type from its extension.
 */
#include "core/page_server.h"

#include "core/encoding.h"

#ifdef QUORIX_PAGES_ZLIB
#include <zlib.h>
#else
#include <brotli/decode.h>
#endif

#include <array>
#include <utility>

namespace quorix {

namespace {

// Only the last path segment is searched for a dot, so "/a.b/c" has no extension and
// "/x/app.min.js" gives "js".
std::string_view extension_of(std::string_view path)
{
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view {} : name.substr(dot + 1);
}

// The table is Brotli-compressed, or zlib-compressed in the Windows build (see embed_pages).
std::expected<std::vector<std::uint8_t>, std::string> decompress(const EmbeddedFile& file)
{
    // The buffer is sized from the table's recorded size. A decoded length that differs from it
    // fails, so a damaged entry is never served short.
    std::vector<std::uint8_t> out(file.original_size);
#ifdef QUORIX_PAGES_ZLIB
    uLongf decoded_size = static_cast<uLongf>(out.size());
    bool decoded = ::uncompress(out.data(), &decoded_size, file.compressed, static_cast<uLong>(file.compressed_size)) == Z_OK;
#else
    size_t decoded_size = out.size();
    bool decoded = BrotliDecoderDecompress(file.compressed_size, file.compressed, &decoded_size, out.data()) == BROTLI_DECODER_RESULT_SUCCESS;
#endif
    if (!decoded || decoded_size != file.original_size)
        return std::unexpected("failed to decompress page file " + std::string(file.key));
    return out;
}

}

std::expected<std::string, std::string> percent_decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A % needs two characters after it, so "%4" at the end fails.
        if (i + 2 >= text.size())
            return std::unexpected("malformed percent escape");
        int high = hex_digit_value(text[i + 1]);
        int low = hex_digit_value(text[i + 2]);
        if (high < 0 || low < 0)
            return std::unexpected("malformed percent escape");
        char decoded = static_cast<char>(high * 16 + low);
        // A decoded NUL is refused; other bytes, including "/" from %2F, go into the name as they
        // are.
        if (decoded == '\0')
            return std::unexpected("malformed percent escape");
        out.push_back(decoded);
        i += 2;
    }
    return out;
}

std::string_view media_type_for(std::string_view path)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes { {
        { "html", "text/html; charset=utf-8" },
        { "js", "text/javascript; charset=utf-8" },
        { "mjs", "text/javascript; charset=utf-8" },
        { "css", "text/css; charset=utf-8" },
        { "json", "application/json" },
        { "webmanifest", "application/manifest+json" },
        { "txt", "text/plain; charset=utf-8" },
        { "pdf", "application/pdf" },
        { "svg", "image/svg+xml" },
        { "png", "image/png" },
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "gif", "image/gif" },
        { "webp", "image/webp" },
        { "avif", "image/avif" },
        { "ico", "image/x-icon" },
        { "icns", "image/icns" },
        { "woff2", "font/woff2" },
        { "woff", "font/woff" },
        { "ttf", "font/ttf" },
        { "otf", "font/otf" },
        { "map", "application/json" },
    } };
    auto ext = extension_of(path);
    for (auto const& [known, type] : kTypes) {
        // Or-ing with 0x20 lowercases ASCII letters and leaves digits alone, so "PNG" and "Woff2"
        // match the lowercase entries.
        if (ext.size() == known.size()
            && std::equal(ext.begin(), ext.end(), known.begin(), [](char a, char b) { return (a | 0x20) == b; }))
            return type;
    }
    return "application/octet-stream";
}

std::expected<PageFile, std::string> serve_page_file(std::span<const EmbeddedFile> table, std::string_view path)
{
    // 1. Only the path takes part: no query, no fragment.
    auto end = path.find_first_of("?#");
    if (end != std::string_view::npos)
        path = path.substr(0, end);

    const EmbeddedFile* found = nullptr;

    // 2. One trailing slash goes, then the path is decoded. A path that cannot be decoded
    //    cannot name a file, so it falls through to the landing page like any unknown path.
    if (path.ends_with('/'))
        path.remove_suffix(1);
    if (auto decoded = percent_decode(path)) {
        // 3. The empty path is the landing page; otherwise one leading slash goes.
        std::string_view name = *decoded;
        // "/" arrives here empty once its slash is gone, and is served as "/index.html".
        if (name.empty())
            name = "index.html";
        else if (name.front() == '/')
            name.remove_prefix(1);

        // 4. The exact file, then the page file, then the folder's index.
        std::string key;
        // Leaves room for the leading slash plus the longest suffix, "/index.html".
        key.reserve(name.size() + 12);
        key.append(1, '/').append(name);
        found = find_embedded_file(table, key);
        if (!found)
            found = find_embedded_file(table, key.append(".html"));
        if (!found) {
            // Cuts off the ".html" appended above, back to the slash plus the name.
            key.resize(name.size() + 1);
            found = find_embedded_file(table, key.append("/index.html"));
        }
    }
    // Any path that is not found, or cannot be decoded, gets the landing page with status 200;
    // only a table without it fails.
    if (!found)
        found = find_embedded_file(table, "/index.html");
    if (!found)
        return std::unexpected("page table has no /index.html");

    // 5. Only the answering file is decompressed.
    auto bytes = decompress(*found);
    if (!bytes)
        return std::unexpected(bytes.error());
    // The media type comes from the key that answered, not the path asked for, so "/docs" served
    // by "/docs.html" is labelled HTML.
    return PageFile { 200, found->key, media_type_for(found->key), std::move(*bytes) };
}

std::expected<PageFile, std::string> serve_page_file(std::string_view path)
{
    // The same lookup, over the table generated for this build.
    return serve_page_file(embedded_pages(), path);
}

}
