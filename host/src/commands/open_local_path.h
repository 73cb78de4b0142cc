#pragma once

#include "core/command_registry.h"
#include "platform/url_opener.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorix {

// Opens a file of a local project with the desktop's default handler ("open"), or the folder
// that holds it ("reveal"). Arguments: "folder", the project's local folder as an absolute path;
// "path", the entry relative to it; "action". The entry must lie inside the folder after every
// link is followed, so a name from the service or the model cannot reach past the project, and a
// file that could run as a program is never opened: its handler would run it.
CommandResult open_local_path(UrlOpener& opener, const Json& args);

// The entry `relative` of `folder`, both resolved through their links, or the exact error text.
std::expected<std::filesystem::path, std::string> resolve_inside_folder(std::string_view folder, std::string_view relative);

// A file address for an absolute path, every byte outside the unreserved set and "/" escaped.
std::string file_uri(const std::filesystem::path& path);

}
