// Reading the local agent's handshake: the line's checks in their order, the lossy decoding of
// agent output, and the reader's handling of events and of the secrets record.

#include "agent/agent_handshake.h"
#include "agent/handshake_reader.h"
#include "core/encoding.h"

#include <gtest/gtest.h>

using namespace quorix;
using namespace std::chrono_literals;

namespace {

// Fields are checked in a fixed order: port, token, admin_token, then instance, and the first
// failure is reported. The line with only port and admin_token therefore reports token, though
// instance is missing too. Port must be a JSON integer from 0 to 65535: strings, negatives,
// booleans, values beyond the range of any size, and float literals are refused, even integral
// ones like 4312.0 and 4e3. Empty strings pass, so only the types are checked. Surrounding
// whitespace and CRLF are tolerated.
TEST(AgentHandshake, FieldsAreCheckedInOrderAndOthersIgnored)
{
    struct Case {
        std::string line;
        std::string error; // empty: accepted
    };
    // Every port failure shares one message, whatever the reason.
    const std::string port = "handshake missing port";
    Case cases[] = {
        { R"({"port":4312,"token":"t","admin_token":"a","instance":"i"})", "" },
        { " \t" R"({"instance":"i","admin_token":"a","token":"t","port":4312,"pid":9,"version":"1"})" " \r\n", "" },
        { R"({"port":0,"token":"","admin_token":"","instance":""})", "" },
        { R"({"port":65535,"token":"t","admin_token":"a","instance":"i"})", "" },
        { R"({"port":65536,"token":"t","admin_token":"a","instance":"i"})", port },
        { R"({"port":4294971608,"token":"t","admin_token":"a","instance":"i"})", port },
        { R"({"port":18446744073709551616,"token":"t","admin_token":"a","instance":"i"})", port },
        { R"({"port":"4312","token":"t","admin_token":"a","instance":"i"})", port },
        { R"({"port":-1,"token":"t","admin_token":"a","instance":"i"})", port },
        { R"({"port":43.5,"token":"t","admin_token":"a","instance":"i"})", port },
        { R"({"port":4312.0,"token":"t","admin_token":"a","instance":"i"})", port },
        { R"({"port":4e3,"token":"t","admin_token":"a","instance":"i"})", port },
        { R"({"port":true,"token":"t","admin_token":"a","instance":"i"})", port },
        { R"({"token":"t","admin_token":"a","instance":"i"})", port },
        { R"({"port":"x"})", port },
        { R"([4312,"t","a","i"])", port },
        { R"("port")", port },
        { R"({"port":4312,"token":5,"admin_token":"a","instance":"i"})", "handshake missing token" },
        { R"({"port":4312,"admin_token":"a"})", "handshake missing token" },
        { R"({"port":4312,"token":"t","admin_token":null,"instance":"i"})", "handshake missing admin_token" },
        { R"({"port":4312,"token":"t","admin_token":"a","instance":["i"]})", "handshake missing instance" },
    };
    for (auto const& c : cases) {
        auto handshake = parse_agent_handshake(c.line);
        if (c.error.empty()) {
            EXPECT_TRUE(handshake) << c.line << ": " << handshake.error();
        } else {
            ASSERT_FALSE(handshake) << c.line;
            EXPECT_EQ(handshake.error(), c.error) << c.line;
        }
    }
    // An extra member is dropped; the parsed value equals the four-field struct exactly.
    auto full = parse_agent_handshake(R"({"port":4312,"token":"t","admin_token":"a","instance":"i","extra":1})");
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (AgentHandshake { 4312, "t", "a", "i" }));
    // Pages receive the members in this order, whatever order the agent wrote them in.
    auto reordered = parse_agent_handshake(R"({"instance":"i","admin_token":"a","token":"t","port":4312})");
    ASSERT_TRUE(reordered);
    EXPECT_EQ(agent_handshake_json(*reordered).dump(), R"({"port":4312,"token":"t","admin_token":"a","instance":"i"})");
}

