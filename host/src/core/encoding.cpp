/*
 * Converts bytes to lowercase hex and to unpadded base64url, reads single hex digits, and walks
 * UTF-8 one sequence at a time. utf8_step classifies the lead byte by its continuation count and
 * allowed first-continuation range. decode_utf8_lossy copies each valid sequence and writes one
 * replacement character for each invalid step.
 */
#include "core/encoding.h"

namespace quorix {

std::string hex_lower(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        // The high nibble is written first, so byte 0x3c becomes "3c".
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0f]);
    }
    return out;
}

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string base64url_nopad(std::span<const std::uint8_t> bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // This is the exact output size: each 3 bytes give 4 characters, a trailing single byte gives
    // 2, and a trailing pair gives 3. So 5 bytes give (20 + 2) / 3 = 7.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    // Leftover bytes are zero-filled on the right, and only the characters that carry their bits
    // are written, with no padding.
    std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        std::uint32_t n = bytes[i] << 16;
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
    } else if (rest == 2) {
        std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
    }
    return out;
}

namespace {

struct LeadByte {
    int continuation_bytes;
    // Allowed range of the first continuation byte; it excludes overlong forms, surrogates and
    // code points above U+10FFFF. Later continuation bytes are always 0x80..0xBF.
    std::uint8_t first_low;
    std::uint8_t first_high;
};

// Bytes that cannot lead a sequence fail here: continuation bytes, 0xC0 and 0xC1, and 0xF5 and
// above.
bool classify(std::uint8_t byte, LeadByte& lead)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        lead = { 1, 0x80, 0xBF };
    else if (byte == 0xE0)
        lead = { 2, 0xA0, 0xBF };
    else if (byte == 0xED)
        lead = { 2, 0x80, 0x9F };
    else if (byte >= 0xE1 && byte <= 0xEF)
        lead = { 2, 0x80, 0xBF };
    else if (byte == 0xF0)
        lead = { 3, 0x90, 0xBF };
    else if (byte >= 0xF1 && byte <= 0xF3)
        lead = { 3, 0x80, 0xBF };
    else if (byte == 0xF4)
        lead = { 3, 0x80, 0x8F };
    else
        return false;
    return true;
}

}

Utf8Step utf8_step(std::string_view bytes, std::size_t at)
{
    auto lead_byte = static_cast<std::uint8_t>(bytes[at]);
    if (lead_byte < 0x80)
        return { true, 1, lead_byte };
    LeadByte lead;
    if (!classify(lead_byte, lead))
        return { false, 1, 0 };
    // The lead keeps 5, 4 or 3 payload bits for 1, 2 or 3 continuation bytes; each continuation
    // then adds 6 bits.
    char32_t code_point = lead_byte & (0x3F >> lead.continuation_bytes);
    std::size_t end = at + 1;
    for (int k = 0; k < lead.continuation_bytes; ++k, ++end) {
        // A sequence cut off by the end of input is invalid, and its length is the bytes read so
        // far.
        if (end >= bytes.size())
            return { false, end - at, 0 };
        auto next = static_cast<std::uint8_t>(bytes[end]);
        // For lead 0xE0 the first continuation must lie in 0xA0..0xBF, which rules out the
        // overlong three-byte forms below U+0800.
        std::uint8_t low = k == 0 ? lead.first_low : 0x80;
        std::uint8_t high = k == 0 ? lead.first_high : 0xBF;
        // The byte that breaks the sequence is not part of it: it starts the next step.
        if (next < low || next > high)
            return { false, end - at, 0 };
        code_point = (code_point << 6) | (next & 0x3F);
    }
    return { true, end - at, code_point };
}

std::string decode_utf8_lossy(std::string_view bytes)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    // This is only a lower bound, since each replacement writes three bytes where the input may
    // have had one.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        auto step = utf8_step(bytes, i);
        if (step.valid)
            out.append(bytes.substr(i, step.length));
        else
            out.append(kReplacement);
        i += step.length;
    }
    return out;
}

}
