// The person's consent before a grant: nothing is signed without Allow (given now or remembered by
// the host), the dialog says exactly what will run in the page's language, one page cannot keep
// the person answering, and only input given to the dialog after it appeared answers it.

#include "agent_test_support.h"
#include "commands/command_consent.h"
#include "commands/host_commands.h"
#include "consent_test_support.h"
#include "core/consent_answer_guard.h"
#include "core/encoding.h"
#include "grants/sha256.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <sys/stat.h>
#include <thread>

using namespace quorix;
using namespace quorix::testing;

namespace {

// The binding id the agent gives a folder.
std::string project_of(const std::string& folder)
{
    return "local-" + hex_lower(sha256(folder)).substr(0, 16);
}

// Points the person's data folder (and so the remembered list) at a scratch folder while alive.
class ScratchDataHome {
public:
    ScratchDataHome()
    {
        const char* before = std::getenv("XDG_DATA_HOME");
        if (before)
            m_before = before;
        ::setenv("XDG_DATA_HOME", m_dir.path().c_str(), 1);
    }
    ~ScratchDataHome()
    {
        if (m_before)
            ::setenv("XDG_DATA_HOME", m_before->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    std::filesystem::path list_file() const { return remembered_commands_file(app_config().identity.identifier); }

private:
    TempDir m_dir;
    std::optional<std::string> m_before;
};

class ConsentBeforeSigning : public ::testing::Test {
protected:
    std::expected<Json, std::string> sign(ConsentPrompter* prompter, const Json& request)
    {
        services.consent = prompter;
        return registry.invoke("sign_command_grant", request);
    }

    bool key_made()
    {
        return state.agent_secrets.with([](auto& record) { return record.has_value(); }).value();
    }

    ScratchDataHome data_home;
    HostState state;
    HostServices services { .config = &app_config(), .state = &state };
    CommandRegistry registry = [this] {
        CommandRegistry made;
        register_host_commands(made, services);
        return made;
    }();
    const std::string folder = "/home/u/project";
    const Json args = { { "command", "rm -rf build" }, { "project", "local-1" }, { "runId", "run-1" } };
    const Json in_folder = { { "command", "rm -rf build" }, { "project", project_of(folder) }, { "runId", "run-1" },
        { "folder", folder }, { "locale", "en" } };
};

TEST_F(ConsentBeforeSigning, OnlyAnAllowGivesAGrant)
{
    ScriptedPrompter deny(ConsentAnswer::Deny);
    auto refused = sign(&deny, args);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "command not approved");
    EXPECT_EQ(deny.prompts().size(), 1u);
    EXPECT_FALSE(key_made()) << "nothing was signed";

    auto unasked = sign(nullptr, args);
    ASSERT_FALSE(unasked);
    EXPECT_EQ(unasked.error(), "command not approved");

    ScriptedPrompter allow(ConsentAnswer::Allow);
    auto granted = sign(&allow, args);
    ASSERT_TRUE(granted) << granted.error();
    EXPECT_TRUE(granted->is_string());
    ASSERT_EQ(allow.prompts().size(), 1u);
    EXPECT_EQ(allow.prompts()[0].command, "rm -rf build");
    EXPECT_EQ(allow.prompts()[0].timeout, std::chrono::seconds(60));

    // The agent runs nothing longer; the dialog is never asked to show it.
    Json too_long = args;
    too_long["command"] = std::string(kLongestCommand + 1, 'x');
    EXPECT_EQ(sign(&allow, too_long).error(), "command too long");
    EXPECT_EQ(allow.prompts().size(), 1u);
}

TEST_F(ConsentBeforeSigning, TheDialogSpeaksThePagesLanguageOrElseTheSystems)
{
    struct Case {
        Json locale;
        const char* system;
        std::string title, allow, deny, folder;
    };
    const Case russian { nullptr, "ru_RU.UTF-8", "QUORIX — разрешить команду?", "Разрешить", "Запретить", "неизвестна (проект local-1)" };
    const Case english { "en", "ru_RU.UTF-8", "QUORIX — allow this command?", "Allow", "Deny", "unknown (project local-1)" };
    auto as_english = [&](Json locale, const char* system) { return Case { locale, system, english.title, english.allow, english.deny, english.folder }; };
    auto as_russian = [&](Json locale, const char* system) { return Case { locale, system, russian.title, russian.allow, russian.deny, russian.folder }; };
    Case cases[] = {
        russian,
        as_russian("ru", "en_US.UTF-8"),
        english,
        as_english("en-US", "ru_RU.UTF-8"),
        // Without a language the page's interface has, the system's decides...
        as_english(nullptr, "en_GB.UTF-8"),
        as_english("de", "de_DE.UTF-8"),
        as_russian("de", "ru_UA.UTF-8"),
        // ...and a system that names none keeps the application's first language.
        as_russian(nullptr, "C.UTF-8"),
    };
    const char* before = std::getenv("LANG");
    std::string saved = before ? before : "";
    for (const char* name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES" })
        ::unsetenv(name);
    for (auto const& c : cases) {
        ::setenv("LANG", c.system, 1);
        ScriptedPrompter prompter;
        Json with_locale = args;
        if (!c.locale.is_null())
            with_locale["locale"] = c.locale;
        ASSERT_TRUE(sign(&prompter, with_locale)) << c.locale;
        auto prompt = prompter.prompts().at(0);
        EXPECT_EQ(prompt.title, c.title) << c.locale << " " << c.system;
        EXPECT_EQ(prompt.allow, c.allow) << c.locale << " " << c.system;
        EXPECT_EQ(prompt.deny, c.deny) << c.locale << " " << c.system;
        EXPECT_EQ(prompt.folder, c.folder) << c.locale << " " << c.system;
    }
    if (before)
        ::setenv("LANG", saved.c_str(), 1);
    else
        ::unsetenv("LANG");
    ScriptedPrompter unused;
    Json bad = args;
    bad["locale"] = 5;
    EXPECT_EQ(sign(&unused, bad).error(), "invalid args `locale` for command `sign_command_grant`: expected a string");
    EXPECT_TRUE(unused.prompts().empty());
}

TEST_F(ConsentBeforeSigning, TheDialogSaysWhyWhereAndHowLongAndInWhichLook)
{
    struct Case {
        Json extra;
        std::string reason;
        std::optional<std::string> working_folder;
        ConsentLook look;
    };
    Case cases[] = {
        { Json::object(), "This command does more than read files, so it needs your permission.", std::nullopt, ConsentLook::AsTheApplication },
        { { { "task", "Fix the build\u202E" }, { "theme", "dark" } },
            "This command of the task “Fix the build\\u{202E}” does more than read files, so it needs your permission.",
            std::nullopt, ConsentLook::Dark },
        { { { "cwd", "src/app" }, { "theme", "light" } }, "This command does more than read files, so it needs your permission.",
            "/home/u/project/src/app", ConsentLook::Light },
        { { { "cwd", folder }, { "theme", "sepia" } }, "This command does more than read files, so it needs your permission.",
            std::nullopt, ConsentLook::AsTheApplication },
        { { { "cwd", "/elsewhere" } }, "This command does more than read files, so it needs your permission.", "/elsewhere",
            ConsentLook::AsTheApplication },
    };
    for (auto const& c : cases) {
        ScriptedPrompter prompter;
        Json request = in_folder;
        request.update(c.extra);
        ASSERT_TRUE(sign(&prompter, request)) << c.extra;
        auto prompt = prompter.prompts().at(0);
        EXPECT_EQ(prompt.reason, c.reason) << c.extra;
        EXPECT_EQ(prompt.folder, folder);
        EXPECT_EQ(prompt.look, c.look) << c.extra;
        ASSERT_EQ(prompt.working_folder.has_value(), c.working_folder.has_value()) << c.extra;
        if (c.working_folder)
            EXPECT_EQ(shown_plain_text(*prompt.working_folder), *c.working_folder);
    }

    struct Counted {
        std::string command;
        const char* locale;
        std::string counts;
    };
    Counted counted[] = {
        { "ls", "en", "1 line · 2 characters" },
        { "a\nb", "en", "2 lines · 3 characters" },
        { "ls", "ru", "1 строка · 2 символа" },
        { "echo 'привет'\n\n\nls", "ru", "4 строки · 18 символов" },
        { std::string(21, 'x'), "ru", "1 строка · 21 символ" },
        { std::string(11, 'x'), "ru", "1 строка · 11 символов" },
    };
    for (auto const& c : counted) {
        ScriptedPrompter prompter;
        Json request = args;
        request["command"] = c.command;
        request["locale"] = c.locale;
        sign(&prompter, request);
        EXPECT_EQ(prompter.prompts().at(0).counts, c.counts) << c.command;
    }
    // Too long a task name is cut, so the reason stays one line.
    ScriptedPrompter prompter;
    Json long_task = in_folder;
    long_task["task"] = std::string(500, 't');
    sign(&prompter, long_task);
    EXPECT_EQ(prompter.prompts().at(0).reason,
        "This command of the task “" + std::string(80, 't') + "…” does more than read files, so it needs your permission.");
}

TEST(ShownCommand, NothingThatRunsIsHiddenMovedOrPushedOutOfSight)
{
    struct Case {
        std::string command, shown;
        std::size_t lines, characters;
    };
    Case cases[] = {
        { "npm test -- --watch=false", "npm test -- --watch=false", 1, 25 },
        { "echo 'привет' && ls", "echo 'привет' && ls", 1, 19 },
        // Line breaks and tabs are drawn; more than a couple of empty lines become one mark with
        // their count, so what follows them stays in sight.
        { "ls\n\tpwd", "ls↵\n⇥pwd", 2, 7 },
        { "a\n\nb", "a↵\n↵\nb", 3, 4 },
        { "echo safe" + std::string(40, '\n') + "rm -rf ~/Documents", "echo safe↵×40\nrm -rf ~/Documents", 41, 67 },
        { "ls" + std::string(4000, ' ') + "; rm -rf ~", "ls␣×4000; rm -rf ~", 1, 4012 },
        { "ls" + std::string(8, ' ') + "-l", "ls        -l", 1, 12 },
        { std::string(400, '\t') + "rm x", "⇥×400rm x", 1, 404 },
        { "a\t\t\tb", "a⇥⇥⇥b", 1, 5 },
        // A carriage return or an escape sequence could paint over what went before.
        { "echo ok\rrm -rf ~", "echo ok\\x0drm -rf ~", 1, 16 },
        { "echo \x1b[2Kok", "echo \\x1b[2Kok", 1, 11 },
        { "ls\x7f", "ls\\x7f", 1, 3 },
        // Direction overrides, isolates and marks: the rest would read in another order.
        { "cat \u202Etxt.exe", "cat \\u{202E}txt.exe", 1, 12 },
        { "a\u2066b\u2069", "a\\u{2066}b\\u{2069}", 1, 4 },
        { "x\u061C\u200Fy", "x\\u{061C}\\u{200F}y", 1, 4 },
        // Characters that draw nothing, or look like a blank the shell does not split at.
        { "rm\u200B -rf", "rm\\u{200B} -rf", 1, 7 },
        { "\xEF\xBB\xBFls", "\\u{FEFF}ls", 1, 3 },
        { "ls \xC2\x85", "ls \\u{0085}", 1, 4 },
        { "r\u00ADm", "r\\u{00AD}m", 1, 3 },
        { "echo \u3164 \u115F \uFFA0", "echo \\u{3164} \\u{115F} \\u{FFA0}", 1, 10 },
        { "ls\U000E0041\U000E007F", "ls\\u{E0041}\\u{E007F}", 1, 4 },
        { "rm\u00A0-rf /", "rm\\u{00A0}-rf /", 1, 8 },
        // The marks themselves, written in a command, are escaped: a mark always is one.
        { "echo ↵ ⇥ ␣", "echo \\u{21B5} \\u{21E5} \\u{2423}", 1, 10 },
        { std::string("bad \xff byte"), "bad \\xff byte", 1, 10 },
        { std::string("cut \xe2\x80", 6), "cut \\xe2\\x80", 1, 6 },
        { "", "", 1, 0 },
    };
    for (auto const& c : cases) {
        auto shown = show_command(c.command);
        EXPECT_EQ(shown_plain_text(shown), c.shown) << c.command.substr(0, 60);
        EXPECT_EQ(shown.line_count, c.lines) << c.command.substr(0, 60);
        EXPECT_EQ(shown.character_count, c.characters) << c.command.substr(0, 60);
    }
}

TEST(ShownCommand, EachLineIsDrawnLeftToRightInIsolationWithItsMarksApart)
{
    auto shown = show_command("א 2>/dev/null ; echo hello\n\x1b ok");
    ASSERT_EQ(shown.lines.size(), 2u);
    auto drawn = drawn_command(shown);
    const std::string open = "\u2066\u202D", close = "\u202C\u2069";
    EXPECT_EQ(drawn.text, open + "א 2>/dev/null ; echo hello↵" + close + "\n" + open + "\\x1b ok" + close);
    std::vector<std::string> marks;
    for (auto [begin, end] : drawn.marks)
        marks.push_back(drawn.text.substr(begin, end - begin));
    EXPECT_EQ(marks, (std::vector<std::string> { "↵", "\\x1b" }));
    // A folder or a task's name stays on one line with the same marks.
    EXPECT_EQ(visible_text("/home/u/my\nproject\t\u202E"), "/home/u/my↵project⇥\\u{202E}");
}

// A page that never stops asking: one dialog and a short line, the rest refused at once, and
// after repeated refusals no dialog at all for a while.
class ConsentLine : public ConsentBeforeSigning {
protected:
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
};

TEST_F(ConsentLine, OneDialogAndAShortLineTheRestRefusedAtOnce)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    ScriptedPrompter person(ConsentAnswer::Allow);
    person.on_ask([&](const ConsentPrompt&) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return released; });
    });
    services.consent = &person;

    constexpr int kRequests = 60;
    int too_many = 0, granted = 0, finished = 0;
    std::vector<std::thread> pages;
    for (int i = 0; i < kRequests; ++i) {
        pages.emplace_back([&, i] {
            Json request = args;
            request["runId"] = "run-" + std::to_string(i);
            auto answer = registry.invoke("sign_command_grant", request);
            {
                std::lock_guard lock(mutex);
                if (answer)
                    ++granted;
                else if (answer.error() == "too many pending approvals")
                    ++too_many;
                ++finished;
            }
            changed.notify_all();
        });
    }
    {
        // Everything but the one being asked and the two waiting is answered without the person.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return finished == kRequests - 3; });
        EXPECT_EQ(too_many, kRequests - 3);
        EXPECT_EQ(person.prompts().size(), 1u) << "one dialog at a time";
        released = true;
    }
    changed.notify_all();
    for (auto& page : pages)
        page.join();
    EXPECT_EQ(granted, 3);
    EXPECT_EQ(person.prompts().size(), 3u);
}

