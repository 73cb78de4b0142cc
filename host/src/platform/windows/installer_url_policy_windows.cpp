// Which addresses the updater fetches installers from, read with the system's own address
// parser (WinHttpCrackUrl): the one the Windows HTTP stack fetches with, so what is checked is
// what would be fetched.

#include "updater/installer_url_policy.h"

#include "platform/windows/wide_text.h"

#include <windows.h>
#include <winhttp.h>

namespace quorix {

std::expected<void, std::string> check_installer_url(std::string_view url, LoopbackHttp loopback_http)
{
    auto refused = [&] { return std::unexpected("installer url must use https: `" + std::string(url) + "`"); };
    auto wide = to_wide(url);
    if (!wide || wide->empty() || url.find('\0') != std::string_view::npos)
        return std::unexpected("invalid installer url `" + std::string(url) + "`");
    URL_COMPONENTS parts {};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide->c_str(), static_cast<DWORD>(wide->size()), 0, &parts))
        return std::unexpected("invalid installer url `" + std::string(url) + "`");
    std::wstring_view host(parts.lpszHostName ? parts.lpszHostName : L"", parts.dwHostNameLength);
    if (parts.nScheme == INTERNET_SCHEME_HTTPS && !host.empty())
        return {};
    if (parts.nScheme == INTERNET_SCHEME_HTTP && loopback_http == LoopbackHttp::Allowed && host == L"127.0.0.1")
        return {};
    return refused();
}

}
