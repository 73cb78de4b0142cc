/*
 * Keeps per-folder command grants in one JSON file, with no copy held in memory. Every public call
 * takes the mutex, rereads the whole file into a list of folders, and looks up or changes that
 * list. A changed list is written back whole. Reading never fails: a missing, oversized, damaged
 * or other-version file reads as empty. On POSIX, writing goes through a private temporary file
 * that is synced and then renamed over the old one.
 */
#include "core/remembered_commands.h"

#include "core/json.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include "platform/windows/known_folders.h"
#include "platform/windows/replace_file.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorix {

namespace {

// A file of any other version reads as empty. The next remember then writes a file that holds only
// that one grant.
constexpr int kFormatVersion = 1;
// The file holds a few lines per folder; anything this large is not ours.
constexpr std::uintmax_t kLargestFile = 4 << 20;

using Folders = std::vector<std::pair<std::string, std::vector<RememberedCommand>>>;

Folders read_folders(const std::filesystem::path& file)
{
    Folders folders;
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (error || size > kLargestFile)
        return folders;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Parsing is asked not to throw (third argument false), so text that does not parse ends up
    // failing the is_object check below.
    Json root = Json::parse(text.str(), nullptr, false);
    if (!root.is_object())
        return folders;
    auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer() || version->get<int>() != kFormatVersion)
        return folders;
    auto listed = root.find("folders");
    if (listed == root.end() || !listed->is_object())
        return folders;
    for (auto const& [folder, entries] : listed->items()) {
        if (!entries.is_array())
            continue;
        std::vector<RememberedCommand> commands;
        for (auto const& entry : entries) {
            auto command = entry.find("command");
            auto cwd = entry.find("cwd");
            // An entry that lacks either string is dropped on its own, and the rest of that folder
            // is kept.
            if (!entry.is_object() || command == entry.end() || !command->is_string() || cwd == entry.end() || !cwd->is_string())
                continue;
            commands.push_back(RememberedCommand { command->get<std::string>(), cwd->get<std::string>() });
        }
        // A folder whose entries were all dropped is still listed here; write_folders leaves such
        // empty folders out.
        folders.emplace_back(folder, std::move(commands));
    }
    return folders;
}

#ifndef _WIN32
std::string failure(const char* what)
{
    // The message is built from errno, so it must be called right after the failing call, before
    // close or unlink can change errno.
    return std::string("failed to save remembered commands: ") + what + ": " + std::strerror(errno);
}
#endif

// Written whole to a new file beside the old one and renamed over it, so a crash halfway leaves
// the old list rather than half a new one; readable by the person alone.
std::expected<void, std::string> write_folders(const std::filesystem::path& file, const Folders& folders)
{
    Json listed = Json::object();
    for (auto const& [folder, commands] : folders) {
        if (commands.empty())
            continue;
        Json entries = Json::array();
        for (auto const& command : commands)
            entries.push_back(Json { { "command", command.command }, { "cwd", command.cwd } });
        listed[folder] = std::move(entries);
    }
    // Invalid UTF-8 in a folder or command is replaced rather than making dump throw.
    std::string text = Json { { "version", kFormatVersion }, { "folders", std::move(listed) } }
                           .dump(2, ' ', false, Json::error_handler_t::replace)
        + "\n";

    auto folder = file.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return std::unexpected("failed to save remembered commands: " + error.message());
#ifdef _WIN32
    if (auto replaced = replace_file_contents(file, text); !replaced)
        return std::unexpected("failed to save remembered commands: " + replaced.error());
    return {};
#else
    // The temporary file sits in the same folder so the rename stays on one file system. mkstemp
    // overwrites the trailing XXXXXX in place, which is why a mutable string buffer is passed.
    std::string temporary = (folder / ".remembered-commands-XXXXXX").string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return std::unexpected(failure("mkstemp"));
    auto fail = [&](const char* what) {
        // The message is taken first so that errno still belongs to the call that failed.
        auto message = failure(what);
        ::close(fd);
        ::unlink(temporary.c_str());
        return std::unexpected(message);
    };
    // Mode 0600: only the owning user may read or write the list.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        return fail("fchmod");
    for (std::size_t written = 0; written < text.size();) {
        // Short writes advance the offset and the loop continues. A return of zero is treated as a
        // failure so the loop cannot spin.
        auto count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return fail("write");
        written += static_cast<std::size_t>(count);
    }
    // Syncing before the rename puts the new contents on disk before the name points at them.
    if (::fsync(fd) != 0)
        return fail("fsync");
    // After a failed close the descriptor must not be closed again, so the fail lambda is not used
    // here.
    if (::close(fd) != 0) {
        auto message = failure("close");
        ::unlink(temporary.c_str());
        return std::unexpected(message);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        auto message = failure("rename");
        ::unlink(temporary.c_str());
        return std::unexpected(message);
    }
    return {};
#endif
}