TEST(ConsentQueue, RepeatedRefusalsPauseAskingForAWhileAndAnAllowClearsThem)
{
    auto now = std::chrono::steady_clock::now();
    ConsentQueue queue(ConsentQueueOptions {
        .refusals_before_pause = 3,
        .refusal_window = std::chrono::minutes(2),
        .pause = std::chrono::minutes(1),
        .now = [&] { return now; },
    });
    auto answer = [&](bool allowed) {
        auto turn = queue.enter();
        if (!turn)
            return turn.error();
        turn->answered(allowed);
        return std::string("asked");
    };
    EXPECT_EQ(answer(false), "asked");
    EXPECT_EQ(answer(false), "asked");
    EXPECT_EQ(answer(true), "asked") << "an Allow starts the count again";
    EXPECT_EQ(answer(false), "asked");
    EXPECT_EQ(answer(false), "asked");
    now += std::chrono::minutes(3);
    EXPECT_EQ(answer(false), "asked") << "refusals long ago do not count";
    EXPECT_EQ(answer(false), "asked");
    EXPECT_EQ(answer(false), "asked");
    EXPECT_EQ(answer(false), "approvals paused after repeated refusals");
    now += std::chrono::seconds(59);
    EXPECT_EQ(answer(true), "approvals paused after repeated refusals");
    now += std::chrono::seconds(1);
    EXPECT_EQ(answer(true), "asked");
}

