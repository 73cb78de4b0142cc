#pragma once
// The page files built into the executable. The table is generated at build time from the
// static export folder; keys are absolute paths and the table is sorted by key.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorix {

struct EmbeddedFile {
    std::string_view key;
    const std::uint8_t* compressed;
    std::size_t compressed_size;
    std::size_t original_size;
};

// The generated table, sorted by key in byte order.
std::span<const EmbeddedFile> embedded_pages();

// Exact-key lookup by binary search; allocates nothing.
const EmbeddedFile* find_embedded_file(std::span<const EmbeddedFile> table, std::string_view key);

}
