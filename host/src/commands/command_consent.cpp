/*
 * Builds the consent dialog for a command a page wants signed as a grant, and decides whether the
 * grant is signed without asking, signed after asking, or refused. The language comes from the
 * request's locale or else from the environment, and consent_prompt fills a ConsentPrompt from one
 * of two text tables plus the folder's remembered commands. ConsentDesk::sign first checks that
 * the folder belongs to the project and the command is short enough. It signs at once for a
 * remembered command and working folder; otherwise it waits its turn, asks the prompter, and signs
 * only on Allow, saving the command when asked to.
 */
#include "commands/command_consent.h"

#include "core/encoding.h"
#include "grants/sha256.h"

#include <cstdio>
#include <cstdlib>

namespace quorix {

namespace {

// folder_names_project compares this many leading hex digits of the folder's SHA-256 with the end
// of the project id.
constexpr std::size_t kBindingDigestDigits = 16;
// A task's name is one line of the dialog, not a place to hide a second command.
constexpr std::size_t kLongestTaskNameShown = 80;

// One, few and many: the forms of a Russian noun after a number (1 строка, 2 строки, 5 строк).
// English uses the first and the last.
struct Noun {
    const char* one;
    const char* few;
    const char* many;
};

// One language's full set of dialog strings; kRussian and kEnglish fill every field.
struct ConsentTexts {
    const char* title;
    const char* question;
    const char* reason;
    const char* reason_of_task; // the task's name goes between the two parts
    const char* reason_of_task_end;
    const char* folder_label;
    const char* unknown_folder; // followed by the project id and ")"
    const char* working_folder_label;
    const char* allow;
    const char* deny;
    const char* remember;
    const char* remembered_title; // the dialog adds the count
    const char* remove;
    Noun lines;
    Noun characters;
    // Selects the three-form Russian rule in counted; when false, only one and many are used.
    bool russian_plurals;
};

constexpr ConsentTexts kRussian {
    .title = "QUORIX — разрешить команду?",
    .question = "Агент просит выполнить на этом компьютере команду:",
    .reason = "Команда не только читает файлы, поэтому нужно ваше разрешение.",
    .reason_of_task = "Команда задачи «",
    .reason_of_task_end = "» не только читает файлы, поэтому нужно ваше разрешение.",
    .folder_label = "Папка проекта:",
    .unknown_folder = "неизвестна (проект ",
    .working_folder_label = "Команда выполняется в папке:",
    .allow = "Разрешить",
    .deny = "Запретить",
    .remember = "Всегда разрешать именно эту команду в этой папке",
    .remembered_title = "Всегда разрешённые команды этой папки",
    .remove = "Убрать",
    .lines = { "строка", "строки", "строк" },
    .characters = { "символ", "символа", "символов" },
    .russian_plurals = true,
};

constexpr ConsentTexts kEnglish {
    .title = "QUORIX — allow this command?",
    .question = "The agent asks to run this command on this computer:",
    .reason = "This command does more than read files, so it needs your permission.",
    .reason_of_task = "This command of the task “",
    .reason_of_task_end = "” does more than read files, so it needs your permission.",
    .folder_label = "Project folder:",
    .unknown_folder = "unknown (project ",
    .working_folder_label = "The command runs in:",
    .allow = "Allow",
    .deny = "Deny",
    .remember = "Always allow this exact command in this folder",
    .remembered_title = "Always allowed in this folder",
    .remove = "Remove",
    .lines = { "line", "lines", "lines" },
    .characters = { "character", "characters", "characters" },
    .russian_plurals = false,
};

// Worked cases in Russian: 21 ends in 1 and 21 % 100 is not 11, so it takes one; 22 takes few; 12
// and 112 take many, because count % 100 is 12. In English, 1 takes one, and 0 or 2 take many.
std::string counted(std::size_t count, const Noun& noun, bool russian)
{
    const char* form = noun.many;
    if (!russian)
        form = count == 1 ? noun.one : noun.many;
    else if (count % 10 == 1 && count % 100 != 11)
        form = noun.one;
    else if (count % 10 >= 2 && count % 10 <= 4 && (count % 100 < 12 || count % 100 > 14))
        form = noun.few;
    return std::to_string(count) + " " + form;
}

// Matches the bare language, or the language followed by '-', '_', '.' or '@'. So "ru" and
// "ru_RU.UTF-8" match "ru", but "rus" does not.
bool names_language(std::string_view locale, std::string_view language)
{
    return locale == language || (locale.starts_with(language) && locale.size() > language.size()
        && (locale[language.size()] == '-' || locale[language.size()] == '_' || locale[language.size()] == '.'
            || locale[language.size()] == '@'));
}

// Code points, as the agent counts the length of a command.
std::size_t characters_in(std::string_view text)
{
    // Counts every byte that is not of the form 10xxxxxx, so each well-formed sequence counts
    // once, and each stray lead or invalid byte counts as one.
    std::size_t count = 0;
    for (char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xc0) != 0x80)
            ++count;
    }
    return count;
}

