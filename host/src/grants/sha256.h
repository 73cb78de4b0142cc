#pragma once
// SHA-256 (FIPS 180-4). The host signs command grants with it through HMAC; it carries its own
// small implementation so that signing does not depend on a crypto library's build options.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorix {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental hashing: update() any number of times, then finish() once.
class Sha256 {
public:
    static constexpr std::size_t kBlockSize = 64;

    Sha256();
    void update(std::span<const std::uint8_t> data);
    void update(std::string_view data);
    Sha256Digest finish();

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, kBlockSize> m_buffer {};
    std::size_t m_buffered { 0 };
    std::uint64_t m_length { 0 };
};

Sha256Digest sha256(std::span<const std::uint8_t> data);
Sha256Digest sha256(std::string_view data);

}
