#pragma once
// Replaces a small file's contents all at once on Windows.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorix {

// Writes `contents` to a new file beside `file`, flushes it to disk and moves it over `file`,
// so a crash halfway leaves the old contents rather than half of the new ones. The new file
// takes its folder's permissions: under the person's profile, theirs alone (with the system's).
// The cause on failure, without a prefix.
std::expected<void, std::string> replace_file_contents(const std::filesystem::path& file, std::string_view contents);

}