// Keeps the first `longest` code points and cuts before the lead byte of the next one, adding an
// ellipsis. With longest 80, an 81-character name becomes 80 characters plus "…", while 80 or
// fewer come back unchanged.
std::string shortened(std::string text, std::size_t longest)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80 && ++characters > longest) {
            text.resize(i);
            return text + "…";
        }
    }
    return text;
}

// The folder the agent will run the command in, when it is not the project folder: a relative
// working folder lies inside the project folder.
std::optional<std::string> working_folder(const ConsentRequest& request)
{
    auto const& cwd = request.grant.cwd;
    // An empty cwd, ".", or the project folder itself means the command runs in the project
    // folder, which the dialog already shows.
    if (cwd.empty() || cwd == "." || (request.folder && cwd == *request.folder))
        return std::nullopt;
    // An absolute cwd is shown as it is, and so is a relative one when the project folder is
    // unknown.
    if (cwd.starts_with('/') || !request.folder)
        return cwd;
    // For example, folder "/work/app" with cwd "packages/web" gives "/work/app/packages/web"; a
    // folder already ending in '/' gets no second slash.
    return *request.folder + (request.folder->ends_with('/') ? "" : "/") + cwd;
}

}

ConsentLanguage system_consent_language()
{
    std::string_view chosen;
    // The first variable that is set and not empty wins, in the order LANGUAGE, LC_ALL,
    // LC_MESSAGES, LANG; the later ones are not read.
    for (const char* name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(name);
        if (value && *value) {
            chosen = value;
            break;
        }
    }
    // LANGUAGE lists languages in order of preference; the first is the person's.
    chosen = chosen.substr(0, chosen.find(':'));
    // No setting at all, the C locale or POSIX give Russian, as does a locale naming ru. Anything
    // else, such as "en_US.UTF-8" or "de_DE", gives English.
    if (chosen.empty() || chosen == "C" || chosen.starts_with("C.") || chosen == "POSIX" || names_language(chosen, "ru"))
        return ConsentLanguage::Russian;
    return ConsentLanguage::English;
}

ConsentLanguage consent_language(const std::optional<std::string>& locale)
{
    // Only en or ru in the request's locale is taken as given; any other locale, or none, falls
    // back to the environment.
    if (locale && names_language(*locale, "en"))
        return ConsentLanguage::English;
    if (locale && names_language(*locale, "ru"))
        return ConsentLanguage::Russian;
    return system_consent_language();
}

ConsentLook consent_look(const std::optional<std::string>& theme)
{
    // An empty optional compares unequal to both strings, so a missing theme, like any unknown
    // one, gives AsTheApplication.
    if (theme == "light")
        return ConsentLook::Light;
    if (theme == "dark")
        return ConsentLook::Dark;
    return ConsentLook::AsTheApplication;
}

bool folder_names_project(std::string_view folder, std::string_view project)
{
    // The id needs at least one character before the "-" and the 16 digits, so ids of 17
    // characters or fewer never match.
    if (folder.empty() || project.size() <= kBindingDigestDigits + 1)
        return false;
    auto digest = sha256(folder);
    auto digits = hex_lower(digest).substr(0, kBindingDigestDigits);
    return project.ends_with("-" + digits);
}

