#pragma once
// The detached signature of an installer: base64 of a four-line signature file made by the
// signing tool. Line 2 holds the algorithm ("ED": Ed25519 over the file's BLAKE2b-512 hash, or the
// legacy "Ed": Ed25519 over the file itself), the signer's key id and the signature; lines 3 and
// 4 hold a trusted comment and a global signature over the signature and that comment.

#include "updater/update_public_key.h"

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quorix {

enum class SignatureAlgorithm { PrehashedEd25519, LegacyEd25519 };

class InstallerSignature {
public:
    // The cause on failure.
    static std::expected<InstallerSignature, std::string> parse(std::string_view manifest_base64);

    // Checks the key id, the signature of the open file `fd` (read from its start), and the
    // global signature over the signature and the trusted comment. The cause on failure.
    std::expected<void, std::string> verify(int fd, const UpdatePublicKey& key) const;

    SignatureAlgorithm algorithm() const { return m_algorithm; }
    const std::string& trusted_comment() const { return m_trusted_comment; }

private:
    InstallerSignature() = default;

    SignatureAlgorithm m_algorithm { SignatureAlgorithm::PrehashedEd25519 };
    std::array<std::uint8_t, 8> m_key_id {};
    std::array<std::uint8_t, 64> m_signature {};
    std::string m_trusted_comment;
    std::array<std::uint8_t, 64> m_global_signature {};
};

}
