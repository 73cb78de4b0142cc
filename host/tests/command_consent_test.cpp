// The person's consent before a grant: nothing is signed without Allow, and the dialog says
// exactly what will run, in the page's language.

#include "commands/command_consent.h"
#include "commands/host_commands.h"
#include "consent_test_support.h"

#include <gtest/gtest.h>

using namespace quorix;
using namespace quorix::testing;

namespace {

class ConsentBeforeSigning : public ::testing::Test {
protected:
    std::expected<Json, std::string> sign(ConsentPrompter* prompter, const Json& args)
    {
        HostServices services { .config = &app_config(), .state = &state, .consent = prompter };
        CommandRegistry registry;
        register_host_commands(registry, services);
        return registry.invoke("sign_command_grant", args);
    }

    bool key_made()
    {
        return state.agent_secrets.with([](auto& record) { return record.has_value(); }).value();
    }

    HostState state;
    const Json args = { { "command", "rm -rf build" }, { "project", "local-1" }, { "runId", "run-1" } };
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
}

TEST_F(ConsentBeforeSigning, TheDialogSpeaksThePagesLanguageRussianWhenItSaysNone)
{
    struct Case {
        Json locale;
        std::string title, allow, deny, folder;
    };
    const Case russian { nullptr, "QUORIX — разрешить команду?", "Разрешить", "Запретить", "неизвестна (проект local-1)" };
    const Case english { "en", "QUORIX — allow this command?", "Allow", "Deny", "unknown (project local-1)" };
    Case cases[] = {
        russian,
        { "ru", russian.title, russian.allow, russian.deny, russian.folder },
        { "de", russian.title, russian.allow, russian.deny, russian.folder },
        english,
        { "en-US", english.title, english.allow, english.deny, english.folder },
    };
    for (auto const& c : cases) {
        ScriptedPrompter prompter;
        Json with_locale = args;
        if (!c.locale.is_null())
            with_locale["locale"] = c.locale;
        ASSERT_TRUE(sign(&prompter, with_locale)) << c.locale;
        auto prompt = prompter.prompts().at(0);
        EXPECT_EQ(prompt.title, c.title) << c.locale;
        EXPECT_EQ(prompt.allow, c.allow) << c.locale;
        EXPECT_EQ(prompt.deny, c.deny) << c.locale;
        EXPECT_EQ(prompt.folder, c.folder) << c.locale;
    }
    ScriptedPrompter unused;
    Json bad = args;
    bad["locale"] = 5;
    EXPECT_EQ(sign(&unused, bad).error(), "invalid args `locale` for command `sign_command_grant`: expected a string");
    EXPECT_TRUE(unused.prompts().empty());
}

TEST(VisibleCommandText, CharactersThatHideOrReorderTextAreWrittenOut)
{
    struct Case {
        std::string command, shown;
    };
    Case cases[] = {
        { "npm test -- --watch=false", "npm test -- --watch=false" },
        { "echo 'привет' && ls\n\tpwd", "echo 'привет' && ls\n\tpwd" },
        // A carriage return or an escape sequence could paint over what went before.
        { "echo ok\rrm -rf ~", "echo ok\\x0drm -rf ~" },
        { "echo \x1b[2Kok", "echo \\x1b[2Kok" },
        { "ls\x7f", "ls\\x7f" },
        // Right-to-left override: the rest would read backwards.
        { "cat \u202Etxt.exe", "cat \\u{202E}txt.exe" },
        { "rm\u200B -rf", "rm\\u{200B} -rf" },
        { "a\u2066b\u2069", "a\\u{2066}b\\u{2069}" },
        { "\xEF\xBB\xBFls", "\\u{FEFF}ls" },
        { "ls \xC2\x85", "ls \\u{0085}" },
        { std::string("bad \xff byte"), "bad \\xff byte" },
        { std::string("cut \xe2\x80", 6), "cut \\xe2\\x80" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(visible_command_text(c.command), c.shown) << c.command;
}

}
