/*
 * Converts text between the host's UTF-8 and the UTF-16 that Windows calls take, and turns system
 * error codes into messages. Each conversion first asks the system for the output length, then
 * converts into a buffer of exactly that size.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace quorix {

std::expected<std::wstring, std::string> to_wide(std::string_view text)
{
    if (text.empty())
        return std::wstring();
    // With a null buffer this call only measures; MB_ERR_INVALID_CHARS makes any invalid byte
    // answer 0, the one failure reported.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return std::unexpected(std::string("text is not valid UTF-8"));
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string to_utf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    // A failed measurement gives an empty string instead of an error.
    std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::string windows_error_text(unsigned long code)
{
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message;
    if (length > 0 && buffer) {
        message = to_utf8(std::wstring_view(buffer, length));
        // Strips the line break and final full stop of the system text, so the code can follow it
        // directly.
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.'))
            message.pop_back();
    }
    if (buffer)
        LocalFree(buffer);
    if (message.empty())
        message = "system error";
    return message + " (error " + std::to_string(code) + ")";
}

}