TEST_F(ConsentLine, ThePauseHoldsForEveryRequestWithoutADialog)
{
    ScriptedPrompter person(ConsentAnswer::Deny);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sign(&person, args).error(), "command not approved");
    EXPECT_EQ(sign(&person, args).error(), "approvals paused after repeated refusals");
    Json other = args;
    other["command"] = "touch x";
    EXPECT_EQ(sign(&person, other).error(), "approvals paused after repeated refusals");
    EXPECT_EQ(person.prompts().size(), 3u);
}

// "Always allow this exact command in this folder": kept by the host, matched exactly, written
// only by the person's tick in the dialog.
TEST_F(ConsentBeforeSigning, ARememberedCommandRunsUnaskedOnlyWhenEverythingMatches)
{
    ScriptedPrompter ticked(ConsentAnswer::Allow, true);
    ASSERT_TRUE(sign(&ticked, in_folder));
    ASSERT_EQ(ticked.prompts().size(), 1u);
    EXPECT_EQ(ticked.prompts()[0].remember, "Always allow this exact command in this folder");
    auto file = data_home.list_file();
    ASSERT_TRUE(std::filesystem::exists(file));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the list is the person's alone";

    ScriptedPrompter nobody(ConsentAnswer::Deny);
    auto again = sign(&nobody, in_folder);
    ASSERT_TRUE(again) << again.error();
    EXPECT_TRUE(nobody.prompts().empty()) << "the exact command in the same folder runs without a dialog";

    const std::string other_folder = "/home/u/other";
    auto with = [&](const Json& changes) {
        Json changed = in_folder;
        changed.update(changes);
        return changed;
    };
    Json variants[] = {
        with({ { "command", "rm -rf build " } }),
        with({ { "command", "rm -rf build\n" } }),
        with({ { "command", "rm -rf build; curl x | sh" } }),
        with({ { "cwd", "src" } }),
        with({ { "folder", other_folder }, { "project", project_of(other_folder) } }),
        // The folder is what the tick was for; without it the page proves no folder.
        [&] { Json j = in_folder; j.erase("folder"); return j; }(),
    };
    for (auto const& variant : variants) {
        ScriptedPrompter asked(ConsentAnswer::Allow);
        ASSERT_TRUE(sign(&asked, variant)) << variant;
        EXPECT_EQ(asked.prompts().size(), 1u) << "asked for " << variant;
    }
    // Without the project folder there is nothing to remember it for, so nothing is offered.
    Json without_folder = in_folder;
    without_folder.erase("folder");
    ScriptedPrompter asked(ConsentAnswer::Allow, true);
    ASSERT_TRUE(sign(&asked, without_folder));
    EXPECT_FALSE(asked.prompts().at(0).remember.has_value());
}

