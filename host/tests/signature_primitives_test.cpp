// The signature checks against files signed by the signing tool itself, and the primitives they
// rest on. The Linux and Windows builds check with different libraries; both run these cases, so
// a key, signature or base64 text one accepts and the other refuses shows up here.

#include "updater/installer_signature.h"
#include "updater/signature_crypto.h"
#include "updater/signature_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace quorix;

namespace {

// Made with the signing tool from a throwaway key; its secret half was not kept.
constexpr std::string_view kInstaller = "fixture installer\nline two\n";
// A public-key file as the signing tool writes it: an untrusted comment line, then one base64
// line.
constexpr std::string_view kPublicKey = "untrusted comment: minisign public key 87895845B558995C\n"
                                        "RWRcmVi1RViJhyq4p5XvTGAZTWviCT+CmK5JVOvQxvOjbRNuzE2hK90+\n";
// A second, unrelated key, used for the key id mismatch and as the source of a foreign Ed25519
// key.
constexpr std::string_view kOtherPublicKey = "untrusted comment: minisign public key B2CCC29EF3E546F6\n"
                                             "RWT2RuXznsLMsi0tnnUan8KZ5knW5iCBKjs03oVUwJtdYnZ75RDtYqPJ\n";
// A signature file in the tool's layout: comment, base64 signature, trusted comment, and a base64
// line signing the signature with that comment, which is why the trusted-comment cases below fail.
constexpr std::string_view kPrehashed = "untrusted comment: signature from minisign secret key\n"
                                        "RURcmVi1RViJh/LqINNKGH7r17Bj2HfiPJDWVRPpO7l2AiDDsFH7ruf3FP39HZjHXnQrj3krD8GIac4nftBubmWnuSfnmIkfOgQ=\n"
                                        "trusted comment: quorix fixture prehashed\n"
                                        "dD9LK0XodA1gsD4mzsgX810pKXOkxfWSV0RofL7UDrK2ZXLzHwU5WnW0DJE+jkjXWzDqaeJwwMz2vRSmuWv+AQ==\n";
// The same installer and key in the legacy form, with a trusted comment of its own.
constexpr std::string_view kLegacy = "untrusted comment: signature from minisign secret key\n"
                                     "RWRcmVi1RViJh31Vqw3ouceCBOYg9vtZpYTf4gAeujF22XjfqGG7sDDvORfoiFwEf3e0n/PEuWOlYeTBg4rtwb1EO1q6RHxptwU=\n"
                                     "trusted comment: quorix fixture legacy\n"
                                     "JImm9A5ogMzlAnMKQD/zrXkK2qLJY5WLo1CNqVex0vS30iSEza+wzsFJSfZz3RwZGaWxhncsUtF9qSCrAZ3XCA==\n";

// Standard base64 with "=" padding; the parsers take a whole file's text in this form. For "A":
// group is 0x41 << 16, the top two sextets are both 16, giving "QQ==", as in the decoding cases
// below.
std::string base64(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes past the end stay 0 in the group, and the matching output characters become "=".
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return out;
}

// The installer bytes in a file of their own, open read-only as the updater holds it.
class OpenFile {
public:
    explicit OpenFile(std::string_view contents)
    {
        // The counter gives each object in one run a distinct path; the run's random seed keeps
        // runs apart.
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path()
            / ("quorix-signature-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                + std::to_string(++counter));
        // The temporary stream is flushed and closed at the end of this statement, before the file
        // is opened again by descriptor.
        std::ofstream(m_path, std::ios::binary) << contents;
#ifdef _WIN32
        // _O_BINARY keeps the bytes as written, with no line-end translation.
        m_fd = ::_open(m_path.string().c_str(), _O_RDONLY | _O_BINARY);
#else
        // O_CLOEXEC keeps the descriptor from passing into any child process.
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    }
    ~OpenFile()
    {
#ifdef _WIN32
        ::_close(m_fd);
#else
        ::close(m_fd);
#endif
        std::filesystem::remove(m_path);
    }
    int fd() const { return m_fd; }

private:
    std::filesystem::path m_path;
    // Stays -1 if opening failed, since both open calls return -1 on failure.
    int m_fd { -1 };
};

// Returns "" when the installer verifies; a failed parse is prefixed with "key: " or "signature:
// ", and a failed check returns verify's own text unchanged.
std::string verify(std::string_view installer, std::string_view signature_file, std::string_view public_key_file)
{
    auto key = UpdatePublicKey::parse(base64(public_key_file));
    if (!key)
        return "key: " + key.error();
    auto signature = InstallerSignature::parse(base64(signature_file));
    if (!signature)
        return "signature: " + signature.error();
    OpenFile file(installer);
    auto verified = signature->verify(file.fd(), *key);
    return verified ? "" : verified.error();
}

// The second line of a public-key file, decoded: "Ed", the key id, the key.
std::string packed_key(std::string_view file)
{
    // Skips the comment line by its first newline; the trailing newline is one the decoder skips.
    // A decoding failure gives an empty string.
    auto bytes = decode_base64(file.substr(file.find('\n') + 1), "key line");
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Replaces only the first match; from must occur, as a missing match gives npos and
// std::string::replace then throws std::out_of_range.
std::string replaced(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out(text);
    out.replace(out.find(from), from.size(), to);
    return out;
}

}

TEST(SignaturePrimitives, SignaturesFromTheSigningToolVerifyOnlyForTheirBytesCommentAndKey)
{
    // The first key's id with the other key's Ed25519 key: only the signature check can tell.
    std::string packed = packed_key(kPublicKey);
    // The packed line is 2 bytes of "Ed" plus an 8-byte key id, so the first 10 bytes keep
    // kPublicKey's id and the rest come from the other key.
    std::string other_key_same_id
        = "untrusted comment: edited key\n" + base64(packed.substr(0, 10) + packed_key(kOtherPublicKey).substr(10)) + "\n";
    std::string changed_installer = replaced(kInstaller, "two", "Two");
    struct Case {
        const char* name;
        std::string installer;
        std::string signature;
        std::string key;
        std::string error;
    };
    // Each expected error is compared exactly. "another key" shows the key id is compared before
    // the signature, and the swapped-comments row shows a trusted comment is bound to its own
    // signature, not just to the key.
    std::vector<Case> cases {
        { "prehashed", std::string(kInstaller), std::string(kPrehashed), std::string(kPublicKey), "" },
        { "legacy", std::string(kInstaller), std::string(kLegacy), std::string(kPublicKey), "" },
        { "prehashed, one letter changed", changed_installer, std::string(kPrehashed), std::string(kPublicKey), "installer signature does not match" },
        { "legacy, one letter changed", changed_installer, std::string(kLegacy), std::string(kPublicKey), "installer signature does not match" },
        { "prehashed, one byte more", std::string(kInstaller) + "\n", std::string(kPrehashed), std::string(kPublicKey), "installer signature does not match" },
        { "empty installer", "", std::string(kPrehashed), std::string(kPublicKey), "installer signature does not match" },
        { "trusted comment edited", std::string(kInstaller), replaced(kPrehashed, "fixture prehashed", "fixture prehashed!"), std::string(kPublicKey),
            "installer signature's trusted comment does not match" },
        { "comments swapped between the forms", std::string(kInstaller), replaced(kLegacy, "fixture legacy", "fixture prehashed"),
            std::string(kPublicKey), "installer signature's trusted comment does not match" },
        { "another key", std::string(kInstaller), std::string(kPrehashed), std::string(kOtherPublicKey),
            "installer was signed with another key (key id mismatch)" },
        { "another key under the same id", std::string(kInstaller), std::string(kPrehashed), other_key_same_id, "installer signature does not match" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(verify(c.installer, c.signature, c.key), c.error) << c.name;
}

TEST(SignaturePrimitives, Blake2b512MatchesItsKnownAnswerFedWholeOrInPieces)
{
    // BLAKE2b-512 of "abc" (RFC 7693, appendix A).
    const std::string expected = "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
                                 "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923";
    // Two lower-case hex digits per byte, 128 characters for the 64-byte digest, in the case of
    // the known answer.
    auto hex = [](const std::array<std::uint8_t, 64>& digest) {
        std::string out;
        // Two digits and the terminating NUL that snprintf writes.
        char buffer[3];
        for (auto byte : digest) {
            std::snprintf(buffer, sizeof buffer, "%02x", byte);
            out += buffer;
        }
        return out;
    };
    const std::uint8_t abc[] = { 'a', 'b', 'c' };
    Blake2b512 whole;
    whole.update(abc, 3);
    EXPECT_EQ(hex(whole.finish()), expected);
    Blake2b512 pieces;
    pieces.update(abc, 1);
    // A zero-length update in the middle must change nothing, and a 1 + 2 split must give the same
    // digest as one update of 3 bytes.
    pieces.update(abc + 1, 0);
    pieces.update(abc + 1, 2);
    EXPECT_EQ(hex(pieces.finish()), expected);
}

TEST(SignaturePrimitives, Base64IsReadStrictlyWithLineEndsSkipped)
{
    struct Case {
        std::string_view text;
        std::optional<std::string_view> bytes;
    };
    // Empty text is valid and decodes to nothing. "\r" and "\n" are skipped anywhere, even inside
    // padding, while a space or tab is refused. Missing or extra padding, text after padding and
    // the URL-safe "-" and "_" are refused. "QR==" is refused because its second character leaves
    // nonzero bits past the single decoded byte.
    const Case cases[] = {
        { "", "" },
        { "QQ==", "A" },
        { "QUI=", "AB" },
        { "QUJD", "ABC" },
        { "QUJD\r\n", "ABC" },
        { "QU\nJD", "ABC" },
        { "QQ\r\n==", "A" },
        { "QQ=\n=\n", "A" },
        { "QQ", std::nullopt },
        { "QQ=", std::nullopt },
        { "QQ===", std::nullopt },
        { "QR==", std::nullopt },
        { "QUI", std::nullopt },
        { "Q Q==", std::nullopt },
        { "QUJD\t", std::nullopt },
        { "QQ==QQ==", std::nullopt },
        { "====", std::nullopt },
        { "QUJ-", std::nullopt },
        { "QUJ_", std::nullopt },
    };
    for (auto const& c : cases) {
        auto decoded = decode_base64(c.text, "text");
        if (c.bytes) {
            // ASSERT stops the case here, so the bytes of a failed result are never read below.
            ASSERT_TRUE(decoded) << "\"" << c.text << "\": " << decoded.error();
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes) << c.text;
        } else {
            EXPECT_FALSE(decoded) << "\"" << c.text << "\" decoded";
        }
    }
}
