/*
 * Binary search over a table sorted in string_view comparison order; a lower bound whose key
 * differs means the file is absent.
 */
#include "core/embedded_pages.h"

#include <algorithm>

namespace quorix {

const EmbeddedFile* find_embedded_file(std::span<const EmbeddedFile> table, std::string_view key)
{
    auto it = std::lower_bound(table.begin(), table.end(), key,
        [](const EmbeddedFile& file, std::string_view wanted) { return file.key < wanted; });
    if (it == table.end() || it->key != key)
        return nullptr;
    return &*it;
}

}
