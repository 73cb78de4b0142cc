// Command grants as the host signs them: the exact text for fixed inputs, the claims' JSON form,
// the expiry, and sign_command_grant as pages call it through the bridge.

#include "commands/host_commands.h"
#include "consent_test_support.h"
#include "core/encoding.h"
#include "grants/command_grant.h"
#include "grants/hmac_sha256.h"

#include <gtest/gtest.h>

#include <deque>

using namespace quorix;
using namespace std::chrono_literals;

namespace {

// Hands out prepared byte strings, one per call, in order.
RandomBytesSource fixed_random(std::deque<std::vector<std::uint8_t>> answers)
{
    // The queue sits behind a shared_ptr captured by value, so every copy of the returned function
    // draws from the same sequence instead of each copy replaying the first answer.
    auto queue = std::make_shared<std::deque<std::vector<std::uint8_t>>>(std::move(answers));
    // When the prepared answers run out it returns an error. When an answer's length differs from
    // the requested count, the test records a failure but the bytes are still handed back.
    return [queue](std::size_t count) -> std::expected<std::vector<std::uint8_t>, std::string> {
        if (queue->empty())
            return std::unexpected(std::string("no more prepared bytes"));
        auto next = std::move(queue->front());
        queue->pop_front();
        EXPECT_EQ(next.size(), count);
        return next;
    };
}

// Fills count bytes with first, first+1, and so on, wrapping past 255 through the cast. For
// example, counting_bytes(0xa0, 16) gives a0 through af, which appears in the claims as the nonce
// "a0a1...aeaf".
std::vector<std::uint8_t> counting_bytes(std::uint8_t first, std::size_t count)
{
    std::vector<std::uint8_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// Negative counts give times before 1970, which the expiry cases rely on.
std::chrono::system_clock::time_point at_unix_seconds(std::int64_t seconds)
{
    return std::chrono::system_clock::time_point {} + std::chrono::seconds(seconds);
}

// Decodes unpadded base64url to read the claims half of a grant. Each character adds 6 bits, and a
// byte is emitted whenever 8 or more are pending; leftover bits are dropped. For example, "Zg"
// gives 12 bits, which yields one byte, 'f'. A padding '=' is not in the alphabet and throws.
std::string base64url_decode(std::string_view text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        auto value = alphabet.find(c);
        if (value == std::string::npos)
            throw std::runtime_error("not base64url");
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return out;
}

// claims holds the decoded JSON text, while mac_text stays in its base64url form so it can be
// compared with base64url_nopad output.
struct SplitGrant {
    std::string claims;
    std::string mac_text;
};

// Records a failure unless the grant holds exactly one dot, separating the encoded claims from the
// MAC.
SplitGrant split_grant(const std::string& grant)
{
    auto dot = grant.find('.');
    EXPECT_NE(dot, std::string::npos) << grant;
    EXPECT_EQ(grant.find('.', dot + 1), std::string::npos) << grant;
    return { base64url_decode(grant.substr(0, dot)), grant.substr(dot + 1) };
}

// The clock is fixed at 1'700'000'000 s plus 999 ms and both random draws are prepared, so the
// key, nonce and expiry are all known and the whole grant string can be compared exactly.
TEST(CommandGrant, FixedKeyTimeAndNonceGiveAKnownGrant)
{
    AgentSecrets secrets;
    GrantSigningOptions options {
        .now = [] { return at_unix_seconds(1'700'000'000) + 999ms; },
        // The first draw makes the key, the second the nonce.
        .random_bytes = fixed_random({ counting_bytes(0, 32), counting_bytes(0xa0, 16) }),
    };
    // The key is created first so that it takes the 32-byte answer, leaving the 16-byte answer for
    // the nonce drawn during signing.
    ASSERT_TRUE(get_or_create_grant_key(secrets, options.random_bytes));
    // Stores "inst-1", which then appears as the instance claim.
    ASSERT_TRUE(store_agent_instance(secrets, "inst-1", options.random_bytes));

    auto grant = sign_command_grant(secrets, { .command = "ls -la", .project = "local-abc", .run_id = "run-1", .cwd = "src" }, options);
    ASSERT_TRUE(grant) << grant.error();
    // Computed independently (Python's json, hmac and base64 modules).
    EXPECT_EQ(*grant,
        "eyJjb21tYW5kIjoibHMgLWxhIiwiY3dkIjoic3JjIiwiZXhwIjoxNzAwMDAwMDQ1LCJpbnN0YW5jZSI6Imluc3QtMSIsIm5vbmNlIjoiYTBhMWEyYTNhNGE1YTZhN2E4YTlhYWFiYWNhZGFlYWYiLCJwcm9qZWN0IjoibG9jYWwtYWJjIiwicnVuX2lkIjoicnVuLTEifQ"
        ".9c-_PEb4igTaNkvTUEiiF3lNTNs1ycy50Xb7eYDn69Q");
    auto parts = split_grant(*grant);
    // The claims are compact JSON with members in alphabetical key order, and unset cwd and
    // instance are still written.
    EXPECT_EQ(parts.claims,
        R"({"command":"ls -la","cwd":"src","exp":1700000045,"instance":"inst-1","nonce":"a0a1a2a3a4a5a6a7a8a9aaabacadaeaf","project":"local-abc","run_id":"run-1"})");
    // The MAC is 32 bytes, or 256 bits; at 6 bits per character that is 42.67, which rounds up to
    // 43 unpadded characters.
    EXPECT_EQ(parts.mac_text.size(), 43u);
}

TEST(CommandGrant, ClaimsEscapeQuotesBackslashesAndControlsAndKeepOtherTextAsUtf8)
{
    struct Case {
        std::string command;
        std::string written; // the command member as it appears in the claims
    };
    Case cases[] = {
        { R"(echo "hi")", R"("echo \"hi\"")" },
        { R"(dir C:\Users\me)", R"("dir C:\\Users\\me")" },
        { "a\nb\tc\rd", R"("a\nb\tc\rd")" },
        { std::string("x\x01y\x1f") + "\x7f", std::string(R"("x\u0001y\u001f)") + "\x7f\"" },
        { "echo Привет 日本 🚀", "\"echo Привет 日本 🚀\"" },
        { "", "\"\"" },
    };
    for (auto const& c : cases) {
        CommandGrantClaims claims { .command = c.command, .exp = 45, .nonce = "n", .project = "p", .run_id = "r" };
        EXPECT_EQ(compact_claims(claims),
            R"({"command":)" + c.written + R"(,"cwd":"","exp":45,"instance":"","nonce":"n","project":"p","run_id":"r"})")
            << c.command;
    }
}

// With a fixed all-0x42 key, the MAC is HMAC-SHA256 over the compact claims text itself, not over
// its base64url form.
TEST(CommandGrant, MacCoversTheRawClaimsBytes)
{
    GrantKey key;
    key.fill(0x42);
    CommandGrantClaims claims { .command = "rm -rf build", .cwd = "web", .exp = 1'800'000'000, .instance = "i", .nonce = "n", .project = "p", .run_id = "r" };
    auto parts = split_grant(make_command_grant(key, claims));
    EXPECT_EQ(parts.claims, compact_claims(claims));
    EXPECT_EQ(parts.mac_text, base64url_nopad(hmac_sha256(key, compact_claims(claims))));
}

// exp is the clock's whole Unix seconds plus 45, with sub-second parts dropped, so …000 + 999 ms
// still gives …045. Any clock at or before the epoch gives 45: -500 ms, -1 s and -86'400 s all
// give 45, not a smaller or negative value.
TEST(CommandGrant, ExpiryIsWholeSecondsPlus45AndA1970ClockGives45)
{
    struct Case {
        std::chrono::system_clock::time_point now;
        std::int64_t exp;
    };
    Case cases[] = {
        { at_unix_seconds(1'700'000'000), 1'700'000'045 },
        { at_unix_seconds(1'700'000'000) + 999ms, 1'700'000'045 },
        { at_unix_seconds(0), 45 },
        { at_unix_seconds(0) - 500ms, 45 },
        { at_unix_seconds(-1), 45 },
        { at_unix_seconds(-86'400), 45 },
    };
    for (auto const& c : cases) {
        AgentSecrets secrets;
        // Only the clock is set, so the default random source supplies the key and the nonce.
        GrantSigningOptions options { .now = [&c] { return c.now; } };
        auto grant = sign_command_grant(secrets, { .command = "c", .project = "p", .run_id = "r" }, options);
        ASSERT_TRUE(grant) << grant.error();
        // On failure the clock is printed as a tick count since the epoch.
        EXPECT_EQ(Json::parse(split_grant(*grant).claims)["exp"], c.exp) << c.now.time_since_epoch().count();
    }
}

// With no stored instance, the claim is an empty string. The key made during signing is kept, so a
// second get_or_create returns it and it verifies the grant's MAC.
TEST(CommandGrant, FirstSigningMakesTheKeyAndUsesAnEmptyInstance)
{
    AgentSecrets secrets;
    GrantSigningOptions options;
    auto grant = sign_command_grant(secrets, { .command = "c", .project = "p", .run_id = "r" }, options);
    ASSERT_TRUE(grant) << grant.error();
    EXPECT_EQ(Json::parse(split_grant(*grant).claims)["instance"], "");

    auto key = get_or_create_grant_key(secrets, options.random_bytes);
    ASSERT_TRUE(key);
    EXPECT_NE(*key, GrantKey {});
    auto parts = split_grant(*grant);
    EXPECT_EQ(parts.mac_text, base64url_nopad(hmac_sha256(*key, parts.claims))) << "signed with the key that was kept";
}

// After a throw inside secrets.with poisons the holder, signing returns the poisoned-holder error
// instead of running.
TEST(CommandGrant, PoisonedSecretsGiveTheirError)
{
    AgentSecrets secrets;
    EXPECT_THROW((void)secrets.with([](auto&) -> int { throw std::runtime_error("holder failed"); }), std::runtime_error);
    auto grant = sign_command_grant(secrets, { .command = "c", .project = "p", .run_id = "r" }, GrantSigningOptions {});
    ASSERT_FALSE(grant);
    EXPECT_EQ(grant.error(), "agent secrets poisoned");
}

// Wires the real host command table over a fresh HostState and a scripted consent prompter, so
// sign_command_grant is reached by name through the registry.
class SignCommandGrantCommand : public ::testing::Test {
protected:
    SignCommandGrantCommand() { register_host_commands(registry, services); }

    std::expected<Json, std::string> sign(const Json& args) { return registry.invoke("sign_command_grant", args); }

    HostState state;
    quorix::testing::ScriptedPrompter consent;
    // services keeps pointers to state and consent, which works because both are declared, and so
    // constructed, before it; registry follows so the constructor body can fill it.
    HostServices services { .config = &app_config(), .state = &state, .consent = &consent };
    CommandRegistry registry;
};

// A missing, numeric, null or misnamed (run_id instead of runId) required argument gives one
// message naming the expected argument. cwd is optional but rejected when it holds a number.
TEST_F(SignCommandGrantCommand, RequiredArgumentsMustBeStrings)
{
    struct Case {
        Json args;
        std::string error;
    };
    auto error_for = [](std::string name) {
        return "invalid args `" + name + "` for command `sign_command_grant`: expected a string";
    };
    Case cases[] = {
        { { { "project", "p" }, { "runId", "r" } }, error_for("command") },
        { { { "command", 7 }, { "project", "p" }, { "runId", "r" } }, error_for("command") },
        { { { "command", "c" }, { "project", nullptr }, { "runId", "r" } }, error_for("project") },
        { { { "command", "c" }, { "project", "p" }, { "run_id", "r" } }, error_for("runId") },
        { { { "command", "c" }, { "project", "p" }, { "runId", "r" }, { "cwd", 3 } }, error_for("cwd") },
    };
    for (auto const& c : cases) {
        auto result = sign(c.args);
        ASSERT_FALSE(result) << c.args.dump();
        EXPECT_EQ(result.error(), c.error);
    }
    // After every refusal the secrets record is still empty, so arguments are checked before any
    // key is made.
    EXPECT_FALSE(state.agent_secrets.with([](auto& record) { return record.has_value(); }).value())
        << "a refused call makes no key";
}

// A missing, null or empty cwd is written as "" in the claims.
TEST_F(SignCommandGrantCommand, CwdAbsentNullOrEmptyGiveTheSameClaims)
{
    std::vector<Json> variants = {
        { { "command", "npm test" }, { "project", "local-1" }, { "runId", "run-9" } },
        { { "command", "npm test" }, { "project", "local-1" }, { "runId", "run-9" }, { "cwd", nullptr } },
        { { "command", "npm test" }, { "project", "local-1" }, { "runId", "run-9" }, { "cwd", "" } },
    };
    for (auto const& args : variants) {
        auto grant = sign(args);
        ASSERT_TRUE(grant) << grant.error();
        ASSERT_TRUE(grant->is_string());
        // The bridge returns the grant as a JSON string, not an object.
        auto claims = Json::parse(split_grant(grant->get<std::string>()).claims);
        EXPECT_EQ(claims["cwd"], "") << args.dump();
        EXPECT_EQ(claims["command"], "npm test");
        EXPECT_EQ(claims["project"], "local-1");
        EXPECT_EQ(claims["run_id"], "run-9");
    }
}

// Each call draws a fresh 16-byte nonce, written as 32 lowercase hex characters, and the MAC
// changes with it.
TEST_F(SignCommandGrantCommand, TwoGrantsForTheSameArgumentsDifferOnlyInTheNonce)
{
    Json args = { { "command", "make" }, { "project", "p" }, { "runId", "r" }, { "cwd", "sub" } };
    auto first = sign(args);
    auto second = sign(args);
    ASSERT_TRUE(first && second);
    auto a = split_grant(first->get<std::string>());
    auto b = split_grant(second->get<std::string>());
    auto claims_a = Json::parse(a.claims);
    auto claims_b = Json::parse(b.claims);
    EXPECT_NE(claims_a["nonce"], claims_b["nonce"]);
    EXPECT_NE(a.mac_text, b.mac_text);
    for (auto const& nonce : { claims_a["nonce"], claims_b["nonce"] })
        EXPECT_TRUE(nonce.get<std::string>().size() == 32
            && nonce.get<std::string>().find_first_not_of("0123456789abcdef") == std::string::npos)
            << nonce;
    // The expiry may tick over between the two calls; everything else is equal.
    claims_a.erase("nonce");
    claims_b.erase("nonce");
    // exp is dropped as well, because a second boundary may pass between the two calls.
    claims_a.erase("exp");
    claims_b.erase("exp");
    EXPECT_EQ(claims_a, claims_b);
}

}
