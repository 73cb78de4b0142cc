/*
 * Hashes a byte stream in 64-byte blocks: update() gathers input in m_buffer and hands every full
 * block to compress(), which folds it into the eight-word m_state; finish() sends the padding and
 * bit length through update() itself and writes m_state out as the digest. m_length counts every
 * byte given, padding included.
 */
#include "grants/sha256.h"

#include <bit>
#include <cstring>

namespace quorix {

namespace {

// Added one per round in compress(), indexed by round number 0 to 63.
constexpr std::array<std::uint32_t, 64> kRoundConstants {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Every new hasher starts m_state from these eight words.
constexpr std::array<std::uint32_t, 8> kInitialState {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// Reads four bytes as one word, first byte most significant, whatever the machine's byte order.
std::uint32_t load_big_endian(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

}

Sha256::Sha256()
    : m_state(kInitialState)
{
}

void Sha256::compress(const std::uint8_t* block)
{
    // The first 16 words come straight from the block; each later word mixes four earlier ones, so
    // w must be filled in index order.
    std::array<std::uint32_t, 64> w;
    for (int i = 0; i < 16; ++i)
        w[i] = load_big_endian(block + 4 * i);
    for (int i = 16; i < 64; ++i) {
        std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The rounds work on copies; m_state changes only when they are added back at the end.
    auto [a, b, c, d, e, f, g, h] = m_state;
    for (int i = 0; i < 64; ++i) {
        std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        std::uint32_t choice = (e & f) ^ (~e & g);
        std::uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
        std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        std::uint32_t t2 = s0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
}

// Between calls m_buffered stays below 64: with 50 bytes buffered, 100 new ones top the buffer up
// with 14, compress it, compress one more block straight from the input and buffer the last 22.
void Sha256::update(std::span<const std::uint8_t> data)
{
    m_length += data.size();
    const std::uint8_t* p = data.data();
    std::size_t left = data.size();
    if (m_buffered > 0) {
        std::size_t take = std::min(left, kBlockSize - m_buffered);
        std::memcpy(m_buffer.data() + m_buffered, p, take);
        m_buffered += take;
        p += take;
        left -= take;
        if (m_buffered < kBlockSize)
            return;
        compress(m_buffer.data());
        m_buffered = 0;
    }
    for (; left >= kBlockSize; p += kBlockSize, left -= kBlockSize)
        compress(p);
    if (left > 0) {
        std::memcpy(m_buffer.data(), p, left);
        m_buffered = left;
    }
}

void Sha256::update(std::string_view data)
{
    update(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

Sha256Digest Sha256::finish()
{
    // Read before the padding passes through update(), which counts those bytes into m_length too.
    std::uint64_t bit_length = m_length * 8;
    // Padding: 0x80, zeros up to 56 bytes modulo 64, then the bit length big-endian.
    std::array<std::uint8_t, kBlockSize + 8> padding {};
    padding[0] = 0x80;
    // With 10 bytes buffered zeros is 46 and 54 padding bytes close one block; with 60 buffered
    // zeros is 60 and 68 bytes fill two blocks. zeros is never below 1, so the 0x80 byte is always
    // sent.
    std::size_t zeros = (m_buffered < 56 ? 56 : 56 + kBlockSize) - m_buffered;
    for (int i = 0; i < 8; ++i)
        padding[zeros + i] = std::uint8_t(bit_length >> (56 - 8 * i));
    update(std::span(padding.data(), zeros + 8));

    Sha256Digest digest;
    for (int i = 0; i < 8; ++i) {
        digest[4 * i] = std::uint8_t(m_state[i] >> 24);
        digest[4 * i + 1] = std::uint8_t(m_state[i] >> 16);
        digest[4 * i + 2] = std::uint8_t(m_state[i] >> 8);
        digest[4 * i + 3] = std::uint8_t(m_state[i]);
    }
    return digest;
}

Sha256Digest sha256(std::span<const std::uint8_t> data)
{
    Sha256 hasher;
    hasher.update(data);
    return hasher.finish();
}

Sha256Digest sha256(std::string_view data)
{
    Sha256 hasher;
    hasher.update(data);
    return hasher.finish();
}

}
