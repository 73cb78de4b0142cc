/*
 * Opens or reveals an entry of a local project folder through the desktop handler.
 * resolve_inside_folder turns the page's folder and relative path into a link-free path that must
 * stay under the folder. open_local_path then picks the target from the action and refuses program
 * files, and file_uri percent-encodes the result for the opener. Each refusal gets the "failed to
 * open path:" prefix from refused.
 */
#include "commands/open_local_path.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace quorix {

namespace {

constexpr const char* kCommand = "open_local_path";

std::unexpected<std::string> refused(std::string_view why)
{
    return std::unexpected("failed to open path: " + std::string(why));
}

// Compares whole components, not characters: root /home/a against entry /home/ab/x stops at "a"
// versus "ab" before the root's end, so the result is false. An entry equal to the root counts as
// inside.
bool inside(const std::filesystem::path& root, const std::filesystem::path& entry)
{
    auto [root_end, entry_at] = std::mismatch(root.begin(), root.end(), entry.begin(), entry.end());
    return root_end == root.end();
}

// A program file: one with an execute bit, or a desktop launcher, which handlers start rather
// than show.
bool runs_as_program(const std::filesystem::path& file, std::filesystem::file_status status)
{
    using std::filesystem::perms;
    if ((status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none)
        return true;
    return file.extension() == ".desktop";
}

}

std::expected<std::filesystem::path, std::string> resolve_inside_folder(std::string_view folder, std::string_view relative)
{
    namespace fs = std::filesystem;
    // A NUL in either name is refused before any path is built from the text.
    if (folder.find('\0') != std::string_view::npos || relative.find('\0') != std::string_view::npos)
        return refused("a name holds a NUL character");
    fs::path root_name(folder);
    if (!root_name.is_absolute())
        return refused("the folder is not an absolute path");
    fs::path entry_name(relative);
    if (relative.empty() || entry_name.is_absolute())
        return refused("the path is not relative to the folder");
    // This only refuses a literal ".." part. A link that leads out is caught by the containment
    // test after canonical resolution below.
    for (const auto& part : entry_name) {
        if (part == "..")
            return refused("the path leads out of the folder");
    }
    std::error_code error;
    fs::path root = fs::canonical(root_name, error);
    if (error || !fs::is_directory(root, error))
        return refused("no such folder");
    // canonical fails for a missing entry and follows every link, so the containment test sees
    // where the entry really is.
    fs::path entry = fs::canonical(root / entry_name, error);
    if (error)
        return refused("no such file or folder");
    if (!inside(root, entry))
        return refused("the path leads out of the folder");
    return entry;
}

std::string file_uri(const std::filesystem::path& path)
{
    static constexpr std::array<char, 16> kHex { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F' };
    std::string uri = "file://";
    for (unsigned char c : path.native()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            // Each escaped byte becomes "%" and two uppercase hex digits of its value: a space,
            // byte 32, gives %20.
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

CommandResult open_local_path(UrlOpener& opener, const Json& args)
{
    auto folder = string_argument(args, kCommand, "folder");
    if (!folder)
        return std::unexpected(folder.error());
    auto path = string_argument(args, kCommand, "path");
    if (!path)
        return std::unexpected(path.error());
    auto action = string_argument(args, kCommand, "action");
    if (!action)
        return std::unexpected(action.error());
    if (*action != "open" && *action != "reveal")
        return std::unexpected(std::string("invalid args `action` for command `open_local_path`: expected \"open\" or \"reveal\""));

    auto entry = resolve_inside_folder(*folder, *path);
    if (!entry)
        return std::unexpected(entry.error());
    std::error_code error;
    auto status = std::filesystem::status(*entry, error);
    if (error)
        return refused("no such file or folder");
    // Showing a folder is always safe; a file is shown as its folder.
    std::filesystem::path target = *entry;
    // "reveal" never refuses a program file, since only a folder is handed over. "open" refuses
    // such a file but passes any directory through.
    if (*action == "reveal") {
        if (!std::filesystem::is_directory(status))
            target = entry->parent_path();
    } else if (!std::filesystem::is_directory(status) && runs_as_program(*entry, status)) {
        return refused("a program file is not opened");
    }
    if (auto opened = opener.open(file_uri(target)); !opened)
        return refused(opened.error());
    return Json(nullptr);
}

}
