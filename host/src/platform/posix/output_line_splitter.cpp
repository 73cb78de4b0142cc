/*
 * Gathers chunks in m_pending and hands each line to the sink as its "\n" arrives, dropping one
 * trailing "\r". finish flushes a last unterminated line.
 */
#include "platform/posix/output_line_splitter.h"

namespace quorix {

void OutputLineSplitter::emit(const Sink& sink)
{
    if (!m_pending.empty() && m_pending.back() == '\r')
        m_pending.pop_back();
    sink(std::move(m_pending));
    m_pending.clear();
}

void OutputLineSplitter::feed(std::string_view chunk, const Sink& sink)
{
    while (!chunk.empty()) {
        auto end = chunk.find('\n');
        if (end == std::string_view::npos) {
            m_pending.append(chunk);
            break;
        }
        m_pending.append(chunk.substr(0, end));
        emit(sink);
        chunk.remove_prefix(end + 1);
    }
    // A 2.5 MiB run without "\n" sends two 1 MiB pieces and keeps 0.5 MiB pending; such pieces
    // keep any "\r".
    while (m_pending.size() >= kMaxLineBytes) {
        sink(m_pending.substr(0, kMaxLineBytes));
        m_pending.erase(0, kMaxLineBytes);
    }
}

void OutputLineSplitter::finish(const Sink& sink)
{
    if (!m_pending.empty())
        emit(sink);
}

}
