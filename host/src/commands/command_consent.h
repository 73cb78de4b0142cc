#pragma once
// The person's consent before the host signs a command grant: what the dialog says, in which
// language, the line in front of it, the commands the person chose to always allow, and the rule
// that nothing is signed without an Allow (given now, or remembered by the host).

#include "core/consent_queue.h"
#include "core/host_state.h"
#include "core/remembered_commands.h"
#include "grants/command_grant.h"
#include "platform/consent_prompter.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

inline constexpr std::chrono::seconds kConsentTimeout { 60 };
inline constexpr const char* kCommandNotApproved = "command not approved";
inline constexpr const char* kFolderNotOfProject = "project folder does not match project";
inline constexpr const char* kCommandTooLong = "command too long";
// The local agent runs no command longer than this (in characters), so none is shown.
inline constexpr std::size_t kLongestCommand = 65536;

enum class ConsentLanguage { Russian, English };

// The page's locale ("ru", "en", "en-US"); without one we have, the system's language (see
// system_consent_language).
ConsentLanguage consent_language(const std::optional<std::string>& locale);

// The language of the person's system from LANGUAGE, LC_ALL, LC_MESSAGES and LANG: English for
// any language but Russian, Russian for Russian and for a system that names none ("C", "POSIX").
ConsentLanguage system_consent_language();

// The dialog's look from the page's "theme" argument; anything but "light" or "dark" leaves it
// to the look the application shows.
ConsentLook consent_look(const std::optional<std::string>& theme);

// True when `folder` is the folder the agent's binding id `project` was made for: the agent names
// a binding "<name>-" followed by the first 16 hexadecimal digits of the SHA-256 of its root.
bool folder_names_project(std::string_view folder, std::string_view project);

struct ConsentRequest {
    GrantRequest grant;
    // The project folder the page says the binding is for; checked against `grant.project`.
    std::optional<std::string> folder;
    ConsentLanguage language { ConsentLanguage::Russian };
    // The name of the task that wants the command, when the page says.
    std::optional<std::string> task;
    ConsentLook look { ConsentLook::AsTheApplication };
};

// The dialog for `request`; `remembered` are the commands already always allowed in its folder.
ConsentPrompt consent_prompt(const ConsentRequest& request, const std::vector<RememberedCommand>& remembered = {});

// Where grant requests meet the person. A command the person chose to always allow in this
// folder (same text, same working folder) is signed without asking; any other waits its turn at
// the one dialog (see ConsentQueue) and is signed only on Allow, the grant made after the answer
// so its 45 seconds start then. Only the person's tick in the dialog adds to the remembered list.
class ConsentDesk {
public:
    explicit ConsentDesk(std::filesystem::path remembered_file, ConsentQueueOptions queue = {});

    // Without a prompter nothing but a remembered command is signed.
    std::expected<std::string, std::string> sign(AgentSecrets& secrets, ConsentPrompter* prompter,
        const ConsentRequest& request, const GrantSigningOptions& options);

    RememberedCommands& remembered() { return m_remembered; }

private:
    RememberedCommands m_remembered;
    ConsentQueue m_queue;
};

}
