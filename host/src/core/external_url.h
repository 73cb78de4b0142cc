#pragma once
// The addresses the host hands to the desktop's opener: web addresses that name a host, and
// mail addresses. Any other scheme could start an arbitrary local handler.

#include <string_view>

namespace quorix {

bool is_openable_external_url(std::string_view url);

}
