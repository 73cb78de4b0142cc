#pragma once
// The public key releases are signed with: base64 of a two-line signing public-key file
// ("untrusted comment: ..." then base64 of "Ed", the 8-byte key id and the 32-byte Ed25519 key).

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quorix {

class UpdatePublicKey {
public:
    // The cause on failure.
    static std::expected<UpdatePublicKey, std::string> parse(std::string_view configured_base64);

    const std::array<std::uint8_t, 8>& key_id() const { return m_key_id; }
    const std::array<std::uint8_t, 32>& ed25519() const { return m_ed25519; }

private:
    UpdatePublicKey() = default;
    std::array<std::uint8_t, 8> m_key_id {};
    std::array<std::uint8_t, 32> m_ed25519 {};
};

}
