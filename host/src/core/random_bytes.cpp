/*
 * Fills a vector of the requested size from the system random source, looping until every byte is
 * written. On failure the error text is returned instead of a partly filled buffer, and a count of
 * zero returns an empty vector without calling the source.
 */
#include "core/random_bytes.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace quorix {

#ifdef _WIN32

std::expected<std::vector<std::uint8_t>, std::string> host_random_bytes(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    std::size_t filled = 0;
    while (filled < count) {
        // Each request is capped at 2^30 bytes so that its length fits the ULONG the call takes.
        auto chunk = static_cast<ULONG>(std::min<std::size_t>(count - filled, 1u << 30));
        NTSTATUS status = BCryptGenRandom(nullptr, bytes.data() + filled, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0)
            return std::unexpected("BCryptGenRandom failed: status " + std::to_string(static_cast<unsigned long>(status)));
        filled += chunk;
    }
    return bytes;
}

#else

std::expected<std::vector<std::uint8_t>, std::string> host_random_bytes(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    std::size_t filled = 0;
    while (filled < count) {
        // getrandom may hand back fewer bytes than asked for, so the loop continues from the new
        // offset; a call cut short by a signal (EINTR) is simply retried.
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

#endif

}