// When the line is not JSON, the error quotes the line trimmed of surrounding whitespace, then ":
// " and the parser's cause. An invalid byte in the quote becomes U+FFFD. The last two cases are
// well-formed JSON whose numbers overflow a double and are still refused by the parser.
TEST(AgentHandshake, TextThatIsNotJsonIsQuotedTrimmedWithTheParsersCause)
{
    struct Case {
        std::string line;
        std::string quoted;
    };
    Case cases[] = {
        { "", "" },
        { "   \r", "" },
        { "Serving on 127.0.0.1 ", "Serving on 127.0.0.1" },
        { R"({"port":4312)", R"({"port":4312)" },
        { "Привет", "Привет" },
        { "bad \xc3\x28 byte", "bad \xEF\xBF\xBD( byte" },
        // Valid syntax the library still refuses: a number beyond any double.
        { R"({"port":1e999,"token":"t","admin_token":"a","instance":"i"})", R"({"port":1e999,"token":"t","admin_token":"a","instance":"i"})" },
        { R"({"port":4312,"token":"t","admin_token":"a","instance":"i","x":-1e400})", R"({"port":4312,"token":"t","admin_token":"a","instance":"i","x":-1e400})" },
    };
    for (auto const& c : cases) {
        auto handshake = parse_agent_handshake(c.line);
        ASSERT_FALSE(handshake) << c.line;
        auto prefix = "invalid handshake JSON '" + c.quoted + "': ";
        EXPECT_TRUE(handshake.error().starts_with(prefix)) << handshake.error();
        // The cause after the prefix must be non-empty.
        EXPECT_GT(handshake.error().size(), prefix.size());
        // Decoding the error lossily returns it unchanged only when it is already valid UTF-8, so
        // this proves no raw bad byte leaked into the message.
        EXPECT_EQ(decode_utf8_lossy(handshake.error()), handshake.error()) << "the whole text is valid UTF-8";
    }
}

// Each maximal invalid subpart becomes one U+FFFD. A byte that can never lead a sequence, such as
// C0, is its own subpart, so C0 AF gives two. A truncated prefix like E6 97 gives one. F0 9F 9A
// followed by a complete four-byte sequence gives one replacement, then the decoded character.
TEST(LossyUtf8, EachMaximalInvalidSubpartBecomesOneReplacement)
{
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string text;
    };
    Case cases[] = {
        { "plain ascii", "plain ascii" },
        { "Ж日🚀", "Ж日🚀" },
        { "\x80", r },
        { "a\xff" "b", "a" + r + "b" },
        { "\xc0\xaf", r + r }, // overlong: the lead byte is never valid
        { "\xe0\x80\xaf", r + r + r }, // overlong three-byte form
        { "\xed\xa0\x80", r + r + r }, // a surrogate
        { "\xf4\x90\x80\x80", r + r + r + r }, // above U+10FFFF
        { "\xe6\x97", r }, // truncated at the end
        { "\xe6\x97" "a", r + "a" }, // truncated before ASCII
        { "\xf0\x9f\x9a", r },
        { "\xf0\x9f\x9a\xf0\x9f\x9a\x80", r + "🚀" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
}

// utf8_step reads one sequence at offset 0. When it is invalid, length counts the bytes consumed
// before the byte that breaks it, never less than one. E0 80 stops at 1 because 80 is out of range
// after E0. F0 9F 9A ends the input at 3. F0 9F then "A" stops at 2, leaving "A" for the next
// step.
TEST(Utf8Step, ReadsEachSequenceWithItsCodePointAndStopsAtTheByteThatBreaksOne)
{
    struct Case {
        std::string bytes;
        bool valid;
        std::size_t length;
        char32_t code_point;
    };
    Case cases[] = {
        { "A", true, 1, U'A' },
        { "\xd0\x96", true, 2, U'Ж' },
        { "\xe6\x97\xa5", true, 3, U'日' },
        { "\xf0\x9f\x9a\x80", true, 4, U'🚀' },
        { "\xf4\x8f\xbf\xbf", true, 4, 0x10FFFF },
        { "\x80", false, 1, 0 },
        { "\xe0\x80\xaf", false, 1, 0 }, // overlong: the second byte is already out of range
        { "\xed\xa0\x80", false, 1, 0 }, // a surrogate
        { "\xf0\x9f\x9a", false, 3, 0 }, // cut at the end
        { "\xf0\x9f" "A", false, 2, 0 }, // cut before ASCII, which starts the next step
    };
    for (auto const& c : cases) {
        auto step = utf8_step(c.bytes, 0);
        EXPECT_EQ(step.valid, c.valid) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(step.length, c.length) << ::testing::PrintToString(c.bytes);
        if (c.valid)
            EXPECT_EQ(static_cast<std::uint32_t>(step.code_point), static_cast<std::uint32_t>(c.code_point)) << ::testing::PrintToString(c.bytes);
    }
}

// Events fed before read are queued, and read then consumes them. random_bytes fills every
// requested byte with 0x7e, so a key written into secrets is predictable and is compared in a
// later test.
class HandshakeReaderTest : public ::testing::Test {
protected:
    std::expected<AgentHandshake, std::string> read(std::chrono::milliseconds limit = 5s)
    {
        return reader->read({
            .secrets = secrets,
            .deadline = std::chrono::steady_clock::now() + limit,
            .timeout_error = "timed out",
            .random_bytes = [](std::size_t count) -> std::expected<std::vector<std::uint8_t>, std::string> {
                return std::vector<std::uint8_t>(count, 0x7e);
            },
        });
    }

    AgentSecrets secrets;
    std::shared_ptr<HandshakeReader> reader = HandshakeReader::create();
    ChildProcessEvents events = reader->events();
};

TEST_F(HandshakeReaderTest, OnlyTheFirstEventCounts)
{
    // The stderr line is the first event, so it decides the result even though a valid handshake
    // follows. The error is the trimmed line after "agent error: ".
    events.on_stderr_line("  Traceback (most recent call last):  ");
    events.on_stdout_line(R"({"port":1,"token":"t","admin_token":"a","instance":"i"})");
    auto handshake = read();
    ASSERT_FALSE(handshake);
    EXPECT_EQ(handshake.error(), "agent error: Traceback (most recent call last):");

    // Stopped listening: later output is dropped instead of piling up for the host's lifetime.
    for (int i = 0; i < 1000; ++i)
        events.on_stdout_line("more");
    events.on_end(0, std::nullopt);
    EXPECT_EQ(reader->queued_events(), 0u);
}

// An empty secrets record takes the handshake's instance and a grant key made from random_bytes,
// so every key byte equals 0x7e.
TEST_F(HandshakeReaderTest, AValidHandshakeFillsAnEmptySecretsRecordWithAFreshKey)
{
    events.on_stdout_line(R"({"port":1,"token":"t","admin_token":"a","instance":"inst-7"})");
    ASSERT_TRUE(read());
    auto record = secrets.with([](std::optional<AgentSecretsRecord>& r) { return r; }).value();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->instance, "inst-7");
    GrantKey expected;
    expected.fill(0x7e);
    EXPECT_EQ(record->grant_key, expected);
}

