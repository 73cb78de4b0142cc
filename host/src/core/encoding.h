#pragma once
// Text encodings of bytes used by the host.

#include <cstdint>
#include <span>
#include <string>

namespace quorix {

// Lowercase hexadecimal, first byte first.
std::string hex_lower(std::span<const std::uint8_t> bytes);

// The value of one hexadecimal digit of either case, or -1 for any other character.
int hex_digit_value(char c);

// RFC 4648 section 5 alphabet ("-" and "_"), no padding.
std::string base64url_nopad(std::span<const std::uint8_t> bytes);

}
