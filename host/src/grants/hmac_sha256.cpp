/*
 * Computes the mac as the hash of the outer pad followed by the hash of the inner pad and data,
 * both pads built from one block-sized key.
 */
#include "grants/hmac_sha256.h"

#include <algorithm>

namespace quorix {

Sha256Digest hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data)
{
    // Keys longer than a block are hashed first; every key is then zero-padded to one block.
    std::array<std::uint8_t, Sha256::kBlockSize> block_key {};
    // A key of exactly 64 bytes is used as it stands, without hashing.
    if (key.size() > Sha256::kBlockSize) {
        auto hashed = sha256(key);
        std::ranges::copy(hashed, block_key.begin());
    } else {
        std::ranges::copy(key, block_key.begin());
    }

    std::array<std::uint8_t, Sha256::kBlockSize> pad;
    for (std::size_t i = 0; i < pad.size(); ++i)
        pad[i] = block_key[i] ^ 0x36;
    Sha256 inner;
    inner.update(pad);
    inner.update(data);
    auto inner_digest = inner.finish();

    // The same pad array is reused for the outer pad once the inner digest has been taken.
    for (std::size_t i = 0; i < pad.size(); ++i)
        pad[i] = block_key[i] ^ 0x5c;
    Sha256 outer;
    outer.update(pad);
    outer.update(inner_digest);
    return outer.finish();
}

Sha256Digest hmac_sha256(std::span<const std::uint8_t> key, std::string_view data)
{
    return hmac_sha256(key, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

}