// The returned pointer points into the vector and becomes invalid once an element is added to
// folders.
std::vector<RememberedCommand>* find_folder(Folders& folders, std::string_view folder)
{
    for (auto& [name, commands] : folders) {
        if (name == folder)
            return &commands;
    }
    return nullptr;
}

}

std::filesystem::path remembered_commands_file(std::string_view app_identifier)
{
    std::filesystem::path data;
#ifdef _WIN32
    data = user_folder(UserFolder::Data);
    if (data.empty())
        return {};
#else
    // Only absolute values are used; a relative or empty XDG_DATA_HOME falls back to HOME. An
    // empty returned path turns remembering off.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        data = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        data = std::filesystem::path(home) / ".local" / "share";
    else
        return {};
#endif
    return data / std::string(app_identifier) / "remembered-commands.json";
}

RememberedCommands::RememberedCommands(std::filesystem::path file)
    : m_file(std::move(file))
{
}

// Each call rereads the file through in_folder, which takes the lock.
bool RememberedCommands::contains(std::string_view folder, const RememberedCommand& command) const
{
    for (auto const& remembered : in_folder(folder)) {
        if (remembered == command)
            return true;
    }
    return false;
}

std::vector<RememberedCommand> RememberedCommands::in_folder(std::string_view folder) const
{
    // Without a file or a folder there is nothing to look up, so the file is not read.
    if (m_file.empty() || folder.empty())
        return {};
    std::lock_guard lock(m_mutex);
    auto folders = read_folders(m_file);
    auto* commands = find_folder(folders, folder);
    return commands ? *commands : std::vector<RememberedCommand> {};
}

std::expected<void, std::string> RememberedCommands::remember(std::string_view folder, const RememberedCommand& command)
{
    if (m_file.empty())
        return std::unexpected(std::string("failed to save remembered commands: no data folder"));
    if (folder.empty())
        return std::unexpected(std::string("failed to save remembered commands: no project folder"));
    std::lock_guard lock(m_mutex);
    auto folders = read_folders(m_file);
    auto* commands = find_folder(folders, folder);
    if (!commands) {
        // The pointer is taken after emplace_back, so it stays valid for the push below.
        folders.emplace_back(std::string(folder), std::vector<RememberedCommand> {});
        commands = &folders.back().second;
    }
    for (auto const& remembered : *commands) {
        // A command that is already granted returns success without rewriting the file.
        if (remembered == command)
            return {};
    }
    commands->push_back(command);
    return write_folders(m_file, folders);
}

std::expected<void, std::string> RememberedCommands::forget(std::string_view folder, const RememberedCommand& command)
{
    // Unlike remember, a missing data folder is not an error here, since there is nothing to
    // forget.
    if (m_file.empty())
        return {};
    std::lock_guard lock(m_mutex);
    auto folders = read_folders(m_file);
    auto* commands = find_folder(folders, folder);
    if (!commands)
        return {};
    auto before = commands->size();
    // std::erase removes every equal entry. The file is rewritten only if at least one was
    // removed.
    std::erase(*commands, command);
    if (commands->size() == before)
        return {};
    return write_folders(m_file, folders);
}

}