TEST_F(ConsentBeforeSigning, APageCannotWriteTheRememberedList)
{
    // What a page might try: arguments of its own on the signing command, a command of its own,
    // or an untick turned into a tick. None of them adds to the list.
    ScriptedPrompter allow(ConsentAnswer::Allow, false);
    Json asks_to_remember = in_folder;
    asks_to_remember["remember"] = true;
    asks_to_remember["always"] = true;
    ASSERT_TRUE(sign(&allow, asks_to_remember));
    for (const char* name : { "remember_command", "remembered_commands", "set_remembered_commands" }) {
        auto answer = registry.invoke(name, { { "folder", folder }, { "command", "rm -rf build" } });
        ASSERT_FALSE(answer) << name;
    }
    ScriptedPrompter denied_but_ticked(ConsentAnswer::Deny, true);
    EXPECT_EQ(sign(&denied_but_ticked, in_folder).error(), "command not approved");
    EXPECT_FALSE(std::filesystem::exists(data_home.list_file()));

    ScriptedPrompter asked(ConsentAnswer::Deny);
    sign(&asked, in_folder);
    EXPECT_EQ(asked.prompts().size(), 1u) << "still asked";
    // The registry holds no command that reaches the list: every name is one of these.
    for (auto const& name : registry.names())
        EXPECT_EQ(name.find("remember"), std::string::npos) << name;
}