TEST_F(HandshakeReaderTest, PoisonedSecretsFailAValidHandshake)
{
    // A throw inside with leaves the secrets poisoned. EXPECT_THROW confirms the throw propagates,
    // and the next read fails although its handshake is valid.
    EXPECT_THROW((void)secrets.with([](auto&) -> int { throw std::runtime_error("x"); }), std::runtime_error);
    events.on_stdout_line(R"({"port":1,"token":"t","admin_token":"a","instance":"i"})");
    auto handshake = read();
    ASSERT_FALSE(handshake);
    EXPECT_EQ(handshake.error(), "agent secrets poisoned");
}

// Each case uses a fresh reader so earlier events cannot leak in. on_end takes an exit code, then
// a signal, and missing both gives "unknown exit status". With no event at all, read waits out the
// 100 ms deadline and returns timeout_error verbatim.
TEST_F(HandshakeReaderTest, EndAndClosedOutputAndTheDeadline)
{
    struct Case {
        std::function<void(ChildProcessEvents&)> happen;
        std::string error;
    };
    Case cases[] = {
        { [](auto& e) { e.on_end(1, std::nullopt); }, "agent exited prematurely: exit code 1" },
        { [](auto& e) { e.on_end(std::nullopt, 15); }, "agent exited prematurely: signal 15" },
        { [](auto& e) { e.on_end(std::nullopt, std::nullopt); }, "agent exited prematurely: unknown exit status" },
        { [](auto& e) { e.on_output_closed(); }, "agent closed stdout without handshake" },
        { [](auto&) {}, "timed out" },
    };
    for (auto const& c : cases) {
        auto fresh = HandshakeReader::create();
        auto fresh_events = fresh->events();
        c.happen(fresh_events);
        auto handshake = fresh->read({ .secrets = secrets, .deadline = std::chrono::steady_clock::now() + 100ms, .timeout_error = "timed out" });
        ASSERT_FALSE(handshake);
        EXPECT_EQ(handshake.error(), c.error);
    }
}

}
