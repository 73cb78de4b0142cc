// The updater's pure rules: version order, publication dates, progress per cent.

#include "updater/download_progress.h"
#include "updater/rfc3339.h"
#include "updater/semantic_version.h"

#include <gtest/gtest.h>

using namespace quorix;

namespace {

TEST(SemanticVersion, OrdersByPrecedence)
{
    struct Case {
        const char* lower;
        const char* higher;
    };
    Case cases[] = {
        { "0.9.36", "0.9.37" },
        { "0.9.36", "0.10.0" },
        { "0.9.9", "0.9.10" }, // numeric, not textual
        { "0.9.36", "1.0.0-beta" },
        { "0.9.36-rc.1", "0.9.36" }, // a pre-release comes before its release
        { "1.0.0-alpha", "1.0.0-alpha.1" },
        { "1.0.0-alpha.1", "1.0.0-alpha.beta" }, // numeric identifiers before alphanumeric ones
        { "1.0.0-beta.2", "1.0.0-beta.11" },
        { "1.0.0-rc.1", "1.0.0" },
        { "18446744073709551614.0.0", "18446744073709551615.0.0" },
    };
    for (auto const& c : cases) {
        auto lower = SemanticVersion::parse(c.lower);
        auto higher = SemanticVersion::parse(c.higher);
        ASSERT_TRUE(lower && higher) << c.lower << " " << c.higher;
        EXPECT_LT(*lower, *higher) << c.lower << " < " << c.higher;
        EXPECT_GT(*higher, *lower) << c.higher << " > " << c.lower;
    }
    // Build metadata after `+` takes no part in precedence, so these two versions compare equal.
    EXPECT_EQ(*SemanticVersion::parse("0.9.36+build.7"), *SemanticVersion::parse("0.9.36"));
}

TEST(SemanticVersion, RefusesMalformedVersions)
{
    // Refused here are a missing or extra part, a `v` prefix, leading zeros in a number or a
    // numeric pre-release identifier, an empty identifier, an empty pre-release or build, an
    // underscore, a leading blank, and a major one past the largest value used in the ordering
    // test.
    for (const char* text : { "", "0.9", "0.9.36.1", "v0.9.37", "01.2.3", "1.02.3", "1.2.x", "1.2.3-", "1.2.3+", "1.2.3-a..b",
             "1.2.3-01", "1.2.3-a_b", " 1.2.3", "18446744073709551616.0.0" }) {
        auto parsed = SemanticVersion::parse(text);
        ASSERT_FALSE(parsed.has_value()) << text;
        // Every refusal repeats the input verbatim inside backticks, the empty string included.
        EXPECT_EQ(parsed.error(), "invalid version `" + std::string(text) + "`");
    }
}

TEST(Rfc3339, AcceptsFullDateTimesOnly)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // The date must exist: 2024 is a leap year, 2025 is not, and 1900 is a century not divisible
    // by 400. Second 60 is allowed for a leap second, but hour 24 and minute 60 are not. The
    // separator and `Z` may be lower case, an offset needs its colon, a fraction needs at least
    // one digit, and nothing may follow.
    Case cases[] = {
        { "2026-12-13T08:00:00Z", true },
        { "2026-12-13T08:00:00.123456Z", true },
        { "2026-12-13t08:00:00z", true },
        { "2026-12-13T08:00:00+03:00", true },
        { "2026-12-13T08:00:00-11:30", true },
        { "2024-02-29T00:00:00Z", true },
        { "2016-12-31T23:59:60Z", true },
        { "2025-02-29T00:00:00Z", false },
        { "1900-02-29T00:00:00Z", false },
        { "2026-13-01T00:00:00Z", false },
        { "2026-04-31T00:00:00Z", false },
        { "2026-12-13T24:00:00Z", false },
        { "2026-12-13T08:60:00Z", false },
        { "2026-12-13T08:00:00", false },
        { "2026-12-13 08:00:00Z", false },
        { "2026-12-13", false },
        { "2026-12-13T08:00:00.Z", false },
        { "2026-12-13T08:00:00+0300", false },
        { "2026-12-13T08:00:00Z ", false },
        { "13.12.2026", false },
        { "", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_rfc3339_date_time(c.text), c.valid) << c.text;
}

TEST(DownloadProgress, AnnouncesOnlyGrowingWholePerCents)
{
    struct Case {
        const char* name;
        std::optional<std::uint64_t> total;
        std::vector<std::size_t> chunks;
        std::vector<int> announced;
    };
    // In the first case, 3, 6, 9 and 10 of 10 bytes give 30, 60, 90 and 100. In the fourth, 5 of
    // 1000 is 0 whole per cent and stays silent, 10 of 1000 is 1, and 1000 is 100. In the fifth, 6
    // of 4 is capped at 100, and 9 of 4 repeats that value, so it is not announced again.
    Case cases[] = {
        { "ten bytes in threes", 10, { 3, 3, 3, 1 }, { 30, 60, 90, 100 } },
        { "no length", std::nullopt, { 3, 3, 3, 1 }, {} },
        { "zero length", 0, { 3 }, {} },
        { "below one per cent sends nothing until it grows", 1000, { 5, 5, 990 }, { 1, 100 } },
        { "more than announced stays at 100", 4, { 3, 3, 3 }, { 75, 100 } },
        { "single chunk", 7, { 7 }, { 100 } },
    };
    for (auto const& c : cases) {
        DownloadProgress progress;
        std::vector<int> announced;
        for (auto chunk : c.chunks) {
            // Only a returned value counts as an announcement; an empty optional means no new
            // whole per cent.
            if (auto per_cent = progress.add_chunk(c.total, chunk))
                announced.push_back(*per_cent);
        }
        EXPECT_EQ(announced, c.announced) << c.name;
    }
}

TEST(DownloadProgress, TheFirstChunkFixesTheTotal)
{
    DownloadProgress progress;
    EXPECT_EQ(progress.add_chunk(std::nullopt, 5), std::nullopt);
    // A length reported later does not start progress half-way.
    EXPECT_EQ(progress.add_chunk(10, 5), std::nullopt);
}

}
