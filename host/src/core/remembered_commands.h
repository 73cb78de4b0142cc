#pragma once
// Commands the person told the consent dialog to always allow, each for one project folder and
// one working folder, kept by the host in the person's data folder. Pages cannot reach the file
// and no page command writes it: only the person's own tick in the host's dialog adds to it.

#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

struct RememberedCommand {
    // Exactly as it runs.
    std::string command;
    // The grant's working folder inside the project ("" for the project folder itself).
    std::string cwd;
    bool operator==(const RememberedCommand&) const = default;
};

// "<data folder>/<app identifier>/remembered-commands.json", the data folder being
// $XDG_DATA_HOME or ~/.local/share (Windows: %APPDATA%); nothing when neither can be found.
std::filesystem::path remembered_commands_file(std::string_view app_identifier);

class RememberedCommands {
public:
    explicit RememberedCommands(std::filesystem::path file);

    // An unreadable or damaged file remembers nothing: the person is asked again.
    bool contains(std::string_view folder, const RememberedCommand& command) const;
    std::vector<RememberedCommand> in_folder(std::string_view folder) const;

    std::expected<void, std::string> remember(std::string_view folder, const RememberedCommand& command);
    std::expected<void, std::string> forget(std::string_view folder, const RememberedCommand& command);

    const std::filesystem::path& file() const { return m_file; }

private:
    mutable std::mutex m_mutex;
    std::filesystem::path m_file;
};

}