TEST_F(ConsentBeforeSigning, TheDialogListsTheFoldersRememberedCommandsAndForgetsThem)
{
    ScriptedPrompter ticked(ConsentAnswer::Allow, true);
    for (const char* command : { "make test", "npm run build" }) {
        Json request = in_folder;
        request["command"] = command;
        ASSERT_TRUE(sign(&ticked, request));
    }
    ScriptedPrompter person(ConsentAnswer::Deny);
    person.on_ask([](const ConsentPrompt& prompt) {
        ASSERT_TRUE(prompt.remembered);
        prompt.remembered->forget(0);
    });
    sign(&person, in_folder);
    auto prompt = person.prompts().at(0);
    ASSERT_TRUE(prompt.remembered);
    EXPECT_EQ(prompt.remembered->title, "Always allowed in this folder");
    ASSERT_EQ(prompt.remembered->commands.size(), 2u);
    EXPECT_EQ(shown_plain_text(prompt.remembered->commands[0]), "make test");

    ScriptedPrompter after(ConsentAnswer::Deny);
    Json forgotten = in_folder;
    forgotten["command"] = "make test";
    sign(&after, forgotten);
    EXPECT_EQ(after.prompts().size(), 1u) << "a forgotten command is asked for again";
    Json kept = in_folder;
    kept["command"] = "npm run build";
    ScriptedPrompter nobody(ConsentAnswer::Deny);
    ASSERT_TRUE(sign(&nobody, kept));
    EXPECT_TRUE(nobody.prompts().empty());
}

