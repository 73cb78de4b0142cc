#include "commands/command_consent.h"

#include "core/encoding.h"
#include "grants/sha256.h"

#include <cstdio>
#include <mutex>

namespace quorix {

namespace {

constexpr std::size_t kBindingDigestDigits = 16;

struct ConsentTexts {
    const char* title;
    const char* question;
    const char* folder_label;
    const char* unknown_folder; // followed by the project id and ")"
    const char* allow;
    const char* deny;
};

constexpr ConsentTexts kRussian {
    .title = "QUORIX — разрешить команду?",
    .question = "Агент просит выполнить на этом компьютере команду:",
    .folder_label = "Папка проекта:",
    .unknown_folder = "неизвестна (проект ",
    .allow = "Разрешить",
    .deny = "Запретить",
};

constexpr ConsentTexts kEnglish {
    .title = "QUORIX — allow this command?",
    .question = "The agent asks to run this command on this computer:",
    .folder_label = "Project folder:",
    .unknown_folder = "unknown (project ",
    .allow = "Allow",
    .deny = "Deny",
};

// Characters that draw nothing or change the direction of the text after them, so that a command
// could read differently from what runs: C1 controls, the Arabic letter mark, zero-width and
// direction marks, embeddings and overrides, invisible operators, isolates, the byte-order mark.
bool is_hidden_code_point(char32_t c)
{
    return (c >= 0x80 && c <= 0x9f) || c == 0x061c || (c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e)
        || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206f) || c == 0xfeff || c == 0xfff9 || c == 0xfffa
        || c == 0xfffb;
}

std::string escape(const char* format, unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The length of the UTF-8 sequence at `text[i]` and its code point; 0 when it is not one.
std::size_t decode_at(std::string_view text, std::size_t i, char32_t& code_point)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3f);
    }
    constexpr char32_t kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (c < kSmallest[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        return 0;
    code_point = c;
    return length;
}

}

ConsentLanguage consent_language(const std::optional<std::string>& locale)
{
    if (locale && (*locale == "en" || locale->starts_with("en-") || locale->starts_with("en_")))
        return ConsentLanguage::English;
    return ConsentLanguage::Russian;
}

std::string visible_command_text(std::string_view command)
{
    std::string out;
    out.reserve(command.size());
    for (std::size_t i = 0; i < command.size();) {
        char32_t c = 0;
        auto length = decode_at(command, i, c);
        if (length == 0) {
            out += escape("\\x%02x", static_cast<unsigned char>(command[i]));
            ++i;
            continue;
        }
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f)
            out += escape("\\x%02x", static_cast<unsigned>(c));
        else if (is_hidden_code_point(c))
            out += escape("\\u{%04X}", static_cast<unsigned>(c));
        else
            out.append(command.substr(i, length));
        i += length;
    }
    return out;
}

bool folder_names_project(std::string_view folder, std::string_view project)
{
    if (folder.empty() || project.size() <= kBindingDigestDigits + 1)
        return false;
    auto digest = sha256(folder);
    auto digits = hex_lower(digest).substr(0, kBindingDigestDigits);
    return project.ends_with("-" + digits);
}

ConsentPrompt consent_prompt(const ConsentRequest& request)
{
    auto const& texts = request.language == ConsentLanguage::English ? kEnglish : kRussian;
    std::string folder = request.folder ? *request.folder : texts.unknown_folder + request.grant.project + ")";
    return ConsentPrompt {
        .title = texts.title,
        .question = texts.question,
        .command = visible_command_text(request.grant.command),
        .folder_label = texts.folder_label,
        .folder = visible_command_text(folder),
        .allow = texts.allow,
        .deny = texts.deny,
        .timeout = kConsentTimeout,
    };
}

std::expected<std::string, std::string> sign_command_grant_with_consent(AgentSecrets& secrets,
    ConsentPrompter* prompter, const ConsentRequest& request, const GrantSigningOptions& options)
{
    // A page could otherwise put any folder under a command it wants allowed.
    if (request.folder && !folder_names_project(*request.folder, request.grant.project))
        return std::unexpected(std::string(kFolderNotOfProject));
    if (!prompter)
        return std::unexpected(std::string(kCommandNotApproved));

    // Two pages asking at once get one dialog after the other, never two stacked where a click
    // meant for one could answer the other.
    static std::mutex one_dialog_at_a_time;
    std::lock_guard lock(one_dialog_at_a_time);
    if (prompter->ask(consent_prompt(request)) != ConsentAnswer::Allow)
        return std::unexpected(std::string(kCommandNotApproved));
    return sign_command_grant(secrets, request.grant, options);
}

}
