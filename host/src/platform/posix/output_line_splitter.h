#pragma once
// Cuts a child's output stream into lines as its bytes arrive in arbitrary chunks.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quorix {

class OutputLineSplitter {
public:
    using Sink = std::function<void(std::string line)>;

    // A stream without line ends would otherwise grow the pending line without bound; past this
    // size it is handed on in pieces.
    static constexpr std::size_t kMaxLineBytes = 1 << 20;

    // Hands every completed line to `sink`, without its "\n" (or "\r\n").
    void feed(std::string_view chunk, const Sink& sink);
    // At the end of the stream: hands on a last line that had no line end.
    void finish(const Sink& sink);

private:
    void emit(const Sink& sink);

    std::string m_pending;
};

}
