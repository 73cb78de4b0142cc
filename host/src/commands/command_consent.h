#pragma once
// The person's consent before the host signs a command grant: what the dialog says, in which
// language, and the rule that nothing is signed without an Allow.

#include "core/host_state.h"
#include "grants/command_grant.h"
#include "platform/consent_prompter.h"

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

inline constexpr std::chrono::seconds kConsentTimeout { 60 };
inline constexpr const char* kCommandNotApproved = "command not approved";
inline constexpr const char* kFolderNotOfProject = "project folder does not match project";

enum class ConsentLanguage { Russian, English };

// The page's locale ("ru", "en", "en-US"); Russian when the page gives none or one we lack.
ConsentLanguage consent_language(const std::optional<std::string>& locale);

// The command line as the dialog shows it: every character that would draw nothing or reorder
// the text around it (control, format and direction characters) is written out as an escape, so
// what the person reads is what the shell gets. Line breaks and tabs stay, as they run.
std::string visible_command_text(std::string_view command);

// True when `folder` is the folder the agent's binding id `project` was made for: the agent names
// a binding "<name>-" followed by the first 16 hexadecimal digits of the SHA-256 of its root.
bool folder_names_project(std::string_view folder, std::string_view project);

struct ConsentRequest {
    GrantRequest grant;
    // The project folder the page says the binding is for; checked against `grant.project`.
    std::optional<std::string> folder;
    ConsentLanguage language { ConsentLanguage::Russian };
};

// The dialog for `request`.
ConsentPrompt consent_prompt(const ConsentRequest& request);

// Shows the dialog and signs the grant only on Allow; "command not approved" otherwise, and
// without a prompter. One dialog at a time: a second request waits for the first answer. The
// grant is made after the answer, so its 45 seconds start when the person allowed it.
std::expected<std::string, std::string> sign_command_grant_with_consent(AgentSecrets& secrets,
    ConsentPrompter* prompter, const ConsentRequest& request, const GrantSigningOptions& options);

}
