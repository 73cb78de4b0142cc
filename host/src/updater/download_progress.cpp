#include "updater/download_progress.h"

namespace quorix {

std::optional<int> DownloadProgress::add_chunk(std::optional<std::uint64_t> announced_total, std::size_t length)
{
    if (!m_started) {
        m_started = true;
        m_total = announced_total;
    }
    m_received += length;
    if (!m_total || *m_total == 0)
        return std::nullopt;
    // A server may send more than it announced; the share then stays at 100.
    int value = m_received >= *m_total ? 100 : static_cast<int>(m_received * 100 / *m_total);
    if (value <= m_last_sent)
        return std::nullopt;
    m_last_sent = value;
    return value;
}

}
