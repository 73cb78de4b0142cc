// SHA-256 and HMAC-SHA-256 of the grant signer, against the published vectors (FIPS 180-4
// examples, RFC 4231) and against libsodium across the lengths where padding and key handling
// change.

#include "core/encoding.h"
#include "grants/hmac_sha256.h"
#include "grants/sha256.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

using namespace quorix;

namespace {

// Copies the text's characters into a byte vector, so string literals can serve as the keys and
// messages that hmac_sha256 takes as bytes.
std::vector<std::uint8_t> bytes(std::string_view text)
{
    return { text.begin(), text.end() };
}

// Each byte is seed + 31*i + i/8, cut to 8 bits, so neighbouring bytes differ and long inputs do
// not repeat with a short period. With seed 0: byte 1 is 31, and byte 8 is 248 + 1 = 249.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(seed + i * 31 + (i >> 3));
    return out;
}

TEST(Sha256, PublishedVectors)
{
    struct Case {
        std::string message;
        std::string digest;
    };
    Case cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        // 448 bits: the padding no longer fits the last block.
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1" },
    };
    // Each message goes through the one-shot sha256 overload for strings, and the digest is
    // compared as lowercase hex.
    for (auto const& c : cases)
        EXPECT_EQ(hex_lower(sha256(c.message)), c.digest) << c.message;

    // A million 'a' bytes, fed as 1000 updates of 1000 bytes. Since 1000 mod 64 is 40, every
    // update leaves a partial block buffered, which the next update has to complete.
    Sha256 million;
    std::string thousand(1000, 'a');
    for (int i = 0; i < 1000; ++i)
        million.update(thousand);
    EXPECT_EQ(hex_lower(million.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, AgreesWithLibsodiumAcrossBlockBoundariesAndChunkings)
{
    ASSERT_GE(sodium_init(), 0);
    // Sizes 0 to 260 cross the block ends at 64, 128, 192 and 256, and every 55/56 point where the
    // length field stops fitting the last block. The seed changes with the size, so no two sizes
    // share a prefix.
    for (std::size_t size = 0; size <= 260; ++size) {
        auto data = pattern(size, static_cast<std::uint8_t>(size));
        Sha256Digest expected;
        crypto_hash_sha256(expected.data(), data.data(), data.size());
        ASSERT_EQ(sha256(data), expected) << "size " << size;

        // Fed in uneven pieces, the buffered path must give the same digest.
        for (std::size_t piece : { 1u, 7u, 63u, 64u, 65u }) {
            Sha256 hasher;
            // The last piece is cut to what is left: size 10 in pieces of 7 feeds 7 bytes, then 3.
            for (std::size_t at = 0; at < size; at += piece)
                hasher.update(std::span(data).subspan(at, std::min(piece, size - at)));
            ASSERT_EQ(hasher.finish(), expected) << "size " << size << " in pieces of " << piece;
        }
    }
}

TEST(HmacSha256, Rfc4231Vectors)
{
    struct Case {
        std::vector<std::uint8_t> key;
        std::vector<std::uint8_t> data;
        std::string mac; // test case 5 publishes only the first 128 bits
    };
    // Key for RFC 4231 test case 4: the 25 bytes 0x01 through 0x19.
    std::vector<std::uint8_t> key4;
    for (std::uint8_t b = 1; b <= 25; ++b)
        key4.push_back(b);
    Case cases[] = {
        { std::vector<std::uint8_t>(20, 0x0b), bytes("Hi There"),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7" },
        { bytes("Jefe"), bytes("what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843" },
        { std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
            "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe" },
        { key4, std::vector<std::uint8_t>(50, 0xcd),
            "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b" },
        { std::vector<std::uint8_t>(20, 0x0c), bytes("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b" },
        { std::vector<std::uint8_t>(131, 0xaa), bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54" },
        { std::vector<std::uint8_t>(131, 0xaa),
            bytes("This is a test using a larger than block-size key and a larger than block-size data. The key needs "
                  "to be hashed before being used by the HMAC algorithm."),
            "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2" },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto mac = hex_lower(hmac_sha256(cases[i].key, cases[i].data));
        // Only as many hex digits as the case publishes are compared. That is all 64 for most
        // cases, and 32 (128 bits) for case 5.
        EXPECT_EQ(mac.substr(0, cases[i].mac.size()), cases[i].mac) << "RFC 4231 test case " << i + 1;
    }
}

TEST(HmacSha256, AgreesWithLibsodiumForKeysAroundTheBlockSize)
{
    ASSERT_GE(sodium_init(), 0);
    // Key sizes 0 to 140 lie below, at and above the 64-byte block. Above it, HMAC first hashes
    // the key; at or below it, the key is zero-padded.
    for (std::size_t key_size = 0; key_size <= 140; ++key_size) {
        auto key = pattern(key_size, 0x5a);
        for (std::size_t data_size : { 0u, 1u, 55u, 64u, 200u }) {
            auto data = pattern(data_size, static_cast<std::uint8_t>(key_size));
            // libsodium's init/update/final form accepts a key of any length, unlike its one-shot
            // call with a fixed key size, so it can serve as the reference for every size here.
            crypto_auth_hmacsha256_state state;
            Sha256Digest expected;
            crypto_auth_hmacsha256_init(&state, key.data(), key.size());
            crypto_auth_hmacsha256_update(&state, data.data(), data.size());
            crypto_auth_hmacsha256_final(&state, expected.data());
            ASSERT_EQ(hmac_sha256(key, data), expected) << "key " << key_size << " data " << data_size;
        }
    }
}

}
