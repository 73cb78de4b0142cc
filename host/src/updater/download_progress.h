#pragma once
// The download's progress in whole per cent, announced only when it grows.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorix {

class DownloadProgress {
public:
    // Called per received chunk with the length the server announced (empty when it announced
    // none). The first chunk fixes the expected total. Answers the per cent to announce when it
    // grew past the last one announced; never anything without a known, non-zero total.
    std::optional<int> add_chunk(std::optional<std::uint64_t> announced_total, std::size_t length);

private:
    bool m_started { false };
    std::optional<std::uint64_t> m_total;
    std::uint64_t m_received { 0 };
    int m_last_sent { 0 };
};

}
