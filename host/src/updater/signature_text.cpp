/*
 * Wraps strict base64 decoding with an error message naming the input, and splits text into lines.
 */
#include "updater/signature_text.h"

#include "updater/signature_crypto.h"

namespace quorix {

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text, std::string_view what)
{
    auto bytes = decode_strict_base64(text);
    if (!bytes)
        return std::unexpected(std::string(what) + " is not valid base64");
    return std::move(*bytes);
}

std::vector<std::string_view> text_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    // An empty text gives no lines, and a final line end adds none: "a\r\nb\n" gives "a" and "b".
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}
