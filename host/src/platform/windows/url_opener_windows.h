#pragma once
// Opens addresses with the person's default program through the Windows shell.

#include "platform/url_opener.h"

#include <functional>
#include <memory>
#include <string>

namespace quorix {

// Hands the address to the shell; the cause on failure. Replaceable so the checks before it can
// be tested without starting a browser.
using ShellOpen = std::function<std::expected<void, std::string>(const std::wstring& address)>;

std::unique_ptr<UrlOpener> make_windows_url_opener();
std::unique_ptr<UrlOpener> make_windows_url_opener(ShellOpen shell_open);

}
