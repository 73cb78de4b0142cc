#pragma once
// The primitives release signatures are checked with, from whichever library the platform
// build has: libsodium on Linux, libgcrypt in the Windows build (MinGW-w64 in Debian has no
// libsodium). Both must agree bit for bit; the shared signature tests hold them to it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorix {

// Starts the library once; the cause when it cannot start. Safe to call from any thread.
std::expected<void, std::string> start_signature_library();

// BLAKE2b with a 64-byte digest and no key: what the signing tool's prehashed form signs.
class Blake2b512 {
public:
    Blake2b512();
    Blake2b512(Blake2b512&&) noexcept;
    Blake2b512& operator=(Blake2b512&&) noexcept;
    ~Blake2b512();

    void update(const std::uint8_t* data, std::size_t size);
    std::array<std::uint8_t, 64> finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Whether `signature` is `public_key`'s Ed25519 signature of exactly `message`.
bool ed25519_signature_valid(const std::array<std::uint8_t, 64>& signature, std::span<const std::uint8_t> message,
    const std::array<std::uint8_t, 32>& public_key);

// Standard base64 with its padding; "\r" and "\n" anywhere are skipped. Empty on any other
// character, wrong padding or stray bits after the last byte.
std::expected<std::vector<std::uint8_t>, std::monostate> decode_strict_base64(std::string_view text);

}
