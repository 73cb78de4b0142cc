#pragma once
// Release versions in the semantic-versioning form MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD], ordered
// by its precedence rules: a pre-release sorts before its release, build metadata is ignored.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

class SemanticVersion {
public:
    // The cause on failure, e.g. "invalid version `1.2`".
    static std::expected<SemanticVersion, std::string> parse(std::string_view text);

    std::strong_ordering operator<=>(const SemanticVersion& other) const;
    bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }

private:
    SemanticVersion() = default;

    std::uint64_t m_major { 0 };
    std::uint64_t m_minor { 0 };
    std::uint64_t m_patch { 0 };
    // Dot-separated pre-release identifiers; empty for a release.
    std::vector<std::string> m_prerelease;
};

}
