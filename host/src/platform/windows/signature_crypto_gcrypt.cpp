// The signature primitives on libgcrypt, for the Windows build: Debian's MinGW-w64 tree has
// libgcrypt but no libsodium.

#include "updater/signature_crypto.h"

#include <gcrypt.h>

#include <mutex>

namespace quorix {

namespace {

// Frees an s-expression when it goes out of scope.
struct Sexp {
    // Null until gcry_sexp_build fills it, so a failed build releases nothing.
    gcry_sexp_t value { nullptr };
    ~Sexp()
    {
        if (value)
            gcry_sexp_release(value);
    }
};

// Maps the standard alphabet to 0..63; anything else, '=' included, answers -1.
int base64_value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Only CR and LF are skipped; spaces and tabs end the data.
bool skipped(char c)
{
    return c == '\r' || c == '\n';
}

}

// call_once runs the setup a single time even with concurrent callers; a failed setup is
// remembered, so every later call fails too.
std::expected<void, std::string> start_signature_library()
{
    // The library must be started once before any other call, and told it is ready.
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        // Fails when the loaded library is older than the headers this was built with.
        if (!gcry_check_version(GCRYPT_VERSION))
            return;
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        started = true;
    });
    if (!started)
        return std::unexpected(std::string("the signature library cannot start"));
    return {};
}

// The hash handle is null when the library did not start, and each method then does nothing.
struct Blake2b512::State {
    gcry_md_hd_t hash { nullptr };
    ~State()
    {
        if (hash)
            gcry_md_close(hash);
    }
};

Blake2b512::Blake2b512()
    : m_state(std::make_unique<State>())
{
    // A failed start leaves no handle; finish() then answers a digest no signature matches.
    if (start_signature_library())
        gcry_md_open(&m_state->hash, GCRY_MD_BLAKE2B_512, 0);
}

Blake2b512::Blake2b512(Blake2b512&&) noexcept = default;
Blake2b512& Blake2b512::operator=(Blake2b512&&) noexcept = default;
Blake2b512::~Blake2b512() = default;

void Blake2b512::update(const std::uint8_t* data, std::size_t size)
{
    if (m_state->hash)
        gcry_md_write(m_state->hash, data, size);
}

// With no handle the digest stays all zeros. gcry_md_read finishes the hash, so no update should
// follow.
std::array<std::uint8_t, 64> Blake2b512::finish()
{
    std::array<std::uint8_t, 64> digest {};
    if (!m_state->hash)
        return digest;
    if (const unsigned char* value = gcry_md_read(m_state->hash, GCRY_MD_BLAKE2B_512))
        std::copy(value, value + digest.size(), digest.begin());
    return digest;
}

bool ed25519_signature_valid(const std::array<std::uint8_t, 64>& signature, std::span<const std::uint8_t> message,
    const std::array<std::uint8_t, 32>& public_key)
{
    if (!start_signature_library())
        return false;
    Sexp key, value, data;
    // The 32-byte public key becomes the point q of an Ed25519 key.
    if (gcry_sexp_build(&key.value, nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
            static_cast<int>(public_key.size()), public_key.data()))
        return false;
    // The first 32 signature bytes are r and the last 32 are s.
    if (gcry_sexp_build(&value.value, nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature.data(), 32, signature.data() + 32))
        return false;
    // An empty span may have a null data(); %b is given this byte's address with size 0 instead.
    static const std::uint8_t kNothing = 0;
    if (gcry_sexp_build(&data.value, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
            static_cast<int>(message.size()), message.data() ? message.data() : &kNothing))
        return false;
    return gcry_pk_verify(value.value, data.value, key.value) == 0;
}

// The same rules as the Linux build's decoder: the alphabet, then exactly the padding the last
// group needs, with line ends skipped anywhere, and no bits left over.
std::expected<std::vector<std::uint8_t>, std::monostate> decode_strict_base64(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    // Room for three bytes per four characters plus one partial group.
    bytes.reserve(text.size() / 4 * 3 + 3);
    unsigned accumulator = 0;
    unsigned bits = 0;
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        int value = base64_value(text[at]);
        if (value < 0) {
            if (skipped(text[at]))
                continue;
            break;
        }
        // The accumulator keeps only the bits not yet emitted. For "QQ==": Q (16) leaves 6 bits;
        // the second Q makes 1040 with 12 bits, emits 1040 >> 4 = 65, and leaves 4 bits, value 0.
        accumulator = (accumulator << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(accumulator >> bits));
        }
        accumulator &= (1u << bits) - 1;
    }
    // Six leftover bits mean one lone character in the last group, which cannot form a byte;
    // nonzero leftover bits are refused too.
    if (bits > 4 || accumulator != 0)
        return std::unexpected(std::monostate {});
    // Two leftover bits need one '=' and four need two, e.g. "QQ" needs "=="; line ends may sit
    // between them.
    for (unsigned padding = bits / 2; padding > 0; ++at) {
        if (at >= text.size())
            return std::unexpected(std::monostate {});
        if (text[at] == '=')
            --padding;
        else if (!skipped(text[at]))
            return std::unexpected(std::monostate {});
    }
    // Only line ends may follow; any other character, an extra '=' included, refuses the text.
    while (at < text.size() && skipped(text[at]))
        ++at;
    if (at != text.size())
        return std::unexpected(std::monostate {});
    return bytes;
}

}