ConsentPrompt consent_prompt(const ConsentRequest& request, const std::vector<RememberedCommand>& remembered)
{
    auto const& texts = request.language == ConsentLanguage::English ? kEnglish : kRussian;
    // With the folder unknown, English shows "unknown (project " followed by the project id and
    // ")".
    std::string folder = request.folder ? *request.folder : texts.unknown_folder + request.grant.project + ")";
    auto shown = show_command(request.grant.command);
    auto shown_folder = show_command(folder);
    std::string reason = texts.reason;
    // An empty task name keeps the general reason. Otherwise the name is made visible and cut to
    // 80 characters before it goes between the two halves of the reason.
    if (request.task && !request.task->empty())
        reason = texts.reason_of_task + shortened(visible_text(*request.task), kLongestTaskNameShown) + texts.reason_of_task_end;

    ConsentPrompt prompt {
        .title = texts.title,
        .question = texts.question,
        .reason = std::move(reason),
        .command = shown_plain_text(shown),
        .counts = counted(shown.line_count, texts.lines, texts.russian_plurals) + " · "
            + counted(shown.character_count, texts.characters, texts.russian_plurals),
        .folder_label = texts.folder_label,
        .folder = shown_plain_text(shown_folder),
        .working_folder_label = texts.working_folder_label,
        .allow = texts.allow,
        .deny = texts.deny,
        .look = request.look,
        .timeout = kConsentTimeout,
    };
    // shown and shown_folder are read by the command, counts and folder initializers above, so
    // they are moved into the prompt only afterwards.
    prompt.shown_command = std::move(shown);
    prompt.shown_folder = std::move(shown_folder);
    if (auto working = working_folder(request))
        prompt.working_folder = show_command(*working);
    // The remember option and the remembered list appear only when the folder is known, since
    // remembered commands are looked up by folder.
    if (request.folder) {
        prompt.remember = texts.remember;
        if (!remembered.empty()) {
            RememberedSection section {
                .title = texts.remembered_title,
                .remove = texts.remove,
            };
            for (auto const& command : remembered)
                section.commands.push_back(show_command(command.command));
            prompt.remembered = std::move(section);
        }
    }
    return prompt;
}

ConsentDesk::ConsentDesk(std::filesystem::path remembered_file, ConsentQueueOptions queue)
    : m_remembered(std::move(remembered_file))
    , m_queue(std::move(queue))
{
}

// Checks run in a fixed order: folder ownership, then command length, then the remembered list,
// then the prompter. The first failure returns its error text, and nothing is signed.
std::expected<std::string, std::string> ConsentDesk::sign(AgentSecrets& secrets, ConsentPrompter* prompter,
    const ConsentRequest& request, const GrantSigningOptions& options)
{
    // A page could otherwise put any folder under a command it wants allowed.
    if (request.folder && !folder_names_project(*request.folder, request.grant.project))
        return std::unexpected(std::string(kFolderNotOfProject));
    // The agent would refuse it anyway; a dialog could not show it whole.
    if (characters_in(request.grant.command) > kLongestCommand)
        return std::unexpected(std::string(kCommandTooLong));

    RememberedCommand exact { request.grant.command, request.grant.cwd };
    // Both the command and its cwd must match an entry for this folder; such a grant is signed
    // without entering the queue or showing a dialog.
    if (request.folder && m_remembered.contains(*request.folder, exact))
        return sign_command_grant(secrets, request.grant, options);
    // Without a prompter an unremembered command cannot be asked about, so it is refused rather
    // than signed.
    if (!prompter)
        return std::unexpected(std::string(kCommandNotApproved));

    auto turn = m_queue.enter();
    // When no turn is granted, its error text is returned as it is, and no dialog is shown.
    if (!turn)
        return std::unexpected(turn.error());
    std::vector<RememberedCommand> remembered;
    if (request.folder)
        remembered = m_remembered.in_folder(*request.folder);
    auto prompt = consent_prompt(request, remembered);
    if (prompt.remembered) {
        // The callback captures the exact list the dialog shows, so an index names the row the
        // person clicked. An index out of range is ignored, and a failed removal is only logged.
        prompt.remembered->forget = [this, folder = *request.folder, remembered](std::size_t index) {
            if (index >= remembered.size())
                return;
            if (auto forgotten = m_remembered.forget(folder, remembered[index]); !forgotten)
                std::fprintf(stderr, "quorix: %s\n", forgotten.error().c_str());
        };
    }
    auto reply = prompter->ask(prompt);
    bool allowed = reply.answer == ConsentAnswer::Allow;
    // The turn learns the answer before any remembering or signing happens.
    turn->answered(allowed);
    if (!allowed)
        return std::unexpected(std::string(kCommandNotApproved));
    if (reply.remember && request.folder) {
        // The person allowed it either way; a list that cannot be saved only means being asked
        // again next time.
        if (auto saved = m_remembered.remember(*request.folder, exact); !saved)
            std::fprintf(stderr, "quorix: %s\n", saved.error().c_str());
    }
    // A grant is signed here whether or not saving the remembered command succeeded.
    return sign_command_grant(secrets, request.grant, options);
}

}
