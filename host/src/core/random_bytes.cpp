#include "core/random_bytes.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace quorix {

std::expected<std::vector<std::uint8_t>, std::string> host_random_bytes(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    std::size_t filled = 0;
    while (filled < count) {
        ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(std::string("getrandom failed: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

}
