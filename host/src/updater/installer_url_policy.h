#pragma once
// Which addresses the updater fetches installers from.

#include <expected>
#include <string>
#include <string_view>

namespace quorix {

// Plain http to 127.0.0.1 is for development builds and tests that publish releases from the
// local reference service; release builds refuse it.
enum class LoopbackHttp { Refused, Allowed };

// Accepts https addresses, and http://127.0.0.1[:port]/... when loopback http is allowed. The
// cause on refusal.
std::expected<void, std::string> check_installer_url(std::string_view url, LoopbackHttp loopback_http);

}
