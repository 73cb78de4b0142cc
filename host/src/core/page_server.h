#pragma once
// Answers page requests of the web view from the embedded file table.

#include "core/embedded_pages.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

struct PageFile {
    int status;
    std::string_view key;        // the table entry that answered
    std::string_view media_type;
    std::vector<std::uint8_t> bytes;
};

// Percent-decodes `text`; fails on a "%" not followed by two hexadecimal digits and on "%00".
std::expected<std::string, std::string> percent_decode(std::string_view text);

// The media type that belongs to a file name's extension.
std::string_view media_type_for(std::string_view path);

// Resolves a request path (query and fragment allowed) against `table` and decompresses the
// answering entry. Unknown or undecodable paths are answered by "/index.html" with status 200.
// Fails only when the table lacks "/index.html" or an entry does not decompress.
std::expected<PageFile, std::string> serve_page_file(std::span<const EmbeddedFile> table, std::string_view path);

// The same against the executable's own table.
std::expected<PageFile, std::string> serve_page_file(std::string_view path);

}
