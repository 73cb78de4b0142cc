/*
 * Implements the signature primitives with libsodium: BLAKE2b-512 through its generichash state,
 * detached Ed25519 verification, and strict base64 decoding.
 */
#include "updater/signature_crypto.h"

#include <sodium.h>

namespace quorix {

std::expected<void, std::string> start_signature_library()
{
    // sodium_init returns 1 when already started, so only a negative result is a failure.
    if (sodium_init() < 0)
        return std::unexpected(std::string("the signature library cannot start"));
    return {};
}

struct Blake2b512::State {
    crypto_generichash_state hash;
};

Blake2b512::Blake2b512()
    : m_state(std::make_unique<State>())
{
    crypto_generichash_init(&m_state->hash, nullptr, 0, 64);
}

Blake2b512::Blake2b512(Blake2b512&&) noexcept = default;
Blake2b512& Blake2b512::operator=(Blake2b512&&) noexcept = default;
Blake2b512::~Blake2b512() = default;

void Blake2b512::update(const std::uint8_t* data, std::size_t size)
{
    crypto_generichash_update(&m_state->hash, data, size);
}

std::array<std::uint8_t, 64> Blake2b512::finish()
{
    std::array<std::uint8_t, 64> digest;
    crypto_generichash_final(&m_state->hash, digest.data(), digest.size());
    return digest;
}

bool ed25519_signature_valid(const std::array<std::uint8_t, 64>& signature, std::span<const std::uint8_t> message,
    const std::array<std::uint8_t, 32>& public_key)
{
    static const std::uint8_t kNothing = 0;
    // An empty span may have a null data pointer; the library then gets a pointer to a dummy byte
    // with length 0.
    return crypto_sign_verify_detached(signature.data(), message.data() ? message.data() : &kNothing, message.size(), public_key.data()) == 0;
}

std::expected<std::vector<std::uint8_t>, std::monostate> decode_strict_base64(std::string_view text)
{
    // An upper bound on the output: every 4 characters give at most 3 bytes, plus 3 spare; e.g.
    // the 88 characters of a 64-byte signature get room for 69.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // The decoder stops at the first character it cannot use; requiring that stop to be the text's
    // end rejects trailing text.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), "\r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0
        || end != text.data() + text.size())
        return std::unexpected(std::monostate {});
    bytes.resize(length);
    return bytes;
}

}
