// The readers of outside input answer their own error for JSON the library refuses in any way:
// numbers beyond a double, nesting far past any real document, bytes that are not UTF-8. (The
// mutation fuzzer in fuzz/ tries millions more; these are the shapes that broke things.)

#include "agent/agent_handshake.h"
#include "updater/release_manifest.h"

#include <gtest/gtest.h>

using namespace quorix;

namespace {

TEST(OutsideInput, RefusalsOfTheJsonLibraryBecomeTheReadersOwnErrors)
{
    const std::string deep_open(100000, '[');
    const std::string deep_closed = deep_open + std::string(100000, ']');
    const std::string not_json = "invalid handshake JSON '";
    struct Case {
        std::string input;
        std::string handshake_error_start;
        std::string manifest_error;
    };
    Case cases[] = {
        { R"({"version":1e999})", not_json, "manifest is not valid json" },
        { R"({"version":"0.9.37","notes":-1e400})", not_json, "manifest is not valid json" },
        { deep_open, not_json, "manifest is not valid json" },
        { deep_closed, "handshake missing port", "manifest is not a json object" },
        // The agent's output is decoded with replacement characters before it is read as JSON.
        { "{\"version\":\"0.9.\xff\"}", "handshake missing port", "manifest is not valid json" },
        { "{\"version\":\"\\ud800\"}", not_json, "manifest is not valid json" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 40));
        auto handshake = parse_agent_handshake(c.input);
        ASSERT_FALSE(handshake);
        EXPECT_TRUE(handshake.error().starts_with(c.handshake_error_start)) << handshake.error().substr(0, 120);
        auto manifest = parse_release_manifest(c.input);
        ASSERT_FALSE(manifest);
        EXPECT_EQ(manifest.error(), c.manifest_error);
    }
}

}
