/*
 * Parses version text into numeric major, minor and patch plus pre-release identifiers, and orders
 * versions by them. parse removes build metadata first and the pre-release part second, then
 * requires exactly three numeric core parts. Build metadata is validated but not stored, so it
 * plays no part in comparisons.
 */
#include "updater/semantic_version.h"

#include <algorithm>
#include <charconv>
#include <ranges>
#include <tuple>

namespace quorix {

namespace {

bool is_digits(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// A numeric part: digits without a leading zero (except "0" itself), within 64 bits.
bool parse_number(std::string_view text, std::uint64_t& out)
{
    if (!is_digits(text) || (text.size() > 1 && text.front() == '0'))
        return false;
    // from_chars reports overflow as an error, so a part above 2^64 - 1, such as
    // 18446744073709551616, is rejected.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    // Every separator splits, so "a..b", ".a" and "a." keep their empty parts and an empty text
    // is one empty part; callers reject empty identifiers.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // e.g. "1.2.3" gives "1", "2" and "3".
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Numeric identifiers sort numerically and before alphanumeric ones, which sort as ASCII text.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b)
{
    bool a_numeric = is_digits(a);
    bool b_numeric = is_digits(b);
    if (a_numeric && b_numeric) {
        // Leading zeros are rejected at parse, so a longer digit string is the larger number: "10"
        // beats "9" on length alone.
        if (a.size() != b.size())
            return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (a_numeric != b_numeric)
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}

std::expected<SemanticVersion, std::string> SemanticVersion::parse(std::string_view text)
{
    auto invalid = [text] { return std::unexpected("invalid version `" + std::string(text) + "`"); };
    std::string_view rest = text;
    // Build metadata goes first because it may contain dashes: in "1.0.0+build-5" that dash must
    // not start a pre-release.
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        auto build = rest.substr(plus + 1);
        if (!std::ranges::all_of(split(build, '.'), is_identifier))
            return invalid();
        rest = rest.substr(0, plus);
    }
    SemanticVersion version;
    // The first dash starts the pre-release, so later dashes belong to identifiers: "1.0.0-rc-1"
    // has the single identifier "rc-1".
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        for (auto identifier : split(rest.substr(dash + 1), '.')) {
            if (!is_identifier(identifier))
                return invalid();
            // Numeric pre-release identifiers must not carry leading zeros either.
            if (is_digits(identifier) && identifier.size() > 1 && identifier.front() == '0')
                return invalid();
            version.m_prerelease.emplace_back(identifier);
        }
        rest = rest.substr(0, dash);
    }
    auto core = split(rest, '.');
    if (core.size() != 3 || !parse_number(core[0], version.m_major) || !parse_number(core[1], version.m_minor)
        || !parse_number(core[2], version.m_patch))
        return invalid();
    return version;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const
{
    if (auto order = std::tie(m_major, m_minor, m_patch) <=> std::tie(other.m_major, other.m_minor, other.m_patch); order != 0)
        return order;
    // When exactly one side has no pre-release, that side is greater because true > false, so
    // 1.0.0 > 1.0.0-rc; both empty compare equal.
    if (m_prerelease.empty() || other.m_prerelease.empty())
        return m_prerelease.empty() <=> other.m_prerelease.empty();
    auto count = std::min(m_prerelease.size(), other.m_prerelease.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (auto order = compare_identifier(m_prerelease[i], other.m_prerelease[i]); order != 0)
            return order;
    }
    // With all shared identifiers equal, more identifiers sort later: 1.0.0-alpha < 1.0.0-alpha.1.
    return m_prerelease.size() <=> other.m_prerelease.size();
}

}
