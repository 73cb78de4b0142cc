#pragma once
// Standard base64 and the line layout shared by the signing tool's key and signature files.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

// Standard alphabet with padding; line breaks around the text are ignored. The cause on failure.
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text, std::string_view what);

// The file's lines without their line ends ("\n" or "\r\n").
std::vector<std::string_view> text_lines(std::string_view text);

}
