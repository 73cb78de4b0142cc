#include "commands/host_commands.h"
#include "commands/local_agent.h"
#include "commands/open_external.h"
#include "core/encoding.h"
#include "core/random_bytes.h"

#include <gtest/gtest.h>

using namespace quorix;

namespace {

class RecordingOpener final : public UrlOpener {
public:
    std::vector<std::string> opened;
    std::string failure;
    std::expected<void, std::string> open(std::string_view url) override
    {
        if (!failure.empty())
            return std::unexpected(failure);
        opened.emplace_back(url);
        return {};
    }
};

TEST(OpenExternal, OpensOnlyWebAndMailAddresses)
{
    struct Case {
        Json args;
        std::string error; // empty: opened
    };
    const std::string unsupported = "failed to open url: unsupported scheme";
    Case cases[] = {
        { { { "url", "https://quorix.ru/pay?id=1" } }, "" },
        { { { "url", "http://127.0.0.1:8787/" } }, "" },
        { { { "url", "HTTPS://example.org" } }, "" },
        { { { "url", "mailto:support@quorix.ru" } }, "" },
        { { { "url", "file:///etc/passwd" } }, unsupported },
        { { { "url", "javascript:alert(1)" } }, unsupported },
        { { { "url", "tel:+7000" } }, unsupported },
        { { { "url", "quorix://localhost/" } }, unsupported },
        { { { "url", "https:relative" } }, unsupported },
        { { { "url", "https://" } }, unsupported },
        { { { "url", "" } }, unsupported },
        { { { "url", 42 } }, "invalid args `url` for command `open_external`: expected a string" },
        { Json::object(), "invalid args `url` for command `open_external`: expected a string" },
    };
    for (auto const& c : cases) {
        RecordingOpener opener;
        auto result = open_external(opener, c.args);
        if (c.error.empty()) {
            ASSERT_TRUE(result.has_value()) << c.args.dump() << ": " << result.error();
            EXPECT_TRUE(result->is_null());
            EXPECT_EQ(opener.opened, (std::vector<std::string> { c.args["url"].get<std::string>() }));
        } else {
            ASSERT_FALSE(result.has_value()) << c.args.dump();
            EXPECT_EQ(result.error(), c.error);
            EXPECT_TRUE(opener.opened.empty());
        }
    }
}

TEST(OpenExternal, OpenerFailureCarriesItsCause)
{
    RecordingOpener opener;
    opener.failure = "no handler for https";
    auto result = open_external(opener, { { "url", "https://quorix.ru" } });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "failed to open url: no handler for https");
}

TEST(CommandRegistry, UnknownCommandsBadArgumentsAndThrowingHandlers)
{
    CommandRegistry registry;
    registry.add("echo", [](const Json& args) -> CommandResult { return args; });
    registry.add("throws", [](const Json&) -> CommandResult { throw std::runtime_error("bad state"); });
    EXPECT_EQ(registry.invoke("echo", { { "a", 1 } }).value(), (Json { { "a", 1 } }));
    EXPECT_EQ(registry.invoke("nope", Json::object()).error(), "unknown command nope");
    EXPECT_EQ(registry.invoke("echo", Json::array()).error(), "invalid args for command echo: expected an object");
    EXPECT_EQ(registry.invoke("throws", Json::object()).error(), "command throws failed: bad state");
}

TEST(HostCommands, PagesMayCallTheFourCommandsAndTheShellCallsAndNothingElse)
{
    CommandRegistry registry;
    HostState state;
    RecordingOpener opener;
    HostServices services { .config = &app_config(), .state = &state, .opener = &opener };
    register_host_commands(registry, services);
    EXPECT_EQ(registry.names(), (std::vector<std::string> { "app_restart", "app_version", "install_update",
                                    "open_external", "sign_command_grant", "start_local_agent", "updater_check" }));
    EXPECT_EQ(registry.invoke("app_version", Json::object()).value(), "0.9.36");
}

TEST(LocalAgent, StoppingWithNoAgentOrAPoisonedLockIsHarmless)
{
    HostState state;
    stop_local_agent(state);
    EXPECT_THROW((void)state.agent_process.with([](auto&) -> int { throw std::runtime_error("x"); }), std::runtime_error);
    stop_local_agent(state);
    EXPECT_TRUE(state.agent_process.poisoned());
}

TEST(Encoding, HexAndBase64Url)
{
    struct Case {
        std::string bytes, hex, base64url;
    };
    Case cases[] = {
        { "", "", "" },
        { "f", "66", "Zg" },
        { "fo", "666f", "Zm8" },
        { "foo", "666f6f", "Zm9v" },
        { "foob", "666f6f62", "Zm9vYg" },
        { std::string("\xfb\xff\xfe", 3), "fbfffe", "-__-" },
    };
    for (auto const& c : cases) {
        std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(hex_lower(bytes), c.hex);
        EXPECT_EQ(base64url_nopad(bytes), c.base64url);
    }
}

TEST(RandomBytes, AreFreshEachCall)
{
    auto a = host_random_bytes(32);
    auto b = host_random_bytes(32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    EXPECT_NE(*a, *b);
}

}
