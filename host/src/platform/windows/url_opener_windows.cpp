#include "platform/windows/url_opener_windows.h"

#include "core/external_url.h"
#include "platform/windows/wide_text.h"

#include <windows.h>
#include <shellapi.h>

namespace quorix {

namespace {

std::expected<void, std::string> shell_execute(const std::wstring& address)
{
    // ShellExecuteW runs whatever the text names (a program, a file, any registered scheme), so
    // only checked web and mail addresses reach it. It answers a value above 32 on success.
    auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        return std::unexpected(windows_error_text(static_cast<unsigned long>(result == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : GetLastError())));
    return {};
}

class ShellUrlOpener final : public UrlOpener {
public:
    explicit ShellUrlOpener(ShellOpen shell_open) : m_shell_open(std::move(shell_open)) {}

    std::expected<void, std::string> open(std::string_view url) override
    {
        // The same schemes as everywhere; checked here again because, unlike the Linux desktop's
        // handler, the shell would also start programs and open local files.
        if (!is_openable_external_url(url))
            return std::unexpected(std::string("unsupported scheme"));
        // Blanks and control characters would let the shell read the text as more than one
        // address; percent-encoded addresses never need them.
        for (unsigned char c : url)
            if (c <= 0x20 || c == 0x7f)
                return std::unexpected(std::string("address contains a blank or control character"));
        auto wide = to_wide(url);
        if (!wide)
            return std::unexpected(wide.error());
        return m_shell_open(*wide);
    }

private:
    ShellOpen m_shell_open;
};

}

std::unique_ptr<UrlOpener> make_windows_url_opener(ShellOpen shell_open)
{
    return std::make_unique<ShellUrlOpener>(std::move(shell_open));
}

std::unique_ptr<UrlOpener> make_windows_url_opener()
{
    return make_windows_url_opener(shell_execute);
}

}
