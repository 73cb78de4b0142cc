/*
 * Copies bytes into a new string, keeping each well-formed UTF-8 sequence as it is. One
 * replacement character is written for each byte that cannot start a sequence, and one for each
 * started sequence that breaks off or runs past the end of the input. classify gives a lead byte's
 * continuation count and the allowed range of its first continuation byte, and decode_utf8_lossy
 * walks the input once using it.
 */
#include "agent/lossy_utf8.h"

#include <cstdint>

namespace quorix {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadByte {
    int continuation_bytes;
    // Allowed range of the first continuation byte; it excludes overlong forms, surrogates and
    // code points above U+10FFFF. Later continuation bytes are always 0x80..0xBF.
    std::uint8_t first_low;
    std::uint8_t first_high;
};

// Bytes 0x80..0xC1 and 0xF5..0xFF are not leads and get false. C0 and C1 could only begin overlong
// two-byte forms, and F5 and above would exceed U+10FFFF.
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

std::string decode_utf8_lossy(std::string_view bytes)
{
    std::string out;
    // This is a lower bound only: a single invalid byte turns into the three-byte replacement, so
    // the output can grow past the input's size.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        LeadByte lead;
        if (!classify(byte, lead)) {
            out.append(kReplacement);
            ++i;
            continue;
        }
        // Worked case: for input E2 82 41, the lead E2 wants two continuations. 82 lies in 80..BF,
        // but 41 does not, so the loop stops with end on the 41. One replacement covers E2 82, and
        // 41 is then copied as plain ASCII.
        std::size_t end = i + 1;
        bool complete = true;
        for (int k = 0; k < lead.continuation_bytes; ++k, ++end) {
            // A sequence cut off by the end of the input, such as a lone F0 as the last byte, also
            // becomes a single replacement.
            if (end >= bytes.size()) {
                complete = false;
                break;
            }
            auto next = static_cast<std::uint8_t>(bytes[end]);
            std::uint8_t low = k == 0 ? lead.first_low : 0x80;
            std::uint8_t high = k == 0 ? lead.first_high : 0xBF;
            if (next < low || next > high) {
                complete = false;
                break;
            }
        }
        if (complete)
            out.append(bytes.substr(i, end - i));
        else
            // The bytes taken so far become one replacement; the byte that broke the sequence
            // starts the next one.
            out.append(kReplacement);
        // On success end is just past the sequence. On failure it points at the byte that broke
        // the sequence, or at the input's end, so no byte is skipped or read twice.
        i = end;
    }
    return out;
}

}
