#pragma once
// Text encodings of bytes used by the host.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorix {

// Lowercase hexadecimal, first byte first.
std::string hex_lower(std::span<const std::uint8_t> bytes);

// The value of one hexadecimal digit of either case, or -1 for any other character.
int hex_digit_value(char c);

// RFC 4648 section 5 alphabet ("-" and "_"), no padding.
std::string base64url_nopad(std::span<const std::uint8_t> bytes);

// One step of reading UTF-8 at `bytes[at]` (which must be inside `bytes`). A well-formed sequence
// gives its length and code point; overlong forms, surrogates, code points above U+10FFFF and cut
// sequences are not well formed, and give the length of the maximal invalid subpart instead (at
// least 1), which a lossy reader replaces with one U+FFFD, as browsers do.
struct Utf8Step {
    bool valid;
    std::size_t length;
    char32_t code_point;
};
Utf8Step utf8_step(std::string_view bytes, std::size_t at);

// Text from a child process is bytes, and the host hands it to pages as JSON strings, which must
// be UTF-8: every invalid sequence becomes U+FFFD, one per maximal invalid subpart.
std::string decode_utf8_lossy(std::string_view bytes);

}
