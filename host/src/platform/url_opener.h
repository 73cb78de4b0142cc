#pragma once
// Opens an address with the desktop's default handler.

#include <expected>
#include <string>
#include <string_view>

namespace quorix {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // The cause on failure, without a prefix.
    virtual std::expected<void, std::string> open(std::string_view url) = 0;
};

}
