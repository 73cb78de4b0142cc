#pragma once
// The host keeps text in UTF-8; Windows calls take UTF-16. These convert at that border and
// turn a Windows error code into a sentence.

#include <expected>
#include <string>
#include <string_view>

namespace quorix {

// Fails on text that is not UTF-8 instead of passing on replacement characters, so a name or
// address is never quietly changed on its way to the system.
std::expected<std::wstring, std::string> to_wide(std::string_view text);

// Unpaired surrogates (possible in Windows names) become U+FFFD.
std::string to_utf8(std::wstring_view text);

// The system's message for `code` (a GetLastError value), with the code itself.
std::string windows_error_text(unsigned long code);

}