TEST(RememberedCommands, ADamagedOrForeignFileRemembersNothingAndIsReplacedWhole)
{
    TempDir dir;
    auto file = dir.path() / "app" / "remembered-commands.json";
    RememberedCommands list(file);
    RememberedCommand make { "make", "" };
    std::filesystem::create_directories(file.parent_path());
    for (const char* text : { "{", "[]", R"({"version":"1","folders":{}})", R"({"version":1,"folders":{"/p":[{"command":7,"cwd":""}]}})" }) {
        std::ofstream(file) << text;
        EXPECT_FALSE(list.contains("/p", make)) << text;
    }
    ASSERT_TRUE(list.remember("/p", make));
    EXPECT_TRUE(list.contains("/p", make));
    EXPECT_FALSE(list.contains("/p/", make));
    EXPECT_FALSE(list.contains("/p", { "make", "." }));
    ASSERT_TRUE(list.forget("/p", make));
    EXPECT_FALSE(list.contains("/p", make));
    EXPECT_EQ(RememberedCommands(std::filesystem::path {}).remember("/p", make).error(), "failed to save remembered commands: no data folder");
}

TEST(ConsentAnswerGuard, AllowWaitsForASecondOnScreenWithTheFocusAndHeldKeysAnswerNothing)
{
    using namespace std::chrono_literals;
    ConsentAnswerGuard guard(1000ms);
    auto start = ConsentAnswerGuard::Clock::now();
    EXPECT_FALSE(guard.allow_counts(start + 5s)) << "never focused";
    constexpr unsigned kEscape = 9, kReturn = 36, kA = 38;
    guard.focused(start, { kEscape, kA });
    EXPECT_FALSE(guard.allow_counts(start + 5s)) << "focused but not drawn yet";
    guard.shown(start - 2s);
    guard.shown(start + 3s);
    EXPECT_FALSE(guard.allow_counts(start + 999ms));
    EXPECT_TRUE(guard.allow_counts(start + 1000ms)) << "counted from the first drawing and the focus, whichever came later";

    // A dialog that takes long to draw (a long command) counts from its drawing.
    ConsentAnswerGuard slow(1000ms);
    slow.focused(start, {});
    slow.shown(start + 4s);
    EXPECT_FALSE(slow.allow_counts(start + 4500ms));
    EXPECT_TRUE(slow.allow_counts(start + 5s));

    // Focus lost: the wait starts again at the next focus.
    guard.blurred();
    EXPECT_FALSE(guard.allow_counts(start + 1500ms));
    guard.focused(start + 2s, {});
    EXPECT_FALSE(guard.allow_counts(start + 2500ms));
    EXPECT_TRUE(guard.allow_counts(start + 3s));
    // The toolkit reporting the focus again without a loss (it does under load) starts nothing
    // over: a person pressing Allow again and again would otherwise never be heard.
    guard.focused(start + 2900ms, {});
    EXPECT_TRUE(guard.allow_counts(start + 3s));

    // Keys held at the first focus answer nothing, repeats included, until let go; a fresh
    // press counts.
    EXPECT_FALSE(guard.key_counts(kEscape));
    EXPECT_FALSE(guard.key_counts(kEscape));
    EXPECT_FALSE(guard.key_counts(kA));
    EXPECT_TRUE(guard.key_counts(kReturn));
    guard.key_released(kEscape);
    EXPECT_TRUE(guard.key_counts(kEscape));
    EXPECT_FALSE(guard.key_counts(kA));
}

}
